/*
 * Lets a scene object start and stop sounds by passing its requests to the world's AudioSystem,
 * which owns the channels. Awake caches that system, and the stopping paths use only the cached
 * pointer. playing_ follows the main clip alone: Play sets it from the result of Start, and the
 * system clears it when that voice ends.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/SceneObject.h"

namespace engine {
namespace {
// Outlives any one system, so a system created during a pause reads it and starts paused.
bool gPausedAll = false;
}

AudioSystem* AudioSource::System() {
    if (!system_) system_ = &gameObject().world().System<AudioSystem>();
    return system_;
}

void AudioSource::Awake() {
    System();
    if (playOnAwake) Play();
}

// Never makes the system: OnDisable also runs while the world tears down.
void AudioSource::OnDisable() {
    if (system_) system_->StopAll(*this);
    playing_ = false;
}

void AudioSource::Play() {
    ++playCount_;
    // Ends only the main voice; one-shots from this source go on.
    if (system_) system_->StopMain(*this);
    playing_ = false;
    if (!isActiveAndEnabled()) return;
    const AudioClip* c = AudioClips::Get(clip);
    if (!c) return;
    playing_ = System()->Start(*this, *c, 1, loop, true);
}

void AudioSource::Stop() {
    if (system_) system_->StopAll(*this);
    playing_ = false;
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    // Counted before the checks, so calls that play nothing count too.
    ++playCount_;
    if (!isActiveAndEnabled()) return;
    if (const AudioClip* c = AudioClips::Get(oneShotClip)) System()->Start(*this, *c, volumeScale, false, false);
}

void AudioSource::SetPausedAll(bool paused) {
    gPausedAll = paused;
    AudioSystem::PauseEvery(paused);
}

bool AudioSource::PausedAll() { return gPausedAll; }

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("priority", &AudioSource::priority)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

} // namespace engine
