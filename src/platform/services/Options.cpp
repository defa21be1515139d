/*
 * Turns the player's settings into JSON and back, and holds the one live copy the program reads. A
 * single table, `kFields`, drives parsing, writing and the default shown in warnings, so a setting
 * handled by an existing kind needs only a row there and its member. On first use, or after the
 * data folder changes, the file is read over a fresh set of defaults, and each value that passes
 * its check replaces one. `Set` then updates that copy, tells the listeners and writes the file,
 * in that order. The shared store has no lock, so calls into `Options` must not overlap across
 * threads.
 */
#include "platform/services/Options.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace engine {

namespace {

// The kind decides which member pointer may be used: `number` for Percent and FrameCap, `flag` for
// Flag, neither for Distance, which goes straight to `cameraDistance`. The unused pointers are
// null, so code must switch on `kind` before dereferencing one.
constexpr OptionField Percent(const char* s, const char* n, int PlayerOptions::*m, int lo, int hi) {
    return {s, n, OptionKind::Percent, lo, hi, m, nullptr};
}
constexpr OptionField Flag(const char* s, const char* n, bool PlayerOptions::*m) {
    return {s, n, OptionKind::Flag, 0, 0, nullptr, m};
}

// The file's layout: one object per section, in the settings screen's order.
const std::array kFields = {
    Percent("sound", "music", &PlayerOptions::musicVolume, 0, 100),
    Percent("sound", "effects", &PlayerOptions::effectsVolume, 0, 100),
    Flag("sound", "muteOnFocusLoss", &PlayerOptions::muteOnFocusLoss),
    Percent("camera", "mouseSensitivity", &PlayerOptions::mouseSensitivity, 25, 300),
    Percent("camera", "touchSensitivity", &PlayerOptions::touchSensitivity, 25, 300),
    Percent("camera", "stickSensitivity", &PlayerOptions::stickSensitivity, 25, 300),
    Flag("camera", "invertY", &PlayerOptions::invertY),
    OptionField{"camera", "distance", OptionKind::Distance},
    Percent("controls", "size", &PlayerOptions::controlsSize, kControlsSizeMin, kControlsSizeMax),
    Percent("controls", "opacity", &PlayerOptions::controlsOpacity, kControlsOpacityMin, kControlsOpacityMax),
    Flag("display", "fullscreen", &PlayerOptions::fullscreen),
    Flag("display", "vsync", &PlayerOptions::vsync),
    OptionField{"display", "frameRateCap", OptionKind::FrameCap, 0, 0, &PlayerOptions::frameRateCap},
    Percent("display", "renderScale", &PlayerOptions::renderScale, 50, 100),
    Flag("display", "shadows", &PlayerOptions::shadows),
    Flag("display", "showFps", &PlayerOptions::showFps),
    Flag("display", "pauseOnFocusLoss", &PlayerOptions::pauseOnFocusLoss),
    Flag("accessibility", "longerInstructions", &PlayerOptions::longerInstructions),
    Flag("accessibility", "colourBlindPalette", &PlayerOptions::colourBlindPalette),
    Flag("accessibility", "reducedShake", &PlayerOptions::reducedShake),
    Flag("accessibility", "noFlash", &PlayerOptions::noFlash),
};

constexpr std::array kFrameCaps = {0, 30, 60, 120};
constexpr const char* kBindingsMember = "bindings"; // the player's keys, PlayerBindings

} // namespace

std::span<const OptionField> OptionFields() { return kFields; }
std::span<const int> FrameRateCaps() { return kFrameCaps; }

