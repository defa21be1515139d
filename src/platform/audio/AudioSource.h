#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

class AudioSystem;

// A sound player on a scene object. `clip` is a WAV path under assets ("sounds/click.wav") or the
// name of a clip made in code ("gen:coin"); see docs/audio.md. Playback goes through the
// AudioSystem, which the first source to wake brings in; with no sound device the state below
// changes just the same, so the game runs the same.
class AudioSource : public Component {
    TRIFORM_COMPONENT(AudioSource, Component)
public:
    std::string clip;
    float volume = 1;     // 0..1, followed while playing
    bool loop = false;    // read at Play
    int priority = 128;   // 0 = most important; decides who keeps a channel when they run out
    bool playOnAwake = false;

    // Starts `clip` from the beginning (again, if playing). Nothing plays, and isPlaying stays
    // false, when the source is not active and enabled, the clip is empty, missing or broken,
    // or every channel holds a sound at least as important.
    void Play();
    // Ends everything this source plays, one-shots too.
    void Stop();
    // Plays a clip once beside the main one (which goes on), at volume * volumeScale.
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
    bool isPlaying() const { return playing_; } // the main clip
    int playCount() const { return playCount_; } // Play and PlayOneShot calls

    // All audio, for pausing the game: what plays holds its place and goes on on resume.
    static void SetPausedAll(bool paused);
    static bool PausedAll();

    void Awake() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<AudioSource>& t);

private:
    friend class AudioSystem;
    AudioSystem* System();

    AudioSystem* system_ = nullptr;
    bool playing_ = false;
    int playCount_ = 0;
};

} // namespace engine
