// Playback state through both backends: the null one and SDL2_mixer on SDL's dummy driver. The
// game must see the same thing on each; the backend's own channel state shows the device was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <thread>

#include "AudioTestSupport.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/EnvVar.h"

using namespace engine;

namespace {

using audio_test::RegisterOnce;
using audio_test::ScopedBackend;

struct AudioFixture {
    explicit AudioFixture(bool sdl) : backend(sdl ? AudioBackendKind::Sdl : AudioBackendKind::Null, "dummy") {
        RegisterOnce();
        AudioSource::SetPausedAll(false); // process-wide; an earlier test may have left it on
    }
    // Made in code, it wakes at once (with no clip yet), so its fields are set after.
    AudioSource& Source(const std::string& clip, bool loop = false, int priority = 128) {
        auto* s = w.world.CreateObject("S" + std::to_string(count++))->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->priority = priority;
        return *s;
    }
    AudioSystem& sys() { return w.world.System<AudioSystem>(); }
    AudioBackend::ChannelState Channel(const AudioSource& s) { return sys().backend().State(sys().ChannelOf(s)); }

    ScopedBackend backend;
    TestWorld w;
    int count = 0;
};

class AudioPlayback : public ::testing::TestWithParam<bool> {
protected:
    AudioPlayback() : f(GetParam()) {}
    void SetUp() override {
        const std::string name = f.sys().backend().Name();
        // A device that failed to open would quietly test the null backend twice.
        if (GetParam()) ASSERT_EQ(name, "sdl_mixer/dummy");
        else ASSERT_EQ(name, "null");
    }
    AudioFixture f;
};

INSTANTIATE_TEST_SUITE_P(AudioBackends, AudioPlayback, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SdlDummy" : "Null"; });

constexpr int kFramesPerSecond = 60;

} // namespace

TEST_P(AudioPlayback, PlayEndsWithTheClipLoopsGoOnAndStopEnds) {
    AudioSource& coin = f.Source("gen:coin"); // 0.35 s
    AudioSource& hum = f.Source("gen:engine", true);
    coin.volume = 0.5f;
    coin.Play();
    hum.Play();
    ASSERT_TRUE(coin.isPlaying());
    ASSERT_TRUE(hum.isPlaying());
    EXPECT_TRUE(f.Channel(coin).playing);
    EXPECT_EQ(f.Channel(coin).clipId, AudioClips::Get("gen:coin")->id);
    EXPECT_FLOAT_EQ(f.Channel(coin).volume, 0.5f);

    f.w.Step(18); // 0.3 s
    EXPECT_TRUE(coin.isPlaying());
    const int coinChannel = f.sys().ChannelOf(coin);
    f.w.Step(6);
    EXPECT_FALSE(coin.isPlaying());
    EXPECT_FALSE(f.sys().backend().State(coinChannel).playing);
    f.w.Step(kFramesPerSecond * 2);
    EXPECT_TRUE(hum.isPlaying()) << "a loop outlives its clip";
    EXPECT_TRUE(f.Channel(hum).playing);

    // Play again starts over on one channel; Stop ends it.
    hum.Play();
    EXPECT_EQ(f.sys().VoicesOf(hum), 1);
    hum.Stop();
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_EQ(f.sys().VoiceCount(), 0);
    EXPECT_EQ(hum.playCount(), 2);
}

TEST_P(AudioPlayback, OneShotsPlayBesideTheLoopAndStopEndsBoth) {
    AudioSource& hum = f.Source("gen:engine", true);
    hum.volume = 0.8f;
    hum.Play();
    const int humChannel = f.sys().ChannelOf(hum);
    hum.PlayOneShot("gen:click", 0.5f); // 0.06 s
    hum.PlayOneShot("gen:no_such_clip");
    EXPECT_EQ(f.sys().VoicesOf(hum), 2);
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_EQ(f.sys().ChannelOf(hum), humChannel);
    f.w.Step(6);
    EXPECT_EQ(f.sys().VoicesOf(hum), 1) << "the one-shot ended, the loop goes on";
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_TRUE(f.sys().backend().State(humChannel).playing);

    hum.PlayOneShot("gen:explosion");
    hum.Stop();
    EXPECT_EQ(f.sys().VoiceCount(), 0);
    for (int c = 0; c < AudioSystem::kChannels; ++c) EXPECT_FALSE(f.sys().backend().State(c).playing) << c;
}

TEST_P(AudioPlayback, PauseAllHoldsEverySoundInPlaceAndResumes) {
    AudioSource& coin = f.Source("gen:coin");
    AudioSource& hum = f.Source("gen:engine", true);
    coin.Play();
    hum.Play();
    f.w.Step(12); // 0.2 s of 0.35
    AudioSource::SetPausedAll(true);
    EXPECT_TRUE(f.sys().paused());
    EXPECT_TRUE(f.Channel(coin).paused);
    EXPECT_TRUE(f.Channel(hum).paused);

    // Time passes and the game goes on; the sounds wait.
    f.w.Step(kFramesPerSecond);
    EXPECT_TRUE(coin.isPlaying());
    EXPECT_TRUE(f.Channel(coin).paused);
    // Started during the pause: held until the resume, then from its start.
    AudioSource& win = f.Source("gen:win");
    win.Play();
    EXPECT_TRUE(win.isPlaying());
    EXPECT_FALSE(f.Channel(win).playing);

    AudioSource::SetPausedAll(false);
    EXPECT_FALSE(f.Channel(coin).paused);
    EXPECT_TRUE(f.Channel(win).playing);
    EXPECT_FALSE(f.Channel(win).paused);
    f.w.Step(6);
    EXPECT_TRUE(coin.isPlaying()) << "0.3 s of its 0.35 have played";
    f.w.Step(6);
    EXPECT_FALSE(coin.isPlaying());
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_TRUE(win.isPlaying());
}

TEST_P(AudioPlayback, WhenChannelsRunOutTheMoreImportantSoundKeepsOne) {
    std::vector<AudioSource*> music;
    for (int i = 0; i < AudioSystem::kChannels; ++i) {
        music.push_back(&f.Source("gen:menu_loop", true, 100));
        music.back()->Play();
        f.w.Step(); // the oldest is the first
    }
    ASSERT_EQ(f.sys().VoiceCount(), AudioSystem::kChannels);

    AudioSource& minor = f.Source("gen:coin", false, 200);
    minor.Play();
    EXPECT_FALSE(minor.isPlaying()) << "less important: dropped";
    AudioSource& peer = f.Source("gen:coin", false, 100);
    peer.Play();
    peer.PlayOneShot("gen:hit");
    EXPECT_FALSE(peer.isPlaying()) << "as important: what plays keeps its channel";
    EXPECT_EQ(f.sys().VoicesOf(peer), 0);

    AudioSource& alarm = f.Source("gen:countdown", false, 0);
    alarm.Play();
    EXPECT_TRUE(alarm.isPlaying());
    EXPECT_FALSE(music[0]->isPlaying()) << "the oldest of the least important gave way";
    for (int i = 1; i < AudioSystem::kChannels; ++i) EXPECT_TRUE(music[i]->isPlaying()) << i;
    EXPECT_EQ(f.Channel(alarm).clipId, AudioClips::Get("gen:countdown")->id);

    // A lower number wins over a higher one however it was started.
    music[5]->priority = 250;
    music[5]->Play(); // restarts on its own channel, no stealing needed
    AudioSource& second = f.Source("gen:coin", false, 120);
    second.Play();
    EXPECT_TRUE(second.isPlaying());
    EXPECT_FALSE(music[5]->isPlaying());
}

TEST_P(AudioPlayback, VolumeFollowsTheFieldAndOnlyLiveSourcesPlay) {
    AudioSource& hum = f.Source("gen:engine", true);
    hum.Play();
    for (float v : {0.25f, 0.0f, 1.0f, 7.0f, -1.0f}) {
        hum.volume = v;
        f.w.Step();
        EXPECT_FLOAT_EQ(f.Channel(hum).volume, std::clamp(v, 0.0f, 1.0f)) << v;
    }

    // A disabled source, or one on an inactive object, plays nothing; disabling one stops it.
    AudioSource& off = f.Source("gen:coin");
    off.SetEnabled(false);
    off.Play();
    EXPECT_FALSE(off.isPlaying());
    hum.gameObject().SetActive(false);
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_EQ(f.sys().VoiceCount(), 0);
    hum.Play();
    EXPECT_FALSE(hum.isPlaying());

    // Destroyed: its channel is free by the end of the frame.
    AudioSource& gone = f.Source("gen:engine", true);
    gone.Play();
    f.w.world.Destroy(&gone.gameObject());
    f.w.Step();
    EXPECT_EQ(f.sys().VoiceCount(), 0);
    EXPECT_FALSE(f.sys().backend().State(0).playing);
}

TEST_P(AudioPlayback, ScenesPlayOnAwakeAndAMissingClipWarnsOnceAndStaysSilent) {
    static int run = 0; // the clip cache lives for the process
    const std::string missing = "sounds/not-there-" + std::to_string(++run) + ".wav";
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "gen:menu_loop", "loop": true,
                                          "playOnAwake": true, "volume": 0.7}]},
        {"name": "A", "components": [{"type": "AudioSource", "clip": ")" + missing + R"(", "playOnAwake": true}]},
        {"name": "B", "components": [{"type": "AudioSource", "clip": ")" + missing + R"("}]}]})"));
    auto* music = f.w.world.Find("Music")->GetComponent<AudioSource>();
    auto* b = f.w.world.Find("B")->GetComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(f.Channel(*music).volume, 0.7f, 1.0f / 128); // the mixer keeps 128 steps
    b->Play();
    b->PlayOneShot(missing);
    f.w.Step();
    EXPECT_FALSE(f.w.world.Find("A")->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(f.sys().VoiceCount(), 1);
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, missing), 1);
}

