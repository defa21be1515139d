// Clip data: generated clips, the WAV reader on good and bad bytes, the cache's warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "TempDir.h"
#include "platform/services/Log.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipGen.h"
#include "platform/services/Resources.h"

using namespace engine;
using namespace std::string_literals;

namespace {

// Works on the raw sample list, so channels count together, and gives a fraction of full scale.
// The sum is a double because squares of 16-bit values would soon overflow an int. An empty clip
// gives 0 instead of a division by zero.
double Rms(const AudioClip& c) {
    double sum = 0;
    for (std::int16_t s : c.samples) sum += static_cast<double>(s) * s;
    return c.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(c.samples.size())) / 32768.0;
}

// Neighbouring samples differ by 97, in stereo also left from right, so a swapped, shifted or lost
// sample shows up in a comparison.
AudioClip Ramp(int channels, int frames) {
    AudioClip c;
    c.sampleRate = 11025;
    c.channels = channels;
    for (int i = 0; i < frames * channels; ++i) c.samples.push_back(static_cast<std::int16_t>(i * 97 - 20000));
    return c;
}

// Points Resources at a folder for one test.
struct ScopedAssets {
    // The old root is saved in the initializer, before the body replaces it; the destructor puts
    // it back even when a failed ASSERT leaves the test early.
    explicit ScopedAssets(const std::filesystem::path& root) : old(Resources::Root()) { Resources::SetRoot(root); }
    ~ScopedAssets() { Resources::SetRoot(old); }
    std::filesystem::path old;
};

} // namespace

TEST(AudioGeneratedClips, AreDeterministicAudibleAndInRange) {
    ASSERT_EQ(GeneratedClipNames().size(), 31u);
    for (std::string_view name : GeneratedClipNames()) {
        SCOPED_TRACE(std::string(name));
        // Takes are numbered from 0 to takes - 1; the check after the loop asks for number
        // `takes`, one past the end, and must get nothing.
        const int takes = GeneratedVariantCount(name);
        ASSERT_GE(takes, 1);
        const bool music = GeneratedClipBus(name) == AudioBus::Music;
        std::vector<std::vector<std::int16_t>> seen;
        for (int k = 0; k < takes; ++k) {
            // The same take is rendered twice, so any state carried from one render to the next
            // would show as a difference.
            const std::optional<AudioClip> a = GenerateClip(name, k), b = GenerateClip(name, k);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->samples, b->samples);
            EXPECT_EQ(a->sampleRate, kGeneratedRate);
            EXPECT_EQ(a->bus, GeneratedClipBus(name));
            // The length the cache gives out before rendering is the rendered one.
            EXPECT_EQ(a->duration(), GeneratedClipSeconds(name));
            EXPECT_GT(a->duration(), 0.04);
            EXPECT_LE(a->duration(), music ? 30.0 : 5.0);
            EXPECT_GT(Rms(*a), 0.02) << "too quiet";
            // Effects reach near full scale less headroom; music stays well under; nothing clips.
            const auto [lo, hi] = std::minmax_element(a->samples.begin(), a->samples.end());
            // Widened to int before negating, since the lowest sample, -32768, has no positive
            // 16-bit counterpart.
            const int peak = std::max(-static_cast<int>(*lo), static_cast<int>(*hi));
            EXPECT_LT(peak, music ? 17000 : 25000);
            EXPECT_GT(peak, music ? 15000 : 12000);
            // Compared with every earlier take, not just the last, so take 2 may not equal take 0
            // either.
            for (const auto& other : seen) EXPECT_NE(a->samples, other) << "take " << k << " repeats another";
            seen.push_back(a->samples);
        }
        EXPECT_FALSE(GenerateClip(name, takes));
    }
    EXPECT_FALSE(GenerateClip("nope"));
    EXPECT_FALSE(GeneratedClipSeconds("nope"));
    EXPECT_NE(GenerateClip("coin")->samples, GenerateClip("win")->samples);
    for (std::string_view name : {"hit", "swing", "step", "shot", "explosion", "missile"})
        EXPECT_GE(GeneratedVariantCount(name), 3) << name;
}

