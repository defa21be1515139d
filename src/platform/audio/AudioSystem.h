#pragma once
// Plays AudioSources on a fixed set of channels. Made by the first AudioSource that wakes.
// What plays, where and until when is decided here in game time (real seconds, frozen while all
// audio is paused), so a world with a sound device and one without run the same game.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/scene/World.h"

namespace engine {

class AudioSource;

enum class AudioBackendKind {
    Auto, // SDL2_mixer; without a device, the null backend (one [info] line, no retry this run)
    Sdl,  // SDL2_mixer, tried again for every new world; without a device, the null backend
    Null, // never touch a device
};

class AudioSystem : public WorldSystem {
public:
    static constexpr int kChannels = kAudioChannels;

    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // For systems made from now on (tests and tools; the game keeps Auto).
    static void UseBackend(AudioBackendKind kind);
    static AudioBackendKind BackendKind();

    // The two mix volumes (0..1, the settings screen's music and effects sliders): every sound
    // plays at its source's volume times its bus's. Process-wide, applied at once to what plays.
    static void SetBusVolume(AudioBus bus, float volume);
    static float BusVolume(AudioBus bus);

    void BeginFrame() override;

    const AudioBackend& backend() const { return *backend_; }
    bool paused() const { return paused_; }
    int VoiceCount() const;
    int VoicesOf(const AudioSource& source) const;
    // The channel a source's main clip plays on, or -1.
    int ChannelOf(const AudioSource& source) const;

    // AudioSource's side. A voice takes a free channel; with none free it takes the one of the
    // least important sound (highest priority value, the oldest of those) when the new sound is
    // strictly more important, else the new sound is dropped (false).
    bool Start(AudioSource& source, const AudioClip& clip, float volumeScale, bool loop, bool main);
    void StopMain(AudioSource& source);
    void StopAll(AudioSource& source);
    void SetPaused(bool paused);
    static void PauseEvery(bool paused); // every live system (AudioSource::SetPausedAll)

private:
    struct Voice {
        AudioSource* source = nullptr; // null: free channel
        const AudioClip* clip = nullptr;
        double start = 0;
        unsigned long long order = 0;
        float scale = 1;
        float applied = 0; // volume last given to the backend
        int priority = 0;
        bool loop = false;
        bool main = false;
        bool started = false; // in the backend (a voice begun while paused starts on resume)
    };

    void End(int channel);
    float VolumeOf(const Voice& v) const;
    void ApplyVolumes();
    // One of a clip's takes, at random but never the one it played last, so no two plays in a
    // row are the same sound. Seeded: a run is heard the same way every time.
    const AudioClip& PickTake(const AudioClip& clip);

    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    std::array<Voice, kChannels> voices_{};
    double clock_ = 0;
    unsigned long long nextOrder_ = 1;
    std::uint32_t takeRandom_ = 0x2545F491u;
    std::vector<int> lastTake_; // by clip id of the clip as named; -1: never played
    bool paused_ = false;
};

} // namespace engine
