/*
 * Turns the JSON text of a bindings file into an InputBindings value, with a built-in layout to
 * fall back on. Load reads the file under a size cap, Parse checks the size again and runs a
 * Parser over the text, and the Parser hands each entry down to the reader for its kind. The first
 * failure ends the run: its message goes into the caller's string and an empty result travels back
 * up, so a half-read layout does not get out. The name tables serve both reading and NameOf, so a
 * name printed is a name the file accepts.
 */
#include "platform/input/InputBindings.h"

#include <array>
#include <cmath>

#include "platform/input/VirtualInput.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

// The order must follow the enumerators, because Lookup turns an index into the enum and NameOf
// does the reverse. The size comes from Count: a name too many does not compile, but a name too
// few leaves an empty one at the end.
constexpr std::array<std::string_view, std::size_t(GamepadAxis::Count)> kGamepadAxes = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
// The triggers are in this table and in the axis table; the member that names them decides whether
// they are read as buttons or as an axis.
constexpr std::array<std::string_view, std::size_t(GamepadButton::Count)> kGamepadButtons = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "LeftTrigger", "RightTrigger"};
constexpr std::array<std::string_view, std::size_t(MouseAxis::Count)> kMouseAxes = {"X", "Y"};
constexpr std::array<std::string_view, std::size_t(MouseButton::Count)> kMouseButtons = {"Left", "Middle", "Right"};

// The limits are also spelled out in the messages that Run passes to Number, so change both
// together. Below 1, so that some stick travel is left outside the dead zone.
constexpr double kMaxDeadZone = 0.9;
constexpr double kMaxMouseSensitivity = 10.0;

template <class E, std::size_t N>
std::optional<E> Lookup(const std::array<std::string_view, N>& names, std::string_view name) {
    // Exact, case-sensitive match; the index is the enum value, so "Right" among the mouse buttons
    // is found at 2, which is MouseButton::Right.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return E(i);
    return std::nullopt;
}

