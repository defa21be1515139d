#pragma once

namespace engine {
// Registers the camera, renderer, effect and light component types (idempotent).
void RegisterRenderTypes();
} // namespace engine
