#include "platform/audio/AudioSource.h"

namespace engine {
namespace {
bool gPausedAll = false;
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { playing_ = false; }

void AudioSource::Play() {
    playing_ = true;
    ++playCount_;
}

void AudioSource::Stop() { playing_ = false; }

void AudioSource::PlayOneShot(const std::string& /*oneShotClip*/, float /*volumeScale*/) { ++playCount_; }

void AudioSource::SetPausedAll(bool paused) { gPausedAll = paused; }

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
