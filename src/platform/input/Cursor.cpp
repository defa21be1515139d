#include "platform/input/Cursor.h"

#include <SDL.h>

namespace engine::Cursor {
namespace {
bool gVisible = true;
CursorLockMode gLock = CursorLockMode::None;
bool HaveWindow() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
} // namespace

void SetVisible(bool visible) {
    if (visible == gVisible) return;
    gVisible = visible;
    if (HaveWindow()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool visible() { return gVisible; }

void SetLockState(CursorLockMode mode) {
    if (mode == gLock) return;
    gLock = mode;
    // Relative mode keeps the pointer in the window and hides it, as a locked cursor should be.
    if (HaveWindow()) SDL_SetRelativeMouseMode(mode == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
}

CursorLockMode lockState() { return gLock; }

} // namespace engine::Cursor
