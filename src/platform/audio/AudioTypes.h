#pragma once

namespace engine {
// Registers the audio component types (idempotent).
void RegisterAudioTypes();
} // namespace engine
