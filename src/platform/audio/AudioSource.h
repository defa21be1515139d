#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

// A sound player on a scene object. The clip is a resource path (assets/sounds/...) or the name
// of a clip generated at start-up. Playback goes through the audio backend when one is running;
// with none (headless, no device) the state below still changes, so the game runs the same.
class AudioSource : public Component {
    TRIFORM_COMPONENT(AudioSource, Component)
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    int priority = 128;
    bool playOnAwake = false;

    void Play();
    void Stop();
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    // All audio, for pausing the game.
    static void SetPausedAll(bool paused);
    static bool PausedAll();

    void Awake() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<AudioSource>& t);

private:
    bool playing_ = false;
    int playCount_ = 0;
};

} // namespace engine
