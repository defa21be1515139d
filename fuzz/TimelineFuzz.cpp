// The --input timeline on arbitrary bytes: a refusal says why, and an accepted one holds only
// steps the runner can play as read.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Timeline.h"

// Parses the text as a timeline and traps if a refusal has no reason or a step breaks a rule. Some
// rules hold for every step, such as its number, frames and target, while the rest apply only to
// the action that uses those fields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto timeline = app::ParseTimeline(text, &error);
    if (!timeline) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (std::size_t i = 0; i < timeline->steps.size(); ++i) {
        const app::TimelineStep& s = timeline->steps[i];
        // A step's index must equal its position. It lasts at least one frame unless it carries
        // the kUntilReplaced marker.
        if (s.index != i || s.frame < 0 || (s.frames < 1 && s.frames != app::kUntilReplaced) || s.target.empty())
            __builtin_trap();
        if (app::ActionName(s.action) == "?") __builtin_trap();
        // Negating the range test makes NaN trap as well.
        if (s.action == app::StepAction::Axis && !(s.value >= -1.0f && s.value <= 1.0f)) __builtin_trap();
        // Type "A" with operation "B" must have the target "A.B".
        if (s.action == app::StepAction::Call && (s.type.empty() || s.operation.empty() ||
                                                  s.type + "." + s.operation != s.target))
            __builtin_trap();
        if (s.action == app::StepAction::Time && !(s.value > 0.0f && s.value <= 0.1f)) __builtin_trap();
        if (s.action == app::StepAction::Screen && (s.width < 1 || s.height < 1 || s.width > 16384 || s.height > 16384))
            __builtin_trap();
        if (s.action == app::StepAction::Pointer && !(std::abs(s.x) <= 1e6f && std::abs(s.y) <= 1e6f)) __builtin_trap();
    }
    return 0;
}
