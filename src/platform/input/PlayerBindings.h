#pragma once
// The player's own keys and pad buttons for the game's actions (the settings screen's key list,
// stored as the "bindings" member of options.json). The game itself only ever sees the shipped
// layout: bindings.json and the on-screen controls' keys name the actions' default keys, and
// SdlInput turns the physical key the player chose into that default ("virtual") key. So a
// recording holds the keys the game reacted to and replays the same without the options.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputBindings.h"
#include "platform/services/Json.h"

namespace engine {

struct RebindableAction {
    const char* name;  // its key in options.json
    const char* label; // as the settings screen lists it
    const char* key;   // the default key the game reads, or null: the key cell is fixed
    std::optional<GamepadButton> pad; // the default pad button, or none: fixed
    // A fixed cell shows this (e.g. "Mouse left"), or follows the action named by `sameKeyAs` /
    // `samePadAs`, whose input it shares (the car's pedals are the robot's walk keys).
    const char* fixedKey = nullptr;
    const char* fixedPad = nullptr;
    const char* sameKeyAs = nullptr;
    const char* samePadAs = nullptr;
};

inline constexpr std::size_t kRebindableActionCount = 16;
std::span<const RebindableAction> RebindableActions();
int FindRebindableAction(std::string_view name); // -1 when unknown

// Physical inputs that are nobody's and never an action's: Escape is always the pause and back
// key (on top of a key the player gives pause), the pad's Guide button belongs to the system.
bool IsReservedKey(std::string_view key);
bool IsReservedPad(GamepadButton pad);

// How the settings screen writes a key or a pad button: "Esc", "Left Shift", "LB", "RT".
std::string KeyDisplayName(std::string_view key);
std::string PadDisplayName(GamepadButton pad);
std::optional<GamepadButton> GamepadButtonByName(std::string_view name); // the names of bindings.json

enum class BindingDevice { Key, Pad };

struct PlayerBindings {
    // Per action (RebindableActions' order): the physical key / pad button the player chose;
    // empty / none while it is the default, so the file holds only what was changed.
    std::array<std::string, kRebindableActionCount> keys{};
    std::array<std::optional<GamepadButton>, kRebindableActionCount> pads{};
    bool operator==(const PlayerBindings&) const = default;

    bool Empty() const { return *this == PlayerBindings{}; }
    bool Rebindable(std::size_t action, BindingDevice device) const;
    // In force now: the player's choice or the default; "" / none for a fixed cell.
    std::string KeyOf(std::size_t action) const;
    std::optional<GamepadButton> PadOf(std::size_t action) const;
    // What a cell shows: its binding, a shared cell its owner's, a fixed one its note.
    std::string KeyText(std::size_t action) const;
    std::string PadText(std::size_t action) const;

    // Binds `action` to a physical key (a key name) or pad button. One bound to another action
    // already is swapped onto it: that action gets this one's old input, and its index goes to
    // `swappedWith` (-1 when none). False, nothing changed, for a fixed cell, an unknown name or
    // a reserved input.
    bool RebindKey(std::size_t action, std::string_view key, int* swappedWith = nullptr);
    bool RebindPad(std::size_t action, GamepadButton pad, int* swappedWith = nullptr);

    // The physical -> game remap SdlInput applies: each entry sends a physical key (pad button)
    // to the default one it stands for, or to none (-1 / empty). Inputs not listed stay themselves.
    struct KeyRemap {
        std::string physical;
        std::string game; // empty: the key does nothing
    };
    struct PadRemap {
        GamepadButton physical;
        std::optional<GamepadButton> game;
    };
    std::vector<KeyRemap> KeyRemaps() const;
    std::vector<PadRemap> PadRemaps() const;
};

// Reads the "bindings" member: {"Attack": {"key": "L", "pad": "RightShoulder"}, ...}. What cannot
// be used (an unknown action, key or button name, a fixed cell, a reserved input, an input bound
// twice once all is read) is dropped with one line in `warnings`, naming "<at>.<action>.key".
PlayerBindings ParsePlayerBindings(const Json& value, std::string_view at, std::vector<std::string>* warnings);
Json PlayerBindingsToJson(const PlayerBindings& bindings);

} // namespace engine
