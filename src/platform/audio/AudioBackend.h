#pragma once
// Where the sound goes. The AudioSystem decides what plays on which channel and when it ends (in
// game time, so every backend gives the same game); a backend only makes it heard, or not.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

struct Mix_Chunk;

namespace engine {

inline constexpr int kAudioChannels = 16;

class AudioBackend {
public:
    struct ChannelState {
        bool playing = false; // started and not stopped (a paused channel is still playing)
        bool paused = false;
        int clipId = -1; // the clip as named (AudioClip::family)
        int takeId = -1; // which of its takes (AudioClip::id)
        float volume = 0;
    };

    virtual ~AudioBackend() = default;
    virtual std::string Name() const = 0; // "null", or "sdl_mixer/<driver>"
    virtual void Start(int channel, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    virtual ChannelState State(int channel) const = 0;
};

// No device: keeps the channel states only.
class NullAudioBackend : public AudioBackend {
public:
    std::string Name() const override { return "null"; }
    void Start(int channel, const AudioClip& clip, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    void PauseAll() override;
    void ResumeAll() override;
    ChannelState State(int channel) const override;

private:
    std::array<ChannelState, kAudioChannels> channels_{};
};

// SDL2_mixer on the device SDL picks (SDL_AUDIODRIVER chooses the driver). One at a time per
// process: the mixer's channels are global.
class SdlAudioBackend : public AudioBackend {
public:
    // Null with the reason when SDL has no usable device, or another world holds it.
    static std::unique_ptr<SdlAudioBackend> Open(std::string* why);
    static bool DeviceHeld(); // by a live backend of some world
    ~SdlAudioBackend() override;

    std::string Name() const override { return "sdl_mixer/" + driver_; }
    void Start(int channel, const AudioClip& clip, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    void PauseAll() override;
    void ResumeAll() override;
    ChannelState State(int channel) const override;

private:
    SdlAudioBackend() = default;
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    std::string driver_;
    std::vector<Mix_Chunk*> chunks_; // by clip id, made on first play
    std::vector<char> refused_;      // by clip id: the mixer could not take it (reported once)
    std::array<int, kAudioChannels> clipOf_{}, takeOf_{};
};

} // namespace engine
