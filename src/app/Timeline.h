#pragma once
// The input timeline of a scripted run: {"steps": [...]}, read and checked in full before the
// game starts. docs/interfaces.md describes the format.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Arg.h"

namespace app {

// Recordings of long sessions hold a step for most frames.
inline constexpr std::size_t kMaxTimelineBytes = 64u << 20;

enum class StepAction { Click, Call, Hold, Axis, Key, Pointer, Time, Screen, End };

// Frames for an input that stays until a later step on the same name (`"frames": 0`).
inline constexpr long long kUntilReplaced = -1;

struct TimelineStep {
    std::size_t index = 0; // position in "steps", for messages
    long long frame = 0;
    std::string scene; // empty: frame counts from the start of the run
    StepAction action = StepAction::Click;
    std::string target;    // object path, "Type.Operation", or button / axis / key name
    std::string type;      // call: the component type
    std::string operation; // call: the registered method
    engine::StoredArg arg; // call: kind None when absent
    float value = 0;       // axis; time: the frame's step in seconds
    long long frames = 1;  // hold, axis, key: how many frames the input stays set, or kUntilReplaced
    bool release = false;  // hold, key: let go now instead
    bool touch = false;    // pointer: a finger (touchId) instead of the mouse
    long long touchId = 0;
    float x = 0, y = 0;    // pointer: window pixels
    bool down = false;     // pointer
    int width = 0, height = 0; // screen
};

struct Timeline {
    std::vector<TimelineStep> steps;
    std::optional<unsigned> seed; // what the run was recorded with, if it says
    std::string scene;            // the start scene it was recorded with; empty: not said
};

// Null with a reason naming the step ("steps[2]: ...") on any fault.
std::optional<Timeline> ParseTimeline(std::string_view text, std::string* error);
std::optional<Timeline> LoadTimeline(const std::filesystem::path& file, std::string* error);

std::string_view ActionName(StepAction action);

} // namespace app
