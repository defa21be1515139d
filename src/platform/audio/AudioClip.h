#pragma once
// Sound data: decoded PCM, the WAV reader and writer, and the process-wide clip cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;             // as the scene names it: "gen:coin" or "sounds/click.wav"
    int id = -1;                  // index in the cache, for backends that keep their own copies
    int sampleRate = 22050;
    int channels = 1;             // 1 or 2, interleaved
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double duration() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }
};

// WAV files are read whole; anything larger is refused.
inline constexpr std::size_t kMaxWavBytes = 16u << 20;

// PCM WAV (8 or 16 bit, mono or stereo, 8..192 kHz; WAVE_FORMAT_EXTENSIBLE with a PCM subformat too).
// On failure returns "byte N: what is wrong" and leaves `out` untouched.
std::optional<std::string> DecodeWav(std::string_view bytes, AudioClip& out);
// 16-bit PCM WAV of the clip.
std::string EncodeWav(const AudioClip& clip);

namespace AudioClips {
// The clip for a name, loaded or generated on first use and kept for the process. A missing,
// unknown or broken clip is logged once per name and gives null (the caller stays silent).
// The returned clip lives until the process ends.
const AudioClip* Get(std::string_view name);
// Makes every generated clip now, so the first play of one costs nothing.
void GenerateAll();
} // namespace AudioClips

} // namespace engine
