#pragma once

namespace engine {

enum class CursorLockMode { None, Locked, Confined };

// The pointer's visibility and lock. Applied to the window when there is one; headless the state
// is kept so the game reads back what it set.
namespace Cursor {
void SetVisible(bool visible);
bool visible();
void SetLockState(CursorLockMode mode);
CursorLockMode lockState();
} // namespace Cursor

} // namespace engine
