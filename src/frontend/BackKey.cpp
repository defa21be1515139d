/*
 * Polls Escape and reports it as held only after an earlier call has found it up.
 */
#include "frontend/BackKey.h"

#include "platform/input/VirtualInput.h"

bool BackKey::Held() {
    static const engine::NameId kEscape = engine::InternName("Escape");
    const engine::VirtualInput* input = engine::VirtualInput::Current();
    const bool held = input && input->GetKey(kEscape);
    if (!held) armed_ = true;
    return held && armed_;
}