// The result points into the static table, so it stays valid and must not be freed.
const OptionField* FindOptionField(std::string_view name) {
    for (const OptionField& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

namespace {

// Checked before the members are looked at, so an unknown section gives one warning instead of one
// for each member in it.
bool KnownSection(std::string_view name) {
    return std::any_of(kFields.begin(), kFields.end(), [&](const OptionField& f) { return name == f.section; });
}

const OptionField* FindField(std::string_view section, std::string_view name) {
    for (const OptionField& f : kFields)
        if (section == f.section && name == f.name) return &f;
    return nullptr;
}

// A value as the warning quotes it, cut short so a huge one does not flood the log.
std::string Quoted(const Json& value) {
    std::string text = value.dump();
    // The limit is in bytes: 40 pass whole, while 41 become the first 37 plus three dots, again
    // 40.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

std::string DefaultText(const OptionField& f) {
    const PlayerOptions defaults;
    switch (f.kind) {
    case OptionKind::Flag: return defaults.*f.flag ? "true" : "false";
    case OptionKind::Distance: return std::string("\"") + CameraDistanceName(defaults.cameraDistance) + "\"";
    // Percent and FrameCap both land here, as both keep their value behind `number`.
    default: return std::to_string(defaults.*f.number);
    }
}

// Takes one value into `out`; false (with what was expected) when it cannot be used.
bool Take(const OptionField& f, const Json& value, PlayerOptions& out, std::string& expected) {
    // `expected` is filled before each check so the caller has it on failure, and `out` is written
    // only once the value has passed.
    switch (f.kind) {
    case OptionKind::Flag:
        expected = "true or false";
        if (!value.is_boolean()) return false;
        out.*f.flag = value.get<bool>();
        return true;
    case OptionKind::Percent:
        // Both ends are allowed: for 0..100, 0 and 100 pass while -1 and 101 fail. A number
        // written as 80.0 is a float in JSON and is refused too.
        expected = "a whole number " + std::to_string(f.lo) + ".." + std::to_string(f.hi);
        // Positive numbers come as unsigned: a huge one must not wrap into range.
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(f.hi)) ||
            value.get<std::int64_t>() < f.lo || value.get<std::int64_t>() > f.hi)
            return false;
        out.*f.number = static_cast<int>(value.get<std::int64_t>());
        return true;
    case OptionKind::FrameCap:
        expected = "30, 60, 120 or 0 (unlimited)";
        // The bound of 1000 only keeps the signed conversion below from overflowing; the list
        // decides. 45 gets past this line, matches no cap and is refused.
        if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > 1000)) return false;
        for (int cap : kFrameCaps)
            if (value.get<std::int64_t>() == cap) {
                out.*f.number = cap;
                return true;
            }
        return false;
    case OptionKind::Distance:
        expected = "\"near\", \"normal\" or \"far\"";
        if (!value.is_string()) return false;
        for (CameraDistance d : {CameraDistance::Near, CameraDistance::Normal, CameraDistance::Far})
            if (value.get_ref<const std::string&>() == CameraDistanceName(d)) {
                out.cameraDistance = d;
                return true;
            }
        return false;
    }
    return false;
}

} // namespace

// These words are the file format as well as the warning text: `Take` compares against them
// exactly, so changing one makes existing files fall back to the default distance.
const char* CameraDistanceName(CameraDistance distance) {
    switch (distance) {
    case CameraDistance::Near: return "near";
    case CameraDistance::Far: return "far";
    default: return "normal";
    }
}

PlayerOptions ParseOptions(std::string_view text, std::vector<std::string>* warnings) {
    PlayerOptions out;
    auto warn = [&](std::string line) {
        if (warnings) warnings->push_back(std::move(line));
    };
    std::string error;
    const std::optional<Json> doc = ParseJson(text, &error);
    if (!doc) {
        warn("invalid JSON (" + error + "); using the defaults");
        return out;
    }
    if (!doc->is_object()) {
        warn("not a JSON object; using the defaults");
        return out;
    }
    for (const auto& [section, members] : doc->items()) {
        // Has to come before the section check, because no row of `kFields` names this section and
        // it would be dropped as unknown.
        if (section == kBindingsMember) {
            out.bindings = ParsePlayerBindings(members, section, warnings);
            continue;
        }
        if (!KnownSection(section)) {
            warn(section + ": unknown setting; ignored");
            continue;
        }
        if (!members.is_object()) {
            warn(section + ": expected an object; using its defaults");
            continue;
        }
        for (const auto& [name, value] : members.items()) {
            const OptionField* field = FindField(section, name);
            if (!field) {
                warn(section + "." + name + ": unknown setting; ignored");
                continue;
            }
            std::string expected;
            // A refused value leaves the default in place, since `out` began with defaults and the
            // parser keeps one value per key. {"sound":{"music":150}} warns "sound.music: expected
            // a whole number 0..100, got 150; using the default 100".
            if (!Take(*field, value, out, expected))
                warn(section + "." + name + ": expected " + expected + ", got " + Quoted(value) + "; using the default " +
                     DefaultText(*field));
        }
    }
    return out;
}

