#include "platform/input/VirtualInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace engine {
namespace {

std::vector<VirtualInput*>& LiveInputs() {
    static std::vector<VirtualInput*> live;
    return live;
}

// Key names as the input layer spells them; keyboard backends map their own codes onto these.
std::vector<std::string> MakeKeyNames() {
    std::vector<std::string> names = {
        "Escape", "Return", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
        "PageDown", "Up", "Down", "Left", "Right", "LeftShift", "RightShift", "LeftControl",
        "RightControl", "LeftAlt", "RightAlt",
    };
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
    return names;
}

// Indexed by NameId; names interned after it was built lie beyond its end and are no keys.
const std::vector<bool>& KeyTable() {
    static const std::vector<bool> table = [] {
        std::vector<bool> t;
        for (const std::string& name : MakeKeyNames()) {
            const NameId id = InternName(name);
            if (id >= t.size()) t.resize(id + 1, false);
            t[id] = true;
        }
        return t;
    }();
    return table;
}

} // namespace

VirtualInput::VirtualInput() { LiveInputs().push_back(this); }

VirtualInput::~VirtualInput() { std::erase(LiveInputs(), this); }

VirtualInput* VirtualInput::Current() { return LiveInputs().empty() ? nullptr : LiveInputs().back(); }

void VirtualInput::Set(std::vector<State>& states, NameId name, bool held) {
    if (name >= states.size()) {
        if (!held) return; // never seen reads as released already
        states.resize(name + 1);
    }
    State& s = states[name];
    if (held && !s.held) s.pressedSincePoll = true;
    s.held = held;
}

void VirtualInput::SetAxis(NameId name, float value) {
    if (name >= axes_.size()) axes_.resize(name + 1, 0.0f);
    axes_[name] = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

bool VirtualInput::SetKey(NameId name, bool held) {
    if (!IsKeyName(name)) return false;
    Set(keys_, name, held);
    return true;
}

void VirtualInput::ReleaseAll() {
    for (auto* states : {&buttons_, &keys_})
        for (State& s : *states) s.held = false;
    std::fill(axes_.begin(), axes_.end(), 0.0f);
}

bool VirtualInput::IsKeyName(NameId name) {
    const auto& table = KeyTable();
    return name < table.size() && table[name];
}

bool VirtualInput::IsKeyName(std::string_view name) { return IsKeyName(InternName(name)); }

void VirtualInput::BeginFrame() {
    for (auto* states : {&buttons_, &keys_})
        for (State& s : *states) {
            s.down = s.pressedSincePoll;
            s.pressedSincePoll = false;
        }
}

namespace Input {
bool GetButton(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetButton(name);
}
bool GetButtonDown(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetButtonDown(name);
}
float GetAxis(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in ? in->GetAxis(name) : 0.0f;
}
bool GetKey(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetKey(name);
}
bool GetKeyDown(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetKeyDown(name);
}
} // namespace Input

} // namespace engine