// No driver SDL can open: the null backend, one [info] line for the run, and the same game.
TEST(AudioBackendChoice, WithoutADeviceAutoFallsBackOnceToSilence) {
    RegisterOnce();
    ScopedBackend backend(AudioBackendKind::Auto, "no_such_driver");
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        TestWorld w;
        auto* s = w.world.CreateObject("S")->AddComponent<AudioSource>();
        EXPECT_EQ(w.world.System<AudioSystem>().backend().Name(), "null");
        s->clip = "gen:coin";
        s->Play();
        EXPECT_TRUE(s->isPlaying());
    }
    EXPECT_EQ(log.Count(LogLevel::Info, "audio: no sound device"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// The mixer's channels are the process's: a second world alive at once runs silent, and does not
// keep the device from later worlds.
TEST(AudioBackendChoice, ASecondWorldAtOnceIsSilentWithoutTakingTheDeviceFromLaterOnes) {
    RegisterOnce();
    ScopedBackend backend(AudioBackendKind::Auto, "dummy");
    auto backendOf = [](TestWorld& w) { return w.world.System<AudioSystem>().backend().Name(); };
    {
        TestWorld first;
        EXPECT_EQ(backendOf(first), "sdl_mixer/dummy");
        TestWorld second;
        EXPECT_EQ(backendOf(second), "null");
        EXPECT_EQ(second.log.Count(LogLevel::Info, "in use by another world"), 1);
    }
    TestWorld later;
    EXPECT_EQ(backendOf(later), "sdl_mixer/dummy");
}

// SDL's disk driver writes what the mixer makes: sound while playing, silence once paused.
TEST(AudioDiskOutput, PlayingIsHeardAndPauseAllSilencesTheDevice) {
    RegisterOnce();
    TempDir dir;
    const std::filesystem::path out = dir / "out.raw";
    ScopedEnv file("SDL_DISKAUDIOFILE", out.string());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "1"); // write fast, so the test does not wait on real time
    ScopedBackend backend(AudioBackendKind::Sdl, "disk");
    auto size = [&] {
        std::error_code ec;
        const auto n = std::filesystem::file_size(out, ec);
        return ec ? std::uintmax_t{0} : n;
    };
    auto waitFor = [&](std::uintmax_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (size() < bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return size() >= bytes;
    };
    std::uintmax_t playedAt = 0, pausedAt = 0;
    {
        TestWorld w;
        auto* s = w.world.CreateObject("S")->AddComponent<AudioSource>();
        ASSERT_EQ(w.world.System<AudioSystem>().backend().Name(), "sdl_mixer/disk");
        s->clip = "gen:menu_loop";
        s->loop = true;
        s->Play();
        playedAt = size(); // the device has been writing silence since it opened
        ASSERT_TRUE(waitFor(playedAt + 64 * 1024));
        AudioSource::SetPausedAll(true);
        pausedAt = size();
        ASSERT_TRUE(waitFor(pausedAt + 64 * 1024));
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<std::int16_t> pcm(std::filesystem::file_size(out) / 2);
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    // A buffer or two may be on their way when the sound starts or pauses.
    const std::size_t quietFrom = pausedAt / 2 + 16 * 1024;
    ASSERT_LT(quietFrom, pcm.size());
    double loud = 0;
    const std::size_t loudFrom = playedAt / 2 + 16 * 1024;
    ASSERT_LT(loudFrom, pausedAt / 2);
    for (std::size_t i = loudFrom; i < pausedAt / 2; ++i) loud += std::abs(pcm[i]);
    EXPECT_GT(loud / static_cast<double>(pausedAt / 2 - loudFrom), 300) << "mean level while playing";
    for (std::size_t i = quietFrom; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0) << "sample " << i << " after the pause";
}

TEST_P(AudioPlayback, TheMusicAndEffectsBusesScaleTheirOwnSoundsAtOnce) {
    struct Restore {
        ~Restore() {
            AudioSystem::SetBusVolume(AudioBus::Music, 1);
            AudioSystem::SetBusVolume(AudioBus::Effects, 1);
        }
    } restore;
    AudioSource& music = f.Source("gen:menu_loop", true);
    AudioSource& fx = f.Source("gen:coin");
    music.volume = 0.5f;
    music.Play();
    fx.Play();
    AudioSystem::SetBusVolume(AudioBus::Music, 0.5f);
    EXPECT_NEAR(f.Channel(music).volume, 0.25f, 0.01f); // the mixer keeps 128 steps
    EXPECT_NEAR(f.Channel(fx).volume, 1.0f, 0.01f);
    AudioSystem::SetBusVolume(AudioBus::Effects, 0.2f);
    EXPECT_NEAR(f.Channel(fx).volume, 0.2f, 0.01f);
    EXPECT_NEAR(f.Channel(music).volume, 0.25f, 0.01f);
    // A sound started later plays under its bus too; out-of-range volumes are clamped.
    AudioSource& later = f.Source("gen:click");
    later.Play();
    EXPECT_NEAR(f.Channel(later).volume, 0.2f, 0.01f);
    AudioSystem::SetBusVolume(AudioBus::Music, 7);
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Music), 1.0f);
    AudioSystem::SetBusVolume(AudioBus::Effects, std::nanf(""));
    EXPECT_FLOAT_EQ(AudioSystem::BusVolume(AudioBus::Effects), 0.0f);
    f.w.Step();
    EXPECT_NEAR(f.Channel(music).volume, 0.5f, 0.01f);
    EXPECT_NEAR(f.Channel(later).volume, 0.0f, 0.01f);
}

// A clip with several takes plays one at random, never the same twice in a row, and every run
// (and every world) picks the same sequence.
TEST_P(AudioPlayback, TakesVaryWithoutRepeatingAndTheSequenceIsSeeded) {
    const AudioClip* hit = AudioClips::Get("gen:hit");
    ASSERT_TRUE(hit);
    ASSERT_GE(hit->takes.size(), 3u);
    auto sequence = [&](AudioSystem& sys, AudioSource& s) {
        std::vector<int> takes;
        for (int k = 0; k < 24; ++k) {
            s.Stop();
            s.PlayOneShot("gen:hit");
            for (int c = 0; c < AudioSystem::kChannels; ++c)
                if (sys.backend().State(c).playing) {
                    EXPECT_EQ(sys.backend().State(c).clipId, hit->id) << "known by the name it was played by";
                    takes.push_back(sys.backend().State(c).takeId);
                }
        }
        return takes;
    };
    AudioSource& s = f.Source("");
    const std::vector<int> first = sequence(f.sys(), s);
    ASSERT_EQ(first.size(), 24u);
    for (std::size_t k = 1; k < first.size(); ++k) EXPECT_NE(first[k], first[k - 1]) << k;
    for (const AudioClip* take : hit->takes)
        EXPECT_NE(std::find(first.begin(), first.end(), take->id), first.end()) << "take " << take->id << " never played";
    TestWorld other;
    auto* o = other.world.CreateObject("O")->AddComponent<AudioSource>();
    EXPECT_EQ(sequence(other.world.System<AudioSystem>(), *o), first);
}
