/*
 * Holds what a player changed in the keys and pad buttons of a fixed table of actions, and turns
 * it into labels, remaps and JSON. A choice is stored at the action's index in the table, and an
 * empty one means the table's default, so KeyOf and PadOf are the way to read what is in force.
 * The rebind calls swap inputs on a conflict and the JSON reader drops clashing choices, both to
 * keep one input from serving two actions. The remap lists compare the inputs in force with the
 * defaults, which are the inputs the game itself listens for.
 */
#include "platform/input/PlayerBindings.h"

#include <cctype>

#include "platform/input/VirtualInput.h"

namespace engine {
namespace {

using GB = GamepadButton;

// The defaults are the keys the scenes' on-screen controls and bindings.json name (docs/input.md).
const std::array<RebindableAction, kRebindableActionCount> kActions = {{
    {"Jump", "Jump", "Space", GB::A},
    {"Attack", "Attack (hold: combos)", "J", GB::X},
    {"Special", "Special", "K", GB::Y},
    {"Fists", "Weapon: fists", "1", std::nullopt, nullptr, "-"},
    {"Sword", "Weapon: sword", "2", std::nullopt, nullptr, "-"},
    {"Transform1", "Transform 1", "Q", GB::LeftShoulder},
    {"Transform2", "Transform 2", "E", GB::RightShoulder},
    {"Stance", "Gun stance", "F", GB::LeftTrigger},
    {"Fire", "Fire (gun stance)", nullptr, GB::RightTrigger, "Mouse left"},
    {"Pause", "Pause", "Escape", GB::Start},
    {"Forward", "Forward / accelerate", "W", std::nullopt, nullptr, nullptr, nullptr, "Fire"},
    {"Back", "Back / brake", "S", std::nullopt, nullptr, nullptr, nullptr, "Stance"},
    {"Left", "Left / steer left", "A", std::nullopt, nullptr, "Left stick"},
    {"Right", "Right / steer right", "D", std::nullopt, nullptr, "Left stick"},
    {"Handbrake", "Car handbrake", nullptr, GB::B, nullptr, nullptr, "Jump"},
    {"Run", "Zebra run", "LeftShift", std::nullopt, nullptr, nullptr, nullptr, "Attack"},
}};

// Keeps a long value from flooding a warning: above 40 bytes it is cut to 37 plus three dots, 40
// again.
std::string Quoted(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

} // namespace

// A position in this span is the `action` index that the PlayerBindings methods take.
std::span<const RebindableAction> RebindableActions() { return kActions; }

// Gives -1 for an unknown name; test the sign before using the result as an index.
int FindRebindableAction(std::string_view name) {
    for (std::size_t i = 0; i < kActions.size(); ++i)
        if (name == kActions[i].name) return static_cast<int>(i);
    return -1;
}

// The pause action's default. Its owner may take it back, as RebindKey and ParsePlayerBindings
// allow, whereas the reserved pad button below is no action's default and is refused for all of
// them.
bool IsReservedKey(std::string_view key) { return key == "Escape"; }
bool IsReservedPad(GamepadButton pad) { return pad == GB::Guide; }

std::optional<GamepadButton> GamepadButtonByName(std::string_view name) {
    // Stops before Count, for which NameOf would throw.
    for (std::size_t b = 0; b < std::size_t(GB::Count); ++b)
        if (NameOf(GB(b)) == name) return GB(b);
    return std::nullopt;
}

std::string KeyDisplayName(std::string_view key) {
    if (key == "Escape") return "Esc";
    if (key == "Return") return "Enter";
    std::string out;
    // The casts to unsigned char are needed because isupper and islower are undefined for negative
    // char values.
    for (std::size_t i = 0; i < key.size(); ++i) {
        // "LeftShift" -> "Left Shift", but "F10" and single letters stay as they are.
        if (i > 0 && std::isupper(static_cast<unsigned char>(key[i])) && std::islower(static_cast<unsigned char>(key[i - 1])))
            out += ' ';
        out += key[i];
    }
    // Runs after the spaces are in: "LeftControl" becomes "Left Control", then "Left Ctrl". The 7
    // is the length of "Control".
    if (const std::size_t at = out.find("Control"); at != std::string::npos) out.replace(at, 7, "Ctrl");
    return out;
}

std::string PadDisplayName(GamepadButton pad) {
    switch (pad) {
    case GB::LeftShoulder: return "LB";
    case GB::RightShoulder: return "RB";
    case GB::LeftTrigger: return "LT";
    case GB::RightTrigger: return "RT";
    case GB::LeftStick: return "L3";
    case GB::RightStick: return "R3";
    case GB::DPadUp: return "D-pad up";
    case GB::DPadDown: return "D-pad down";
    case GB::DPadLeft: return "D-pad left";
    case GB::DPadRight: return "D-pad right";
    // The face buttons, Back, Guide and Start show their table names.
    default: return std::string(NameOf(pad));
    }
}

// An action can be changed on a device only if the table gives it a default there: Fire has no key
// and Fists has no pad button. A true result also means that the index is in range and the default
// exists, which the methods below rely on.
bool PlayerBindings::Rebindable(std::size_t action, BindingDevice device) const {
    if (action >= kActions.size()) return false;
    return device == BindingDevice::Key ? kActions[action].key != nullptr : kActions[action].pad.has_value();
}

// Empty when the action has no key of its own or the index is out of range; otherwise the player's
// choice, or the default if there is none.
std::string PlayerBindings::KeyOf(std::size_t action) const {
    if (!Rebindable(action, BindingDevice::Key)) return {};
    return keys[action].empty() ? kActions[action].key : keys[action];
}

std::optional<GamepadButton> PlayerBindings::PadOf(std::size_t action) const {
    if (!Rebindable(action, BindingDevice::Pad)) return std::nullopt;
    return pads[action] ? pads[action] : kActions[action].pad;
}

// Tries the action's own key, then the key of the action it shares with, then a fixed text, then
// "-". Handbrake has no key and follows Jump, so it shows "Space" until Jump is rebound and the
// new key afterwards.
std::string PlayerBindings::KeyText(std::size_t action) const {
    if (action >= kActions.size()) return {};
    const RebindableAction& a = kActions[action];
    if (a.key) return KeyDisplayName(KeyOf(action));
    // The chain of shared actions must end at one with a key or a fixed text, or the recursion
    // would not stop. A name not in the table gives -1, which becomes a huge index and so an empty
    // text.
    if (a.sameKeyAs) return KeyText(static_cast<std::size_t>(FindRebindableAction(a.sameKeyAs)));
    return a.fixedKey ? a.fixedKey : "-";
}

// The same order as KeyText, for the pad: Forward has no button and follows Fire, so it shows "RT"
// by default.
std::string PlayerBindings::PadText(std::size_t action) const {
    if (action >= kActions.size()) return {};
    const RebindableAction& a = kActions[action];
    if (a.pad) return PadDisplayName(*PadOf(action));
    if (a.samePadAs) return PadText(static_cast<std::size_t>(FindRebindableAction(a.samePadAs)));
    return a.fixedPad ? a.fixedPad : "-";
}

namespace {

// Swap on conflict, for either device: `of` reads what is in force, `set` stores a choice (the
// default is stored as none, so the file keeps only what was changed). `mayHandOn` says whether
// the old input may go to the action that loses `wanted`.
template <class T, class Of, class Set>
bool Rebind(std::size_t action, const T& wanted, bool mayHandOn, Of of, Set set, int* swappedWith) {
    // Read before anything is stored, because the swap hands this input to the other action. With
    // the defaults, putting Jump on "J" finds Attack there: Attack gets "Space", Jump gets "J",
    // and swappedWith is 1, the index of Attack.
    const T old = of(action);
    // Asking for the input already in force succeeds and reports no swap.
    if (wanted == old) return true;
    int other = -1;
    // Actions without an input on this device read as empty or none, which `wanted` is not, so
    // they cannot match.
    for (std::size_t j = 0; j < kActions.size(); ++j)
        if (j != action && of(j) == wanted) other = static_cast<int>(j);
    if (other >= 0) {
        // Refused before the first set, so a failed call leaves the bindings as they were. This
        // happens when Pause holds Escape and asks for a key that another action uses; a free key
        // is accepted.
        if (!mayHandOn) return false;
        set(static_cast<std::size_t>(other), old);
        if (swappedWith) *swappedWith = other;
    }
    set(action, wanted);
    return true;
}

} // namespace

bool PlayerBindings::RebindKey(std::size_t action, std::string_view key, int* swappedWith) {
    if (swappedWith) *swappedWith = -1;
    // Rebindable has to come first: it proves that the index is in range and the default key is
    // not null, and the comparison with that default below needs both.
    if (!Rebindable(action, BindingDevice::Key) || !VirtualInput::IsKeyName(key)) return false;
    // Escape always pauses: only pause takes it back, and no swap hands it to another action.
    if (IsReservedKey(key) && key != kActions[action].key) return false;
    auto of = [this](std::size_t i) { return KeyOf(i); };
    // Choosing the default again clears the entry, so the action counts as unchanged.
    auto set = [this](std::size_t i, const std::string& k) { keys[i] = k == kActions[i].key ? std::string() : k; };
    return Rebind(action, std::string(key), !IsReservedKey(KeyOf(action)), of, set, swappedWith);
}

bool PlayerBindings::RebindPad(std::size_t action, GamepadButton pad, int* swappedWith) {
    if (swappedWith) *swappedWith = -1;
    if (!Rebindable(action, BindingDevice::Pad) || pad >= GB::Count || IsReservedPad(pad)) return false;
    auto of = [this](std::size_t i) { return PadOf(i); };
    auto set = [this](std::size_t i, const std::optional<GamepadButton>& p) {
        pads[i] = p == kActions[i].pad ? std::nullopt : p;
    };
    // Handing on the old button is allowed without a test, since Guide is no default and is
    // refused as a choice.
    return Rebind(action, std::optional<GamepadButton>(pad), true, of, set, swappedWith);
}

// Each pair is the key pressed and the key the game should see. Moving Jump to a free key such as
// "L" gives {"L", "Space"} and then {"Space", ""}. Swapping Jump and Attack gives {"J", "Space"}
// and {"Space", "J"} with no empty pair, because both defaults are still held.
std::vector<PlayerBindings::KeyRemap> PlayerBindings::KeyRemaps() const {
    std::vector<KeyRemap> out;
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const char* game = kActions[i].key;
        if (!game) continue;
        const std::string physical = KeyOf(i);
        if (physical != game) out.push_back({physical, game});
    }
    // A default key no action holds any more does nothing, so the old key stops the action.
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const char* game = kActions[i].key;
        // Escape gets no empty pair, so it goes on pausing after Pause has moved to another key.
        if (!game || IsReservedKey(game)) continue;
        bool held = false;
        // Looks at the keys in force, not the stored choices, so a default taken over by another
        // action counts as held and is not silenced.
        for (std::size_t j = 0; j < kActions.size(); ++j) held = held || KeyOf(j) == game;
        if (!held) out.push_back({game, {}});
    }
    return out;
}