TEST(AudioGeneratedClips, LoopsJoinWithoutAClickAndTheMenuLoopLastsSeconds) {
    for (std::string_view name : {"engine", "engine_mid", "engine_high", "skid", "menu_loop", "battle_loop", "tick", "theme_yard",
                                  "theme_ice", "theme_industrial", "theme_temple", "theme_harbour", "theme_desert",
                                  "theme_night", "boss_loop"}) {
        SCOPED_TRACE(std::string(name));
        // The optional is dereferenced unchecked, so each name in the list must be one that
        // GenerateClip knows.
        const AudioClip c = *GenerateClip(name);
        // The step across the seam is no bigger than a usual step inside the clip.
        int maxStep = 0;
        for (std::size_t i = 1; i < c.samples.size(); ++i) maxStep = std::max(maxStep, std::abs(c.samples[i] - c.samples[i - 1]));
        // When a clip loops, its first sample follows its last. With a largest inner step of 900,
        // ends of 100 and -700 pass (800), while 100 and -900 fail (1000).
        EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), maxStep);
    }
    EXPECT_GE(GenerateClip("menu_loop")->duration(), 2.0);
    EXPECT_GE(GenerateClip("battle_loop")->duration(), 2.0);
}

TEST(AudioWav, EncodedClipsReadBackExactly) {
    for (int channels : {1, 2}) {
        const AudioClip c = Ramp(channels, 300);
        AudioClip back;
        // DecodeWav returns an error message, or nothing on success, so "false" here means the
        // clip was read.
        ASSERT_FALSE(DecodeWav(EncodeWav(c), back));
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.sampleRate, 11025);
        EXPECT_EQ(back.samples, c.samples);
    }
}

TEST(AudioWav, ReadsEightBitExtensibleAndSkipsOtherChunks) {
    // 8-bit unsigned mono, a LIST chunk of odd size (padded) before fmt, and an extensible fmt.
    std::string w = "RIFF\0\0\0\0WAVE"s;
    // The chunk's size says 3 and leaves out the pad byte; a reader that forgets to skip the pad
    // would look for "fmt " one byte early. The RIFF size above is zero, and the file must still
    // read.
    w += "LIST"s + std::string("\x03\0\0\0", 4) + "abc" + '\0';
    // Size 0x28 is 40: 16 bytes of plain format, then 24 of extension (8 + 2 + 14).
    w += "fmt "s + std::string("\x28\0\0\0", 4);
    // Tag 0xFFFE (extensible), 1 channel, 8000 Hz (0x1F40), 8000 bytes a second, 1 byte a frame, 8
    // bits.
    w += std::string("\xFE\xFF\x01\x00\x40\x1F\x00\x00\x40\x1F\x00\x00\x01\x00\x08\x00", 16);
    // The real format is the first two bytes of the subformat, here 1 for PCM. The 14 bytes after
    // it are filler that the reader must accept.
    w += std::string("\x16\x00\x08\x00\x00\x00\x00\x00", 8) + std::string("\x01\x00", 2) + std::string(14, 'x');
    // An odd-sized last chunk with no pad byte after it, which must not count as running past the
    // end.
    w += "data"s + std::string("\x03\0\0\0", 4) + std::string("\x80\xFF\x00", 3);
    AudioClip c;
    ASSERT_FALSE(DecodeWav(w, c)) << *DecodeWav(w, c);
    EXPECT_EQ(c.sampleRate, 8000);
    // Eight-bit samples are unsigned around 128: 0x80 becomes 0, 0xFF becomes 127 * 256 = 32512,
    // and 0x00 becomes -32768.
    EXPECT_EQ(c.samples, (std::vector<std::int16_t>{0, 127 << 8, -128 << 8}));
}

TEST(AudioWav, BrokenFilesNameThePlaceAndLeaveTheClipAlone) {
    const std::string good = EncodeWav(Ramp(1, 10)); // fmt at 12, data at 36
    // Overwrites in place, so all later offsets hold. A plain literal ends at its first zero byte:
    // "\x02\x00" replaces one byte, enough where the high byte is already 0. The sample rate needs
    // the sized string: 11025 is 0x2B11, and changing its low byte alone would give 11024, not 16.
    auto with = [&](std::size_t at, std::string_view bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        std::string bytes;
        std::string where;
    } cases[] = {
        {"", "byte 0"},
        {good.substr(0, 11), "byte 0"},
        {with(0, "RIFX"), "byte 0"},
        {with(20, "\x02\x00"), "byte 20: format 2"},             // compressed
        {with(22, "\x03\x00"), "byte 22: 3 channels"},
        {with(24, std::string("\x10\x00\x00\x00", 4)), "byte 24: sample rate 16"},
        {with(34, "\x18\x00"), "byte 34: 24-bit"},
        {with(32, "\x04\x00"), "byte 32: block align"},
        {with(16, std::string("\x08\x00\x00\x00", 4)), "byte 12: fmt chunk shorter"},
        {with(40, std::string("\xFF\xFF\xFF\x7F", 4)), "byte 36: chunk 'data' runs past"},
        {with(40, std::string("\x01\x00\x00\x00", 4)), "byte 36: no samples"},
        {good.substr(0, 12), "byte 12: no fmt chunk"},
        {with(12, "junk"), "byte 36: data chunk before"},
        {good.substr(0, 36), "byte 36: no data chunk"},
        {with(12, "data") , "byte 12: data chunk before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        AudioClip clip;
        // A marker value: if it is still there after the error, the reader did not touch the
        // caller's clip.
        clip.sampleRate = 1234;
        const auto error = DecodeWav(c.bytes, clip);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.where), std::string::npos) << *error;
        EXPECT_EQ(clip.sampleRate, 1234);
        EXPECT_TRUE(clip.samples.empty());
    }
    // Every cut of a good file is refused: its data chunk promises more than is there.
    for (std::size_t n = 0; n < good.size(); ++n) {
        AudioClip clip;
        // Even the longest cut, 63 of 64 bytes, must fail: the data chunk claims 20 bytes and 19
        // are left.
        if (!DecodeWav(good.substr(0, n), clip)) ADD_FAILURE() << "a file cut at " << n << " was read";
    }
}