template <std::size_t N>
std::string List(const std::array<std::string_view, N>& names) {
    std::string out;
    for (std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// Puts the offending value into a message: a string goes between quotes as it stands, without
// escapes, anything else as JSON text.
std::string Quoted(const Json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : DumpJson(j, -1); }

// The bool helpers write their message before returning false, so callers just pass the false on
// and the most exact path survives. `at` is the path to the value being read, such as
// buttons.Jump.keys[1].
class Parser {
public:
    explicit Parser(std::string* error) : error_(error) {}

    std::optional<InputBindings> Run(std::string_view text) {
        std::string why;
        std::optional<Json> doc = ParseJson(text, &why);
        if (!doc) return Fail("", "not valid JSON: " + why);
        if (!doc->is_object()) return Fail("", "must be one JSON object");
        // Starts from the struct's own initial values, so a file without deadZone keeps 0.2 and
        // one without mouseSensitivity keeps 0.05.
        InputBindings b;
        // Flags, because an empty list cannot tell "axes": {}, which is accepted, from a missing
        // member, which is an error.
        bool sawAxes = false, sawButtons = false;
        for (const auto& [key, value] : doc->items()) {
            if (key == "comment") continue;
            if (key == "deadZone") {
                // A dead zone of 0 is accepted, while a sensitivity of 0 is not; the bool argument
                // makes that difference.
                if (!Number(value, key, 0.0, kMaxDeadZone, false, "from 0 to 0.9", b.deadZone)) return std::nullopt;
            } else if (key == "mouseSensitivity") {
                if (!Number(value, key, 0.0, kMaxMouseSensitivity, true, "above 0, at most 10", b.mouseSensitivity))
                    return std::nullopt;
            } else if (key == "axes") {
                sawAxes = true;
                if (!Entries(value, key, [&](const std::string& at, NameId name, const Json& j) {
                        return Axis(at, name, j, b.axes);
                    }))
                    return std::nullopt;
            } else if (key == "buttons") {
                sawButtons = true;
                if (!Entries(value, key, [&](const std::string& at, NameId name, const Json& j) {
                        return Button(at, name, j, b.buttons);
                    }))
                    return std::nullopt;
            } else {
                // An error and not a skip, so a misspelled setting is reported instead of quietly
                // having no effect.
                return Fail(key, "unknown member (comment, deadZone, mouseSensitivity, axes, buttons)");
            }
        }
        if (!sawAxes) return Fail("axes", "missing");
        if (!sawButtons) return Fail("buttons", "missing");
        return b;
    }

private:
    // Returns nullopt_t, which converts to any optional, so a caller can report and leave in one
    // statement.
    std::nullopt_t Fail(const std::string& at, const std::string& why) {
        if (error_) *error_ = at.empty() ? why : at + ": " + why;
        return std::nullopt;
    }

    bool Bad(const std::string& at, const std::string& why) {
        Fail(at, why);
        return false;
    }

    // In [min, max], or above min when `aboveMin`; `range` says so in words.
    bool Number(const Json& j, const std::string& at, double min, double max, bool aboveMin, const char* range,
                float& out) {
        // NaN stands for "not a number at all" and fails the isfinite test below, so a wrong type
        // and a wrong range share one message.
        const double v = j.is_number() ? j.get<double>() : NAN;
        const bool inRange = std::isfinite(v) && v >= min && v <= max;
        // "Above" is checked on the stored float: 1e-50 is above 0 but is 0 as a float.
        if (!inRange || (aboveMin && !(static_cast<float>(v) > min)))
            return Bad(at, "must be a number " + std::string(range) + ", not " + Quoted(j));
        // Written only after the checks, so a refused value leaves the old one in place.
        out = static_cast<float>(v);
        return true;
    }

    template <class Fn>
    bool Entries(const Json& j, const std::string& at, Fn&& each) {
        if (!j.is_object()) {
            return Bad(at, "must be an object of entries by virtual name");
        }
        // Stops at the first entry that `each` refuses. The name is interned only once it is known
        // not to be empty and its entry is an object.
        for (const auto& [name, entry] : j.items()) {
            const std::string here = at + "." + name;
            if (name.empty()) {
                Fail(at, "an entry with an empty name");
                return false;
            }
            if (!entry.is_object()) {
                Fail(here, "must be an object");
                return false;
            }
            if (!each(here, InternName(name), entry)) return false;
        }
        return true;
    }

    bool Keys(const Json& j, const std::string& at, std::vector<NameId>& out) {
        return Names(j, at, out, [&](const std::string& s, const std::string& where) -> std::optional<NameId> {
            // Checked before interning: InternName is given only names that VirtualInput knows as
            // keys.
            if (VirtualInput::IsKeyName(s)) return InternName(s);
            Fail(where, "unknown key \"" + s + "\" (names in docs/input.md; case matters)");
            return std::nullopt;
        });
    }

    template <class E, std::size_t N>
    bool Enums(const Json& j, const std::string& at, const std::array<std::string_view, N>& names, const char* what,
               std::vector<E>& out) {
        return Names(j, at, out, [&](const std::string& s, const std::string& where) -> std::optional<E> {
            if (auto e = Lookup<E>(names, s)) return e;
            Fail(where, "unknown " + std::string(what) + " \"" + s + "\" (" + List(names) + ")");
            return std::nullopt;
        });
    }

    template <class T, class Fn>
    bool Names(const Json& j, const std::string& at, std::vector<T>& out, Fn&& lookup) {
        if (!j.is_array()) {
            Fail(at, "must be a list of names");
            return false;
        }
        // The lookup reports its own failure with the indexed path, so nothing is added here. An
        // empty list is valid, and repeated names are kept as written. Names before a bad one are
        // already in `out`, which does no harm because the whole parse is then dropped.
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string where = at + "[" + std::to_string(i) + "]";
            if (!j[i].is_string()) {
                Fail(where, "must be a name, not " + Quoted(j[i]));
                return false;
            }
            std::optional<T> v = lookup(j[i].get<std::string>(), where);
            if (!v) return false;
            out.push_back(*v);
        }
        return true;
    }

    template <class E, std::size_t N>
    bool Single(const Json& j, const std::string& at, const std::array<std::string_view, N>& names, const char* what,
                std::optional<E>& out) {
        // A value that is not a string falls through to the same message as an unknown name:
        // "mouseAxis": 3 gives unknown mouse axis 3 (X, Y).
        if (j.is_string())
            if (auto e = Lookup<E>(names, j.get<std::string>())) {
                out = e;
                return true;
            }
        Fail(at, "unknown " + std::string(what) + " " + Quoted(j) + " (" + List(names) + ")");
        return false;
    }

    // Each member is optional, so an entry {} gives an axis with a name and no inputs. The binding
    // joins the list only after all its members have been read.
    bool Axis(const std::string& at, NameId name, const Json& j, std::vector<AxisBinding>& out) {
        AxisBinding a;
        a.name = name;
        for (const auto& [key, value] : j.items()) {
            const std::string here = at + "." + key;
            bool ok = true;
            if (key == "negativeKeys") ok = Keys(value, here, a.negativeKeys);
            else if (key == "positiveKeys") ok = Keys(value, here, a.positiveKeys);
            else if (key == "gamepadAxis") ok = Single(value, here, kGamepadAxes, "gamepad axis", a.gamepadAxis);
            else if (key == "mouseAxis") ok = Single(value, here, kMouseAxes, "mouse axis", a.mouseAxis);
            else ok = Bad(here, "unknown member (negativeKeys, positiveKeys, gamepadAxis, mouseAxis)");
            if (!ok) return false;
        }
        out.push_back(std::move(a));
        return true;
    }

    // Works like Axis, but each device takes a list, so one virtual button can have several inputs
    // on the same device.
    bool Button(const std::string& at, NameId name, const Json& j, std::vector<ButtonBinding>& out) {
        ButtonBinding b;
        b.name = name;
        for (const auto& [key, value] : j.items()) {
            const std::string here = at + "." + key;
            bool ok = true;
            if (key == "keys") ok = Keys(value, here, b.keys);
            else if (key == "gamepadButtons") ok = Enums(value, here, kGamepadButtons, "gamepad button", b.gamepadButtons);
            else if (key == "mouseButtons") ok = Enums(value, here, kMouseButtons, "mouse button", b.mouseButtons);
            else ok = Bad(here, "unknown member (keys, gamepadButtons, mouseButtons)");
            if (!ok) return false;
        }
        out.push_back(std::move(b));
        return true;
    }

    // The caller's string, not owned; null when the caller wants no message, which Fail checks.
    std::string* error_;
};

// Interns without the IsKeyName check that Parser::Keys makes, so the names in Defaults must be
// spelled as VirtualInput knows them.
std::vector<NameId> KeyIds(std::initializer_list<std::string_view> names) {
    std::vector<NameId> out;
    for (std::string_view n : names) out.push_back(InternName(n));
    return out;
}

} // namespace