// The same two passes as KeyRemaps, with nullopt as the target of a button that should do nothing.
// No reserved button is skipped, as none is a default.
std::vector<PlayerBindings::PadRemap> PlayerBindings::PadRemaps() const {
    std::vector<PadRemap> out;
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const std::optional<GamepadButton> game = kActions[i].pad;
        if (!game) continue;
        if (PadOf(i) != game) out.push_back({*PadOf(i), game});
    }
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        const std::optional<GamepadButton> game = kActions[i].pad;
        if (!game) continue;
        bool held = false;
        for (std::size_t j = 0; j < kActions.size(); ++j) held = held || PadOf(j) == game;
        if (!held) out.push_back({*game, std::nullopt});
    }
    return out;
}

// Does not fail as a whole: a bad part costs one warning and leaves its default, while the good
// parts around it still count. `at` is the path the warnings start with, and `warnings` may be
// null.
PlayerBindings ParsePlayerBindings(const Json& value, std::string_view at, std::vector<std::string>* warnings) {
    PlayerBindings out;
    const std::string base(at);
    auto warn = [&](std::string line) {
        if (warnings) warnings->push_back(std::move(line));
    };
    if (!value.is_object()) {
        warn(base + ": expected an object of actions; using the default keys");
        return out;
    }
    for (const auto& [name, entry] : value.items()) {
        const int found = FindRebindableAction(name);
        const std::string here = base + "." + name;
        if (found < 0) {
            warn(here + ": unknown action; ignored");
            continue;
        }
        const auto i = static_cast<std::size_t>(found);
        const RebindableAction& a = kActions[i];
        if (!entry.is_object()) {
            warn(here + ": expected {\"key\": name, \"pad\": name}; using its defaults");
            continue;
        }
        for (const auto& [member, v] : entry.items()) {
            const std::string where = here + "." + member;
            if (member == "key") {
                // Null for a value that is not a string, which then gets the same warning as an
                // unknown key name.
                const std::string* k = v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
                // Tested first because the branches below compare with a.key and print it.
                if (!a.key)
                    warn(where + ": this action's key cannot be changed; ignored");
                else if (!k || !VirtualInput::IsKeyName(*k) || (IsReservedKey(*k) && *k != a.key))
                    warn(where + ": expected a key name (docs/input.md; Escape is kept for pause), got " + Quoted(v) +
                         "; using the default " + a.key);
                else
                    out.keys[i] = *k == a.key ? std::string() : *k;
            } else if (member == "pad") {
                // A wrong type and an unknown name both end as nullopt and share one warning.
                const std::optional<GamepadButton> p =
                    v.is_string() ? GamepadButtonByName(v.get_ref<const std::string&>()) : std::nullopt;
                if (!a.pad)
                    warn(where + ": this action's pad button cannot be changed; ignored");
                else if (!p || IsReservedPad(*p))
                    warn(where + ": expected a gamepad button (docs/input.md), got " + Quoted(v) + "; using the default " +
                         std::string(NameOf(*a.pad)));
                else
                    out.pads[i] = *p == a.pad ? std::nullopt : p;
            } else {
                warn(where + ": unknown setting; ignored");
            }
        }
    }
    // One input for two actions: the later action's own choice goes (its default comes back, which
    // may clash in turn, hence the loop; the defaults never clash among themselves).
    for (bool clash = true; clash;) {
        // Each round repairs one clash and scans again. It ends because each repair removes a
        // stored choice and the defaults differ from one another. With Jump on "J" and Attack on
        // "K", Attack first clashes with Special's default and returns to "J"; that now clashes
        // with Jump, which returns to "Space".
        clash = false;
        for (std::size_t i = 0; i < kActions.size() && !clash; ++i)
            for (std::size_t j = i + 1; j < kActions.size() && !clash; ++j) {
                // Without the Rebindable test, two actions with no key, such as Fire and
                // Handbrake, would both read as empty and look like a clash.
                const bool keys = out.Rebindable(i, BindingDevice::Key) && out.KeyOf(i) == out.KeyOf(j);
                const bool pads = out.Rebindable(i, BindingDevice::Pad) && out.PadOf(i) == out.PadOf(j);
                if (!keys && !pads) continue;
                clash = true;
                // Drop a choice the player made: the later one when both are, else whichever it is.
                const bool dropJ = keys ? !out.keys[j].empty() : out.pads[j].has_value();
                const std::size_t drop = dropJ ? j : i, keep = dropJ ? i : j;
                // When a pair clashes on both devices, the key is settled in this round and the
                // button in the next.
                const std::string member = keys ? ".key" : ".pad";
                // Built before the choice is cleared below, while KeyOf and PadOf still give the
                // clashing input.
                const std::string shown = keys ? "\"" + out.KeyOf(drop) + "\"" : "\"" + std::string(NameOf(*out.PadOf(drop))) + "\"";
                const std::string fallback = keys ? kActions[drop].key : std::string(NameOf(*kActions[drop].pad));
                warn(base + "." + kActions[drop].name + member + ": " + shown + " is " + kActions[keep].name +
                     "'s too; using the default " + fallback);
                if (keys) out.keys[drop].clear();
                else out.pads[drop].reset();
            }
    }
    return out;
}

// Writes only what differs from the defaults: indexing creates an action's object on first use, so
// an untouched action leaves no member, and unchanged bindings give {}. Jump and Attack swapped
// give {"Attack": {"key": "Space"}, "Jump": {"key": "J"}}, which ParsePlayerBindings reads back to
// the same choices.
Json PlayerBindingsToJson(const PlayerBindings& bindings) {
    Json doc = Json::object();
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (!bindings.keys[i].empty()) doc[kActions[i].name]["key"] = bindings.keys[i];
        if (bindings.pads[i]) doc[kActions[i].name]["pad"] = std::string(NameOf(*bindings.pads[i]));
    }
    return doc;
}

} // namespace engine
