#pragma once
// Sound data: decoded PCM, the WAV reader and writer, and the process-wide clip cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Which gain a clip plays under: music sits under the effects, and each has its own volume.
enum class AudioBus { Effects, Music };

struct AudioClip {
    std::string name;             // as the scene names it: "gen:coin" or "sounds/click.wav"
    int id = -1;                  // index in the cache, for backends that keep their own copies
    int family = -1;              // id of the clip as named (the first take of a clip with several)
    int sampleRate = 22050;
    int channels = 1;             // 1 or 2, interleaved
    AudioBus bus = AudioBus::Effects;
    std::vector<std::int16_t> samples;
    // A generated clip in the cache is known by its length before it is rendered (a game nobody
    // hears never renders it); AudioClips::Rendered fills the samples.
    std::size_t declaredFrames = 0;
    std::vector<const AudioClip*> takes; // on the clip as named: every take, itself first

    std::size_t frames() const {
        if (samples.empty()) return declaredFrames;
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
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
// The clip for a name, loaded on first use and kept for the process. A missing, unknown or broken
// clip is logged once per name and gives null (the caller stays silent). A generated clip comes
// back with its length and takes but maybe not yet its samples (see Rendered). The returned clip
// lives until the process ends.
const AudioClip* Get(std::string_view name);
// The clip with its samples: a generated one is rendered now unless the background worker has
// done it already. Main thread only, like Get.
const AudioClip& Rendered(const AudioClip& clip);
// Renders every generated clip on a worker thread (once a process; for a device that will play
// them, so the first hit of a fight does not wait for its synthesis). Rendered takes the results.
void RenderAllInBackground();
} // namespace AudioClips

} // namespace engine
