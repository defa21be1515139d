#pragma once
// The input the game reads: named virtual buttons, axes in -1..1 and keys by name. Sources (the
// scenario runner today, keyboard and gamepad later) set state at any time; what was pressed
// this frame is settled once per world frame in BeginFrame, so every reader in a frame agrees.
//
// Names are interned: hot paths keep a NameId (`static const NameId kJump = InternName("Jump");`)
// and look it up by index.
#include <string_view>
#include <vector>

#include "platform/scene/Message.h"
#include "platform/scene/World.h"

namespace engine {

class VirtualInput : public WorldSystem {
public:
    // The newest live instance is current (like World); when it goes, the newest remaining one is.
    VirtualInput();
    ~VirtualInput() override;
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;
    static VirtualInput* Current();

    // Sources.
    void SetButton(NameId name, bool held) { Set(buttons_, name, held); }
    void SetButton(std::string_view name, bool held) { SetButton(InternName(name), held); }
    void SetAxis(NameId name, float value); // clamped to -1..1; NaN reads as 0
    void SetAxis(std::string_view name, float value) { SetAxis(InternName(name), value); }
    // False (and no change) for a name that is not a known key.
    bool SetKey(NameId name, bool held);
    bool SetKey(std::string_view name, bool held) { return SetKey(InternName(name), held); }
    // Everything released and centred (focus lost, scene reset).
    void ReleaseAll();

    // Readers.
    bool GetButton(NameId name) const { return Held(buttons_, name); }
    bool GetButton(std::string_view name) const { return GetButton(InternName(name)); }
    bool GetButtonDown(NameId name) const { return Down(buttons_, name); }
    bool GetButtonDown(std::string_view name) const { return GetButtonDown(InternName(name)); }
    float GetAxis(NameId name) const { return name < axes_.size() ? axes_[name] : 0.0f; }
    float GetAxis(std::string_view name) const { return GetAxis(InternName(name)); }
    bool GetKey(NameId name) const { return Held(keys_, name); }
    bool GetKey(std::string_view name) const { return GetKey(InternName(name)); }
    bool GetKeyDown(NameId name) const { return Down(keys_, name); }
    bool GetKeyDown(std::string_view name) const { return GetKeyDown(InternName(name)); }

    // "Escape", "Return", "Space", "Tab", "Backspace", arrows "Up"/"Down"/"Left"/"Right",
    // "A".."Z", "0".."9", "F1".."F12", and a few more (see docs/interfaces.md).
    static bool IsKeyName(std::string_view name);
    static bool IsKeyName(NameId name);

    // Poll: a press seen since the last frame boundary reads as down for exactly this frame.
    void BeginFrame() override;

private:
    struct State {
        bool held = false;
        bool pressedSincePoll = false; // a press shorter than a frame still counts once
        bool down = false;
    };
    static void Set(std::vector<State>& states, NameId name, bool held);
    static bool Held(const std::vector<State>& s, NameId n) { return n < s.size() && s[n].held; }
    static bool Down(const std::vector<State>& s, NameId n) { return n < s.size() && s[n].down; }

    std::vector<State> buttons_; // by NameId
    std::vector<State> keys_;    // by NameId
    std::vector<float> axes_;    // by NameId
};

// Shorthands for game code: the current VirtualInput, or nothing held when none is installed.
namespace Input {
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
float GetAxis(std::string_view name);
bool GetKey(std::string_view name);
bool GetKeyDown(std::string_view name);
} // namespace Input

} // namespace engine
