#pragma once

namespace engine {

// Minimap, path mover, camera shake, touch look.
void RegisterAddonTypes();

} // namespace engine
