#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

AudioBackendKind gKind = AudioBackendKind::Auto;
std::array<float, 2> gBusVolume{1, 1}; // by AudioBus
bool gNoDevice = false; // Auto found no device this run: do not ask again for every world

std::vector<AudioSystem*>& LiveSystems() {
    static std::vector<AudioSystem*> live;
    return live;
}

std::unique_ptr<AudioBackend> MakeBackend() {
    if (gKind == AudioBackendKind::Null || (gKind == AudioBackendKind::Auto && gNoDevice))
        return std::make_unique<NullAudioBackend>();
    if (SdlAudioBackend::DeviceHeld()) {
        // Another world plays; this one is silent, and the next may have the device again.
        Log::Info("audio: the sound device is in use by another world; this one runs silent");
        return std::make_unique<NullAudioBackend>();
    }
    std::string why;
    if (auto sdl = SdlAudioBackend::Open(&why)) return sdl;
    if (gKind == AudioBackendKind::Auto) gNoDevice = true;
    Log::Info("audio: no sound device (" + why + "); running silent");
    return std::make_unique<NullAudioBackend>();
}

} // namespace

void AudioSystem::UseBackend(AudioBackendKind kind) {
    gKind = kind;
    gNoDevice = false;
}

AudioBackendKind AudioSystem::BackendKind() { return gKind; }

void AudioSystem::SetBusVolume(AudioBus bus, float volume) {
    gBusVolume[static_cast<std::size_t>(bus)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    for (AudioSystem* s : LiveSystems()) s->ApplyVolumes();
}

float AudioSystem::BusVolume(AudioBus bus) { return gBusVolume[static_cast<std::size_t>(bus)]; }

// Clips are rendered when first heard; with a device that will hear them, the effects are
// rendered on a worker now, so a fight's first hit does not wait for its synthesis. Without one
// (headless, no card) nothing is ever rendered.
AudioSystem::AudioSystem(World& world) : world_(world), backend_(MakeBackend()) {
    if (backend_->Name() != "null") AudioClips::RenderAllInBackground();
    LiveSystems().push_back(this);
    if (AudioSource::PausedAll()) SetPaused(true);
}

AudioSystem::~AudioSystem() {
    std::erase(LiveSystems(), this);
    // The world's objects are gone by now (their OnDisable ended their voices); touch no source.
    for (int c = 0; c < kChannels; ++c)
        if (voices_[static_cast<std::size_t>(c)].started) backend_->Stop(c);
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        backend_->PauseAll();
        return;
    }
    backend_->ResumeAll();
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = voices_[static_cast<std::size_t>(c)];
        if (!v.source || v.started) continue;
        v.applied = VolumeOf(v);
        backend_->Start(c, *v.clip, v.applied, v.loop);
        v.started = true;
    }
}

float AudioSystem::VolumeOf(const Voice& v) const {
    const float vol = v.source->volume * v.scale * gBusVolume[static_cast<std::size_t>(v.clip->bus)];
    return std::isfinite(vol) ? std::clamp(vol, 0.0f, 1.0f) : 0.0f;
}

void AudioSystem::BeginFrame() {
    if (paused_) return;
    clock_ += world_.clock().unscaledDeltaTime;
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = voices_[static_cast<std::size_t>(c)];
        if (!v.source) continue;
        if (!v.loop && clock_ - v.start >= v.clip->duration()) {
            End(c);
            continue;
        }
    }
    // Volume is a plain field game code may fade; follow it.
    ApplyVolumes();
}

void AudioSystem::ApplyVolumes() {
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = voices_[static_cast<std::size_t>(c)];
        if (!v.source) continue;
        const float vol = VolumeOf(v);
        if (vol != v.applied) {
            v.applied = vol;
            if (v.started) backend_->SetVolume(c, vol);
        }
    }
}

const AudioClip& AudioSystem::PickTake(const AudioClip& clip) {
    const auto n = static_cast<std::uint32_t>(clip.takes.size());
    if (n < 2) return clip;
    const auto family = static_cast<std::size_t>(clip.family);
    if (family >= lastTake_.size()) lastTake_.resize(family + 1, -1); // once a clip, not a play
    takeRandom_ ^= takeRandom_ << 13;
    takeRandom_ ^= takeRandom_ >> 17;
    takeRandom_ ^= takeRandom_ << 5;
    // One of the other n - 1 takes when one played last.
    const int last = lastTake_[family];
    auto k = static_cast<int>(takeRandom_ % (last < 0 ? n : n - 1));
    if (last >= 0 && k >= last) ++k;
    lastTake_[family] = k;
    return *clip.takes[static_cast<std::size_t>(k)];
}

bool AudioSystem::Start(AudioSource& source, const AudioClip& named, float volumeScale, bool loop, bool main) {
    int channel = -1;
    for (int c = 0; c < kChannels && channel < 0; ++c)
        if (!voices_[static_cast<std::size_t>(c)].source) channel = c;
    if (channel < 0) {
        int victim = 0;
        for (int c = 1; c < kChannels; ++c) {
            const Voice& v = voices_[static_cast<std::size_t>(c)];
            const Voice& w = voices_[static_cast<std::size_t>(victim)];
            if (v.priority > w.priority || (v.priority == w.priority && v.order < w.order)) victim = c;
        }
        // Ties keep what plays: a burst of effects cannot silence music of the same rank.
        if (source.priority >= voices_[static_cast<std::size_t>(victim)].priority) return false;
        End(victim);
        channel = victim;
    }
    const AudioClip& clip = PickTake(named);
    Voice& v = voices_[static_cast<std::size_t>(channel)];
    v = Voice{};
    v.source = &source;
    v.clip = &clip;
    v.start = clock_;
    v.order = nextOrder_++;
    v.scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
    v.priority = source.priority;
    v.loop = loop;
    v.main = main;
    v.applied = VolumeOf(v);
    if (!paused_) {
        backend_->Start(channel, clip, v.applied, loop);
        v.started = true;
    }
    return true;
}

void AudioSystem::End(int channel) {
    Voice& v = voices_[static_cast<std::size_t>(channel)];
    if (v.started) backend_->Stop(channel);
    if (v.main) v.source->playing_ = false;
    v = Voice{};
}

void AudioSystem::StopMain(AudioSource& source) {
    for (int c = 0; c < kChannels; ++c) {
        const Voice& v = voices_[static_cast<std::size_t>(c)];
        if (v.source == &source && v.main) End(c);
    }
}

void AudioSystem::StopAll(AudioSource& source) {
    for (int c = 0; c < kChannels; ++c)
        if (voices_[static_cast<std::size_t>(c)].source == &source) End(c);
}

int AudioSystem::VoiceCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source; }));
}

int AudioSystem::VoicesOf(const AudioSource& source) const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == &source; }));
}

int AudioSystem::ChannelOf(const AudioSource& source) const {
    for (int c = 0; c < kChannels; ++c) {
        const Voice& v = voices_[static_cast<std::size_t>(c)];
        if (v.source == &source && v.main) return c;
    }
    return -1;
}

void AudioSystem::PauseEvery(bool paused) {
    for (AudioSystem* s : LiveSystems()) s->SetPaused(paused);
}

} // namespace engine
