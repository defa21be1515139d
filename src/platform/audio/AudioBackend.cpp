/*
 * Carries out channel commands as bookkeeping alone or as sound through SDL2_mixer. The null
 * backend records them in its channel array, so a sound there stays playing until Stop. The SDL
 * backend comes from Open, which claims the process-wide device until the destructor gives it up.
 * Its Start gets a chunk from ChunkFor, built once per clip id, and State combines the mixer's
 * answers with the ids noted at Start.
 */
#include "platform/audio/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/services/Log.h"

namespace engine {
namespace {

// Set once Open has fully succeeded and cleared by the destructor, so a failed Open can be tried
// again.
bool gSdlDeviceHeld = false;
constexpr int kStopFadeMs = 12;

bool ValidChannel(int c) { return c >= 0 && c < kAudioChannels; }

// The clamp also keeps negatives away from Mix_Volume, which takes them as a query. With
// MIX_MAX_VOLUME at 128, 0.3 gives 38.4 and so 38, while 1.5 gives 128.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

// ---- null ----------------------------------------------------------------------------------

void NullAudioBackend::Start(int channel, const AudioClip& clip, float volume, bool /*loop*/) {
    if (!ValidChannel(channel)) return;
    channels_[static_cast<std::size_t>(channel)] = {true, false, clip.family, clip.id, volume};
}

void NullAudioBackend::Stop(int channel) {
    if (ValidChannel(channel)) channels_[static_cast<std::size_t>(channel)] = {};
}

void NullAudioBackend::SetVolume(int channel, float volume) {
    if (ValidChannel(channel)) channels_[static_cast<std::size_t>(channel)].volume = volume;
}

void NullAudioBackend::PauseAll() {
    // Copying playing keeps idle channels from being marked paused.
    for (ChannelState& c : channels_) c.paused = c.playing;
}

void NullAudioBackend::ResumeAll() {
    for (ChannelState& c : channels_) c.paused = false;
}

AudioBackend::ChannelState NullAudioBackend::State(int channel) const {
    return ValidChannel(channel) ? channels_[static_cast<std::size_t>(channel)] : ChannelState{};
}

// ---- SDL2_mixer ----------------------------------------------------------------------------

bool SdlAudioBackend::DeviceHeld() { return gSdlDeviceHeld; }

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string* why) {
    if (gSdlDeviceHeld) {
        if (why) *why = "the audio device is held by another world";
        return nullptr;
    }
    // The game handles SIGINT / SIGTERM itself; audio brings in SDL's event layer, which would
    // otherwise take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (why) *why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kAudioChannels);
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    const char* driver = SDL_GetCurrentAudioDriver();
    b->driver_ = driver ? driver : "?";
    // Zero is a valid clip id, so an empty channel needs -1 instead of the arrays' initial zeros.
    b->clipOf_.fill(-1);
    b->takeOf_.fill(-1);
    gSdlDeviceHeld = true;
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    // Playback ends first because a chunk must not be freed while it sounds, and the chunks go
    // before the mixer closes.
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gSdlDeviceHeld = false;
}

Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClip& clip) {
    if (clip.id < 0) return nullptr;
    const auto id = static_cast<std::size_t>(clip.id);
    if (id >= chunks_.size()) {
        chunks_.resize(id + 1, nullptr);
        refused_.resize(id + 1, false);
    }
    if (!chunks_[id] && !refused_[id]) {
        // Our own well-formed WAV; the mixer converts it to the device's format (generated clips
        // are at the device's rate already).
        const std::string wav = EncodeWav(AudioClips::Rendered(clip));
        // The final 1 has the mixer close the stream. It keeps its own converted samples, so wav
        // need not outlive this call.
        chunks_[id] = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        refused_[id] = !chunks_[id];
        if (refused_[id])
            Log::Warning("audio: the mixer refused clip '" + clip.name + "' (" + Mix_GetError() + "); it stays silent");
    }
    return chunks_[id];
}

void SdlAudioBackend::Start(int channel, const AudioClip& clip, float volume, bool loop) {
    if (!ValidChannel(channel)) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    Mix_Volume(channel, MixVolume(volume));
    // A loop count of -1 repeats forever and 0 plays once. A failed call returns -1 and leaves the
    // noted ids alone.
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) == channel) {
        clipOf_[static_cast<std::size_t>(channel)] = clip.family;
        takeOf_[static_cast<std::size_t>(channel)] = clip.id;
    }
}

// A paused channel is halted outright, since a fade makes no progress while paused.
void SdlAudioBackend::Stop(int channel) {
    if (!ValidChannel(channel)) return;
    // A few milliseconds of fade: a sound cut mid-wave clicks. A sound started on the channel
    // meanwhile replaces the fading one at once.
    if (Mix_Paused(channel)) Mix_HaltChannel(channel);
    else Mix_FadeOutChannel(channel, kStopFadeMs);
    clipOf_[static_cast<std::size_t>(channel)] = -1;
    takeOf_[static_cast<std::size_t>(channel)] = -1;
}

void SdlAudioBackend::SetVolume(int channel, float volume) {
    if (ValidChannel(channel)) Mix_Volume(channel, MixVolume(volume));
}

// Channel -1 means all of them. The mixer would still play a sound started afterwards, so
// AudioSystem holds new ones back until resume.
void SdlAudioBackend::PauseAll() { Mix_Pause(-1); }

void SdlAudioBackend::ResumeAll() { Mix_Resume(-1); }

AudioBackend::ChannelState SdlAudioBackend::State(int channel) const {
    if (!ValidChannel(channel)) return {};
    ChannelState s;
    // Stopped counts as stopped at once, though the device may still be fading it out.
    s.playing = clipOf_[static_cast<std::size_t>(channel)] >= 0 && Mix_Playing(channel) != 0;
    s.paused = s.playing && Mix_Paused(channel) != 0;
    s.clipId = s.playing ? clipOf_[static_cast<std::size_t>(channel)] : -1;
    s.takeId = s.playing ? takeOf_[static_cast<std::size_t>(channel)] : -1;
    // Volume -1 only asks. The answer comes in steps of 1/128, so a volume set to 0.3 reads back
    // as 38/128, about 0.297.
    s.volume = static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
    return s;
}

} // namespace engine
