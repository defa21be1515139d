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

inline constexpr std::size_t kMaxTimelineBytes = 1 << 20;

enum class StepAction { Click, Call, Hold, Axis, Key };

struct TimelineStep {
    std::size_t index = 0; // position in "steps", for messages
    long long frame = 0;
    std::string scene; // empty: frame counts from the start of the run
    StepAction action = StepAction::Click;
    std::string target;    // object path, "Type.Operation", or button / axis / key name
    std::string type;      // call: the component type
    std::string operation; // call: the registered method
    engine::StoredArg arg; // call: kind None when absent
    float value = 0;       // axis
    long long frames = 1;  // hold, axis, key: how many frames the input stays set
};

struct Timeline {
    std::vector<TimelineStep> steps;
};

// Null with a reason naming the step ("steps[2]: ...") on any fault.
std::optional<Timeline> ParseTimeline(std::string_view text, std::string* error);
std::optional<Timeline> LoadTimeline(const std::filesystem::path& file, std::string* error);

std::string_view ActionName(StepAction action);

} // namespace app
