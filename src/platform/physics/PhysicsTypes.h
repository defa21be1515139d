#pragma once

namespace engine {
// Registers the physics components (idempotent).
void RegisterPhysicsTypes();
} // namespace engine
