// WAV clips on arbitrary bytes: a refusal names the byte and leaves the clip alone; an accepted
// clip is well formed and survives the writer unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::AudioClip clip;
    clip.name = "sounds/fuzz.wav";
    clip.id = 7;
    if (const auto error = engine::DecodeWav(bytes, clip)) {
        if (error->rfind("byte ", 0) != 0) __builtin_trap();
        if (clip.name != "sounds/fuzz.wav" || clip.id != 7 || clip.sampleRate != 22050 || clip.channels != 1 ||
            !clip.samples.empty())
            __builtin_trap();
        return 0;
    }
    if (clip.name != "sounds/fuzz.wav" || clip.id != 7) __builtin_trap();
    if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate < 8000 || clip.sampleRate > 192000) __builtin_trap();
    if (clip.samples.empty() || clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) __builtin_trap();

    engine::AudioClip again;
    if (engine::DecodeWav(engine::EncodeWav(clip), again) || again.samples != clip.samples ||
        again.sampleRate != clip.sampleRate || again.channels != clip.channels)
        __builtin_trap();
    return 0;
}
