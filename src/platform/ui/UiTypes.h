#pragma once

namespace engine {
// Registers every UI component type (idempotent).
void RegisterUiTypes();
} // namespace engine