std::string OptionsToJson(const PlayerOptions& options) {
    Json doc = Json::object();
    for (const OptionField& f : kFields) {
        // The first field of a section creates it, so table order becomes file order. The
        // reference is fetched anew for each field because adding a section can move the earlier
        // ones.
        Json& section = doc[f.section];
        switch (f.kind) {
        case OptionKind::Flag: section[f.name] = options.*f.flag; break;
        case OptionKind::Distance: section[f.name] = CameraDistanceName(options.cameraDistance); break;
        default: section[f.name] = options.*f.number; break;
        }
    }
    // Left out when empty; on reading, a missing member leaves the bindings at their default.
    if (!options.bindings.Empty()) doc[kBindingsMember] = PlayerBindingsToJson(options.bindings);
    return DumpJson(doc);
}

namespace Options {
namespace {

struct Store {
    PlayerOptions values;
    std::filesystem::path loadedFrom; // empty until loaded
    std::filesystem::path loadedDir;  // the data folder then: compared each call without building a path
    std::vector<std::pair<int, Listener>> listeners;
    // Counts up and is never reused, so an old id cannot remove a newer listener.
    int nextId = 1;
};

Store& GetStore() {
    static Store store;
    return store;
}

std::filesystem::path OptionsPath() { return DataDir::Get() / kFileName; }

void Load(Store& store) {
    // Path and folder are recorded before anything can fail, so a missing or bad file still counts
    // as loaded and is not read and warned about again on every `Get`.
    store.loadedFrom = OptionsPath();
    store.loadedDir = DataDir::Get();
    store.values = PlayerOptions{};
    const std::string name = store.loadedFrom.string();
    std::error_code ec;
    // The link itself is tested, not its target: a dangling link goes on to the read and gets a
    // warning instead of passing for a first run.
    if (!std::filesystem::exists(std::filesystem::symlink_status(store.loadedFrom, ec))) return; // first run
    std::string error;
    const std::optional<std::string> text = ReadFileLimited(store.loadedFrom, kMaxFileBytes, &error);
    if (!text) {
        Log::Warning("options: " + name + ": " + error + "; using the defaults");
        return;
    }
    std::vector<std::string> warnings;
    store.values = ParseOptions(*text, &warnings);
    for (const std::string& w : warnings) Log::Warning("options: " + name + ": " + w);
}

Store& Loaded() {
    Store& store = GetStore();
    if (store.loadedFrom.empty() || store.loadedDir != DataDir::Get()) Load(store);
    return store;
}

void Notify(const Store& store) {
    // A copy: a listener may add or remove listeners.
    const std::vector<std::pair<int, Listener>> listeners = store.listeners;
    // A listener removed during the round is still called in it, and one that changes the options
    // makes the later ones see the newer values.
    for (const auto& [id, listener] : listeners) listener(store.values);
}

} // namespace

// The reference is to the live copy and changes with the next `Set` or reload; copy it before
// editing.
const PlayerOptions& Get() { return Loaded().values; }

bool Set(const PlayerOptions& options) {
    Store& store = Loaded();
    // Compared before the assignment, which would make both sides equal. Only the notice depends
    // on it: unchanged options are still written, so a repeated call can retry a failed save.
    const bool changed = !(store.values == options);
    store.values = options;
    if (changed) Notify(store);
    if (!DataDir::Writable()) return true; // another game owns the folder; said when it was opened
    std::string error;
    // Writes `store.values`, not `options`: a listener may have called `Set` meanwhile, and the
    // older argument would overwrite its newer file.
    if (!WriteFileAtomic(store.loadedFrom, OptionsToJson(store.values), &error)) {
        Log::Error("options: cannot write " + store.loadedFrom.string() + ": " + error);
        return false;
    }
    return true;
}

bool ResetToDefaults() { return Set(PlayerOptions{}); }

void Reload() {
    // Uses `GetStore`, because `Loaded` could read the file once just before `Load` reads it
    // again.
    Store& store = GetStore();
    Load(store);
    Notify(store);
}

int AddListener(Listener listener) {
    // Loading comes first so the immediate call below passes the stored options, not bare
    // defaults. That call runs before the caller has the id.
    Store& store = Loaded();
    const int id = store.nextId++;
    store.listeners.emplace_back(id, std::move(listener));
    store.listeners.back().second(store.values);
    return id;
}

void RemoveListener(int id) {
    auto& listeners = GetStore().listeners;
    // An unknown id removes nothing, and no file is read for this.
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

} // namespace Options
} // namespace engine
