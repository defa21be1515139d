/*
 * Reads timeline JSON into steps that ScenarioRunner can run without checking their form again.
 * LoadTimeline reads the file and hands its text to ParseTimeline, which checks the outer object
 * and then calls ParseStep for each entry. Parsing is strict: an unknown member, a wrong type or a
 * number out of range rejects the whole timeline, and the first problem found is the one reported.
 * The kActions table ties each action to its JSON member and is also where ActionName gets its
 * text.
 */
#include "app/Timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/input/VirtualInput.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"

namespace app {
namespace {

using engine::Json;

// Held to the range of an int, so that adding a start frame and a length in long long cannot
// overflow.
constexpr long long kMaxFrame = std::numeric_limits<int>::max();

// The key is both the member that selects the action and the name shown in logs. Unused places in
// extra are empty strings, which the member check in ParseStep has to leave out.
struct ActionSpec {
    StepAction action;
    std::string_view key;
    std::array<std::string_view, 4> extra; // members this action may carry besides frame/scene
};

// A new action needs a row here, or ParseStep will not recognise it. Listing a member in extra
// only permits it; its type and range are checked in ParseStep.
constexpr std::array<ActionSpec, 9> kActions = {{
    {StepAction::Click, "click", {}},
    {StepAction::Call, "call", {"arg"}},
    {StepAction::Hold, "hold", {"frames", "release"}},
    {StepAction::Axis, "axis", {"value", "frames"}},
    {StepAction::Key, "key", {"frames", "release"}},
    {StepAction::Pointer, "pointer", {"x", "y", "down", "id"}},
    {StepAction::Time, "time", {}},
    {StepAction::Screen, "screen", {}},
    {StepAction::End, "end", {}},
}};

// A window coordinate: generous, but finite.
constexpr double kMaxCoordinate = 1e6;
constexpr int kMaxScreenSide = 16384;

// Returns false in every case, so a parser can report and leave in one statement. A null error
// drops the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A JSON integer in [min, max]; 3.0 is not an integer.
std::optional<long long> Integer(const Json& j, long long min, long long max) {
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        // The first test compares as unsigned, so a value beyond long long is refused before it is
        // cast. It needs max to be 0 or more, which holds for the callers here; min may be
        // negative.
        if (v > static_cast<std::uint64_t>(max) || static_cast<long long>(v) < min) return std::nullopt;
        return static_cast<long long>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < min || v > max) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

bool NonEmptyString(const Json& j) { return j.is_string() && !j.get_ref<const std::string&>().empty(); }

// Finds the one action, refuses members that do not belong to it, then reads the common members
// and last those of the action. On failure the step may be half filled, and the caller throws it
// away. step.index must be set beforehand, as the messages quote it.
bool ParseStep(const Json& j, TimelineStep& step, std::string* error) {
    const std::string at = "steps[" + std::to_string(step.index) + "]: ";
    if (!j.is_object()) return Fail(error, at + "each step is an object");

    const ActionSpec* spec = nullptr;
    // The loop does not stop at the first match, so that a step with both "click" and "hold" is
    // refused instead of running one of them.
    for (const ActionSpec& a : kActions) {
        if (!j.contains(a.key)) continue;
        if (spec) return Fail(error, at + "has both \"" + std::string(spec->key) + "\" and \"" + std::string(a.key) +
                                         "\"; a step has exactly one action");
        spec = &a;
    }
    if (!spec) return Fail(error, at + "has no action (click, call, hold, axis, key, pointer, time, screen or end)");
    step.action = spec->action;

    for (const auto& [key, value] : j.items()) {
        if (key == "frame" || key == "scene" || key == "comment" || key == spec->key) continue;
        // A misspelled "frmes" ends up as an error here instead of being ignored. The test for an
        // empty key keeps a member named "" from matching an unused place in extra.
        if (!key.empty() && std::find(spec->extra.begin(), spec->extra.end(), key) != spec->extra.end()) continue;
        return Fail(error, at + "unexpected member \"" + key + "\" for a " + std::string(spec->key) + " step");
    }

    auto frame = j.find("frame");
    if (frame == j.end()) return Fail(error, at + "needs \"frame\"");
    auto f = Integer(*frame, 0, kMaxFrame);
    if (!f) return Fail(error, at + "\"frame\" must be a whole number from 0 to " + std::to_string(kMaxFrame));
    step.frame = *f;

    if (auto scene = j.find("scene"); scene != j.end()) {
        if (!NonEmptyString(*scene)) return Fail(error, at + "\"scene\" must be a scene name");
        step.scene = scene->get<std::string>();
    }
    if (auto comment = j.find("comment"); comment != j.end() && !comment->is_string())
        return Fail(error, at + "\"comment\" must be text");

    const Json& target = j.at(spec->key);
    // Time, screen and end carry something other than a string, so they are finished here. Their
    // target text serves the runner's log line, such as "1280x720" for [1280, 720].
    switch (step.action) {
    case StepAction::Time: {
        // A frame's step as the windowed game takes it: at most 0.1 s.
        if (!target.is_number() || !(target.get<double>() > 0.0) || target.get<double>() > 0.1)
            return Fail(error, at + "\"time\" must be a number of seconds above 0 and at most 0.1");
        step.value = target.get<float>();
        step.target = "frame time";
        return true;
    }
    case StepAction::Screen: {
        auto side = [](const Json& v) { return Integer(v, 1, kMaxScreenSide); };
        if (!target.is_array() || target.size() != 2 || !side(target[0]) || !side(target[1]))
            return Fail(error, at + "\"screen\" must be [width, height] in pixels, 1 to " + std::to_string(kMaxScreenSide));
        step.width = static_cast<int>(*side(target[0]));
        step.height = static_cast<int>(*side(target[1]));
        step.target = std::to_string(step.width) + "x" + std::to_string(step.height);
        return true;
    }
    case StepAction::End:
        // "end": false is refused, as a step that ends nothing would have no meaning.
        if (!target.is_boolean() || !target.get<bool>()) return Fail(error, at + "\"end\" must be true");
        step.target = "run";
        return true;
    default: break;
    }
    // From here on the action's member is text: a path, an operation, an input name or a kind of
    // pointer.
    if (!NonEmptyString(target)) return Fail(error, at + "\"" + std::string(spec->key) + "\" must be a non-empty string");
    step.target = target.get<std::string>();

    switch (step.action) {
    case StepAction::Click: break;
    case StepAction::Call: {
        const auto dot = step.target.find('.');
        // Exactly one dot with text on both sides: "Door.Open" gives type "Door" and operation
        // "Open", while ".Open", "Door." and "A.B.C" are refused. Whether the type and operation
        // exist is found out only when the step runs.
        if (dot == 0 || dot == std::string::npos || dot + 1 == step.target.size() ||
            step.target.find('.', dot + 1) != std::string::npos)
            return Fail(error, at + "\"call\" must be \"ComponentType.Operation\", got \"" + step.target + "\"");
        step.type = step.target.substr(0, dot);
        step.operation = step.target.substr(dot + 1);
        if (auto arg = j.find("arg"); arg != j.end()) {
            // Whole numbers are told apart from fractions by how they are written: 3 becomes an
            // Int and 3.0 a Float. Both i and f are filled either way, with i cut toward zero, so
            // 2.7 gives 2.
            if (arg->is_number_integer()) {
                auto v = Integer(*arg, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                if (!v) return Fail(error, at + "\"arg\" does not fit a 32-bit integer");
                step.arg.kind = engine::Arg::Kind::Int;
                step.arg.i = static_cast<int>(*v);
                step.arg.f = static_cast<float>(*v);
            } else if (arg->is_number_float()) {
                const double d = arg->get<double>();
                // Beyond the range of a float the cast below would have no defined result, so
                // 1e300 is refused.
                if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                    return Fail(error, at + "\"arg\" is out of range");
                step.arg.kind = engine::Arg::Kind::Float;
                step.arg.f = static_cast<float>(d);
                // Clamped before the cast, because converting a double outside the range of int is
                // undefined. 3e9 ends up as 2147483647.
                step.arg.i = static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0));
            } else if (arg->is_string()) {
                step.arg.kind = engine::Arg::Kind::String;
                step.arg.s = arg->get<std::string>();
            } else {
                return Fail(error, at + "\"arg\" must be an integer, a number or a string");
            }
        }
        break;
    }
    case StepAction::Key:
        // Only keys are checked against known names. Button and axis names pass as any non-empty
        // text.
        if (!engine::VirtualInput::IsKeyName(step.target))
            return Fail(error, at + "\"" + step.target + "\" is not a key name");
        [[fallthrough]];
    case StepAction::Hold:
    case StepAction::Axis:
        // The table permits "release" for hold and key only, so an axis step never has it here.
        // "release": false is the same as leaving it out.
        if (auto release = j.find("release"); release != j.end()) {
            if (!release->is_boolean()) return Fail(error, at + "\"release\" must be true or false");
            step.release = release->get<bool>();
            if (step.release && j.contains("frames")) return Fail(error, at + "a release has no \"frames\"");
        }
        if (auto frames = j.find("frames"); frames != j.end()) {
            auto n = Integer(*frames, 0, kMaxFrame);
            if (!n) return Fail(error, at + "\"frames\" must be a whole number from 0 to " + std::to_string(kMaxFrame));
            // A written 0 stands for "no end", not for zero frames; the runner then books no
            // release.
            step.frames = *n == 0 ? kUntilReplaced : *n;
        }
        if (step.action == StepAction::Axis) {
            // Required, unlike "frames": an axis step without a value is refused.
            auto value = j.find("value");
            if (value == j.end() || !value->is_number() || value->get<double>() < -1.0 || value->get<double>() > 1.0)
                return Fail(error, at + "\"value\" must be a number from -1 to 1");
            step.value = value->get<float>();
        }
        break;
    case StepAction::Pointer: {
        if (step.target != "mouse" && step.target != "touch")
            return Fail(error, at + "\"pointer\" must be \"mouse\" or \"touch\"");
        step.touch = step.target == "touch";
        // Fails on a missing, non-numeric or too large value, and writes to out only on success.
        auto coordinate = [&](const char* key, float& out) {
            auto v = j.find(key);
            if (v == j.end() || !v->is_number() || !(std::fabs(v->get<double>()) <= kMaxCoordinate)) return false;
            out = v->get<float>();
            return true;
        };
        if (!coordinate("x", step.x) || !coordinate("y", step.y))
            return Fail(error, at + "a pointer needs \"x\" and \"y\", numbers of window pixels");
        auto down = j.find("down");
        if (down == j.end() || !down->is_boolean()) return Fail(error, at + "a pointer needs \"down\": true or false");
        step.down = down->get<bool>();
        // The table permits "id" for any pointer step, so telling touch and mouse apart is done
        // here.
        auto id = j.find("id");
        if (step.touch) {
            // A whole number within 64 signed bits will do, negative ones included; it only has to
            // stay the same from the finger's press to its release.
            auto v = id == j.end() ? std::nullopt
                                   : Integer(*id, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
            if (!v) return Fail(error, at + "a touch needs \"id\", a whole number naming the finger");
            step.touchId = *v;
        } else if (id != j.end()) {
            return Fail(error, at + "the mouse has no \"id\"");
        }
        break;
    }
    default: break;
    }
    return true;
}

} // namespace

// The view points at text in the constant table and stays valid for the whole run. An action
// without a row gives "?".
std::string_view ActionName(StepAction action) {
    for (const ActionSpec& a : kActions)
        if (a.action == action) return a.key;
    return "?";
}

// Returns a timeline only when all of it is valid, so a mistake in the last step shows before the
// first one runs.
std::optional<Timeline> ParseTimeline(std::string_view text, std::string* error) {
    // Checked before parsing, so an oversized text does not get built into a JSON tree first.
    if (text.size() > kMaxTimelineBytes) {
        Fail(error, "larger than " + std::to_string(kMaxTimelineBytes) + " bytes");
        return std::nullopt;
    }
    std::string why;
    auto doc = engine::ParseJson(text, &why);
    if (!doc) {
        Fail(error, "not valid JSON: " + why);
        return std::nullopt;
    }
    // "steps" is required but may be an empty array, which gives a timeline that does nothing.
    if (!doc->is_object() || !doc->contains("steps") || !(*doc)["steps"].is_array()) {
        Fail(error, "expected {\"steps\": [...]}");
        return std::nullopt;
    }
    Timeline timeline;
    for (const auto& [key, value] : doc->items()) {
        if (key == "steps" || key == "comment") continue;
        if (key == "seed") {
            // The limit is that of unsigned, so the cast below loses nothing.
            auto seed = Integer(value, 0, std::numeric_limits<unsigned>::max());
            if (!seed) {
                Fail(error, "\"seed\" must be a whole number from 0 to " + std::to_string(std::numeric_limits<unsigned>::max()));
                return std::nullopt;
            }
            timeline.seed = static_cast<unsigned>(*seed);
            continue;
        }
        if (key == "scene") {
            if (!NonEmptyString(value)) {
                Fail(error, "\"scene\" must be a scene name or scene file");
                return std::nullopt;
            }
            timeline.scene = value.get<std::string>();
            continue;
        }
        Fail(error, "unexpected member \"" + key + "\"; a timeline has \"steps\" (and may have \"seed\", \"scene\")");
        return std::nullopt;
    }
    const Json& steps = (*doc)["steps"];
    timeline.steps.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        TimelineStep step;
        // Counts from 0, so the messages and the runner's log name the fourth step as steps[3].
        step.index = i;
        if (!ParseStep(steps[i], step, error)) return std::nullopt;
        timeline.steps.push_back(std::move(step));
    }
    return timeline;
}

std::optional<Timeline> LoadTimeline(const std::filesystem::path& file, std::string* error) {
    std::string why;
    // The limit is applied while reading as well, with the same constant as in ParseTimeline.
    auto text = engine::ReadFileLimited(file, kMaxTimelineBytes, &why);
    if (!text) {
        Fail(error, file.string() + ": " + why);
        return std::nullopt;
    }
    auto timeline = ParseTimeline(*text, error);
    // ParseTimeline knows no file name, so it is put in front here; messages from both stages then
    // begin with the path.
    if (!timeline && error) *error = file.string() + ": " + *error;
    return timeline;
}

} // namespace app