// at() throws std::out_of_range for Count or anything beyond it. The view points to a string
// literal and stays valid for the whole run.
std::string_view NameOf(GamepadAxis axis) { return kGamepadAxes.at(std::size_t(axis)); }
std::string_view NameOf(GamepadButton button) { return kGamepadButtons.at(std::size_t(button)); }
std::string_view NameOf(MouseAxis axis) { return kMouseAxes.at(std::size_t(axis)); }
std::string_view NameOf(MouseButton button) { return kMouseButtons.at(std::size_t(button)); }

// Sets only the two lists; dead zone and sensitivity keep the struct's initial values.
InputBindings InputBindings::Defaults() {
    InputBindings b;
    // The negative keys come before the positive ones: "A" pulls Horizontal towards -1 and "D"
    // towards +1.
    b.axes = {
        {InternName("Horizontal"), KeyIds({"A", "Left"}), KeyIds({"D", "Right"}), GamepadAxis::LeftX, std::nullopt},
        {InternName("Vertical"), KeyIds({"S", "Down"}), KeyIds({"W", "Up"}), GamepadAxis::LeftY, std::nullopt},
        {InternName("Mouse X"), {}, {}, GamepadAxis::RightX, MouseAxis::X},
        {InternName("Mouse Y"), {}, {}, GamepadAxis::RightY, MouseAxis::Y},
        // The car's pedals on the triggers; on the keyboard they are W and S through "Vertical".
        {InternName("Accelerate"), {}, {}, GamepadAxis::RightTrigger, std::nullopt},
        {InternName("Brake"), {}, {}, GamepadAxis::LeftTrigger, std::nullopt},
    };
    // An input may feed several names: Space is both Jump and Handbrake, and the left trigger is
    // the Brake axis as well as the AimHold button.
    b.buttons = {
        {InternName("Jump"), KeyIds({"Space"}), {GamepadButton::A}, {}},
        // The mouse's left button is left to the on-screen attack button.
        {InternName("FireBullets"), {}, {GamepadButton::RightTrigger}, {}},
        {InternName("Handbrake"), KeyIds({"Space"}), {GamepadButton::B}, {}},
        // The robot's gun stance: the right mouse button toggles it, the left trigger holds it,
        // and the left mouse button fires while the stance has the pointer locked.
        {InternName("AimToggle"), {}, {}, {MouseButton::Right}},
        {InternName("AimHold"), {}, {GamepadButton::LeftTrigger}, {}},
        {InternName("GunFire"), {}, {}, {MouseButton::Left}},
    };
    return b;
}

std::optional<InputBindings> InputBindings::Parse(std::string_view text, std::string* error) {
    // Refuses oversized text before any parsing; exactly 65536 bytes still passes.
    if (text.size() > kMaxFileBytes) {
        if (error) *error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    return Parser(error).Run(text);
}

// Gives usable bindings whatever happens to the file. `why` is filled by the step that failed,
// reading or parsing, so both end in the same log line. A faulty file is replaced as a whole, not
// entry by entry.
InputBindings InputBindings::Load(const std::filesystem::path& file, std::string_view shownName) {
    std::string why;
    std::optional<std::string> text = ReadFileLimited(file, kMaxFileBytes, &why);
    std::optional<InputBindings> b;
    if (text) b = Parse(*text, &why);
    if (b) return *b;
    Log::Error(std::string(shownName) + ": " + why + "; using the built-in bindings");
    return Defaults();
}

InputBindings InputBindings::LoadAsset() {
    return Load(Resources::Root() / "input" / "bindings.json", "input/bindings.json");
}

} // namespace engine
