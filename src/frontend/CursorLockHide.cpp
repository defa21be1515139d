/*
 * Hides the cursor once at the start and requests the lock again on every update.
 */
#include "frontend/CursorLockHide.h"

#include "platform/input/Cursor.h"

void CursorLockHide::Start() { engine::Cursor::SetVisible(false); }

void CursorLockHide::Update() { engine::Cursor::SetLockState(engine::CursorLockMode::Locked); }