TEST(AudioWav, MangledBytesNeverReadOutsideTheFile) {
    // Fixed-seed byte flips over a stereo file with an extra chunk; run under ASan this finds
    // any read past the buffer. What reads must still be a sane clip.
    std::string good = EncodeWav(Ramp(2, 40));
    // The extra chunk takes 14 bytes (8 of header, 5 of data, 1 pad), so the skipping code gets
    // mangled sizes too.
    good.insert(12, "junk"s + std::string("\x05\0\0\0", 4) + "12345" + '\0');
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        for (int k = 0; k < 1 + round % 4; ++k)
            bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xff);
        // Also cuts 0 to 7 bytes off the end, so sizes that were right may now point past it.
        bytes.resize(bytes.size() - rng() % 8);
        AudioClip clip;
        // A refusal is a fine outcome here; only clips that were read are checked further.
        if (DecodeWav(bytes, clip)) continue;
        // Must come before the remainder below, which would divide by zero for a clip with no
        // channels.
        ASSERT_TRUE(clip.channels == 1 || clip.channels == 2);
        ASSERT_FALSE(clip.samples.empty());
        ASSERT_EQ(clip.samples.size() % static_cast<std::size_t>(clip.channels), 0u);
        ASSERT_LE(clip.samples.size(), bytes.size()); // at least a byte a sample
    }
}

TEST(AudioClipCache, MissingAndBrokenClipsAreReportedOnceAndGoodFilesLoad) {
    // The cache lives for the process: fresh names keep a repeated run meaningful.
    static int run = 0;
    const std::string n = std::to_string(++run);
    TempDir dir;
    std::filesystem::create_directories(dir / "sounds");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // cache opens it.
    std::ofstream(dir / ("sounds/ok" + n + ".wav"), std::ios::binary) << EncodeWav(Ramp(2, 50));
    // The `s` suffix keeps the zero bytes. After the 12-byte header only 4 bytes follow, too few
    // for a chunk's 8-byte header, hence the error at byte 12 expected below.
    std::ofstream(dir / ("sounds/bad" + n + ".wav"), std::ios::binary) << "RIFF\0\0\0\0WAVEjunk"s;
    ScopedAssets assets(dir.Path());
    LogCapture log;

    const AudioClip* ok = AudioClips::Get("sounds/ok" + n + ".wav");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->frames(), 50u);
    EXPECT_EQ(ok->channels, 2);
    EXPECT_EQ(AudioClips::Get("sounds/ok" + n + ".wav"), ok) << "cached";
    EXPECT_EQ(AudioClips::Get("gen:coin"), AudioClips::Get("gen:coin"));

    const std::string missing = "sounds/missing" + n + ".wav", bad = "sounds/bad" + n + ".wav",
                      unknown = "gen:no_such_tone" + n, outside = "../outside" + n + ".wav";
    // The second round must fail in the same way but add nothing to the log.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(AudioClips::Get(missing), nullptr);
        EXPECT_EQ(AudioClips::Get(bad), nullptr);
        EXPECT_EQ(AudioClips::Get(unknown), nullptr);
        EXPECT_EQ(AudioClips::Get(outside), nullptr);
        EXPECT_EQ(AudioClips::Get(""), nullptr);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, missing), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, bad + ": byte 12: no fmt chunk"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, unknown), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, outside), 1);
    // Ten failed requests leave four lines, one for each bad name; the empty name returns null
    // without a word.
    EXPECT_EQ(log.Lines().size(), 4u);
}
