#pragma once

namespace engine {
// Registers every component type of the engine layer (idempotent).
void RegisterPlatformTypes();
} // namespace engine
