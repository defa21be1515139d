// The game's mix as a player hears it: a scripted fight played through SDL2_mixer into SDL's disk
// driver, then measured. The sources' volumes are the gameplay scene's (music 0.45, the robot 1,
// an enemy 0.8 with its hit state at 0.8, a swing at 0.7).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "AudioTestSupport.h"
#include "TempDir.h"
#include "TestWorld.h"
#include "platform/audio/AudioClip.h"

using namespace engine;

namespace {

constexpr double kDeviceRate = 44100;
constexpr std::uintmax_t kFrameBytes = 4; // 16-bit stereo

double Db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9)); }

struct Window {
    std::size_t from = 0, to = 0; // samples (both channels interleaved)
};

double Peak(const std::vector<std::int16_t>& pcm, Window w) {
    int peak = 0;
    for (std::size_t i = w.from; i < w.to && i < pcm.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    return peak / 32768.0;
}

double Rms(const std::vector<std::int16_t>& pcm, Window w) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = w.from; i < w.to && i < pcm.size(); ++i, ++n) sum += static_cast<double>(pcm[i]) * pcm[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0;
}

// Plays the script against the device's own clock (the bytes it has written), so every sound's
// place in the file is known however fast the disk driver runs.
class DiskMix {
public:
    explicit DiskMix(const std::filesystem::path& out) : out_(out) {}
    std::uintmax_t Bytes() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(out_, ec);
        return ec ? std::uintmax_t{0} : n;
    }
    // Lets `seconds` of sound reach the device, the game stepping along.
    bool Advance(TestWorld& w, double seconds) {
        const std::uintmax_t target = Bytes() + static_cast<std::uintmax_t>(seconds * kDeviceRate) * kFrameBytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Bytes() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w.Step(static_cast<int>(std::lround(seconds * 60)));
        return Bytes() >= target;
    }
    std::size_t Mark() const { return static_cast<std::size_t>(Bytes() / 2); }
    std::vector<std::int16_t> Read() const {
        std::ifstream in(out_, std::ios::binary);
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(Bytes() / 2));
        in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
        return pcm;
    }

private:
    std::filesystem::path out_;
};

} // namespace

TEST(AudioMix, AFightPeaksNearMinus3DbfsNeverClipsAndTheMusicSitsUnderTheHits) {
    audio_test::RegisterOnce();
    TempDir dir;
    const std::filesystem::path out = dir / "mix.raw";
    ScopedEnv file("SDL_DISKAUDIOFILE", out.string());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "1"); // as fast as the mixer goes
    audio_test::ScopedBackend backend(AudioBackendKind::Sdl, "disk");
    DiskMix mix(out);
    Window music, fight;
    std::vector<Window> hits;
    {
        TestWorld w;
        auto source = [&](const char* name, float volume) {
            auto* s = w.world.CreateObject(name)->AddComponent<AudioSource>();
            s->volume = volume;
            return s;
        };
        AudioSource* bgm = source("GameMusic", 0.45f);
        AudioSource* robot = source("Player", 1.0f);
        AudioSource* enemy = source("Enemy", 0.8f);
        ASSERT_EQ(w.world.System<AudioSystem>().backend().Name(), "sdl_mixer/disk");
        bgm->clip = "gen:battle_loop";
        bgm->loop = true;
        bgm->priority = 0;
        bgm->Play();
        ASSERT_TRUE(mix.Advance(w, 0.3));
        music.from = mix.Mark();
        ASSERT_TRUE(mix.Advance(w, 2.0));
        music.to = mix.Mark();

        // Walk up, trade blows, shoot, and something blows up; the music plays on.
        fight.from = mix.Mark();
        for (int round = 0; round < 3; ++round) {
            robot->PlayOneShot("gen:step");
            ASSERT_TRUE(mix.Advance(w, 0.22));
            robot->PlayOneShot("gen:step");
            ASSERT_TRUE(mix.Advance(w, 0.22));
            robot->PlayOneShot("gen:swing", 0.7f);
            ASSERT_TRUE(mix.Advance(w, 0.12));
            enemy->PlayOneShot("gen:hit", 0.8f);
            ASSERT_TRUE(mix.Advance(w, 0.3));
        }
        for (int shot = 0; shot < 3; ++shot) {
            robot->PlayOneShot("gen:shot");
            ASSERT_TRUE(mix.Advance(w, 0.15));
        }
        robot->PlayOneShot("gen:missile");
        ASSERT_TRUE(mix.Advance(w, 0.6));
        enemy->PlayOneShot("gen:explosion", 1.0f / 0.8f);
        ASSERT_TRUE(mix.Advance(w, 1.5));
        fight.to = mix.Mark();

        // The same blow six times over, alone, each after the last has died away.
        bgm->Stop();
        ASSERT_TRUE(mix.Advance(w, 0.3));
        for (int k = 0; k < 6; ++k) {
            Window hit;
            hit.from = mix.Mark();
            enemy->PlayOneShot("gen:hit", 0.8f);
            ASSERT_TRUE(mix.Advance(w, 0.4));
            hit.to = mix.Mark();
            hits.push_back(hit);
        }
    }
    const std::vector<std::int16_t> pcm = mix.Read();
    ASSERT_GE(pcm.size(), hits.back().to);

    const double all = Peak(pcm, {0, pcm.size()});
    EXPECT_LT(all, 0.97) << "the mix clips";
    const double fightPeak = Db(Peak(pcm, fight));
    EXPECT_GT(fightPeak, -5.0) << "effects should peak near -3 dBFS";
    EXPECT_LT(fightPeak, -1.0) << "effects should peak near -3 dBFS";
    const double musicPeak = Db(Peak(pcm, music)), musicRms = Db(Rms(pcm, music));
    EXPECT_LT(musicPeak, -10.0);
    EXPECT_GT(musicRms, -40.0) << "the music is heard";

    // Each hit from its onset: its first 0.1 s is its loudness; no two in a row alike.
    std::vector<std::int16_t> previous;
    double hitRms = 0;
    for (std::size_t k = 0; k < hits.size(); ++k) {
        SCOPED_TRACE("hit " + std::to_string(k));
        std::size_t onset = hits[k].from;
        while (onset < hits[k].to && std::abs(pcm[onset]) < 400) ++onset;
        onset -= onset % 2; // a whole stereo frame
        const std::size_t n = static_cast<std::size_t>(0.1 * kDeviceRate) * 2;
        ASSERT_LT(onset + 2 * n, hits[k].to) << "no hit heard";
        hitRms += Db(Rms(pcm, {onset, onset + n})) / static_cast<double>(hits.size());
        std::vector<std::int16_t> sound(pcm.begin() + static_cast<std::ptrdiff_t>(onset),
                                        pcm.begin() + static_cast<std::ptrdiff_t>(onset + 2 * n));
        EXPECT_NE(sound, previous) << "the same take twice in a row";
        previous = std::move(sound);
    }
    EXPECT_LT(musicRms, hitRms - 8.0) << "music " << musicRms << " dB against hits " << hitRms << " dB";
    // The figures, for docs/audio.md (--gtest_output=xml shows them).
    RecordProperty("fight_peak_dbfs", std::to_string(fightPeak));
    RecordProperty("music_peak_dbfs", std::to_string(musicPeak));
    RecordProperty("music_rms_dbfs", std::to_string(musicRms));
    RecordProperty("hit_rms_dbfs", std::to_string(hitRms));
}
