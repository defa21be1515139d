#pragma once
// What the audio tests share: the component registered, and a backend chosen for one test.
#include <optional>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/EnvVar.h"

namespace audio_test {

inline void RegisterOnce() {
    static const bool done = [] {
        engine::TypeRegistry::Register<engine::AudioSource>();
        return true;
    }();
    (void)done;
}

// The backend for one test, and all audio unpaused afterwards.
struct ScopedBackend {
    ScopedBackend(engine::AudioBackendKind kind, std::optional<std::string> driver) : env("SDL_AUDIODRIVER", std::move(driver)) {
        engine::AudioSystem::UseBackend(kind);
    }
    ~ScopedBackend() {
        engine::AudioSource::SetPausedAll(false);
        engine::AudioSystem::UseBackend(engine::AudioBackendKind::Auto);
    }
    ScopedEnv env;
};

} // namespace audio_test
