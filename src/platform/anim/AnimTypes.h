#pragma once

namespace engine {
// Registers the animation component types (idempotent).
void RegisterAnimTypes();
} // namespace engine
