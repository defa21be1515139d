#pragma once

namespace engine {
// Registers the service components (the icon ad) (idempotent).
void RegisterServiceTypes();
} // namespace engine
