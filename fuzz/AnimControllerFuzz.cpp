// Animator controllers and override sets on arbitrary bytes, told apart and read the way the
// asset cache reads a file. Clips and base controllers they name load from the shipped assets.
// An accepted controller only points at states, clips and parameters it has.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/TypeRegistration.h"
#include "platform/anim/AnimatorController.h"
#include "platform/services/Json.h"

namespace {

using engine::AnimatorController;

// Parses the input as a controller or an override set, then walks the result to prove that its
// indexes land inside the arrays they refer to. Valid does the walk from layers to states, motions
// and clips, with the two smaller checks handling transitions and parameters. A refusal without a
// reason traps, and so does an accepted controller that fails the walk.
bool ValidTransition(const engine::AnimTransition& t, const engine::AnimLayer& layer, const AnimatorController& c) {
    // The target is an index into this layer's own states, not the controller-wide state number.
    // The sign is tested before the cast, which would turn -1 into a huge value.
    if (t.to < 0 || static_cast<std::size_t>(t.to) >= layer.states.size() || t.duration < 0) return false;
    for (const engine::AnimCondition& k : t.conditions)
        if (k.parameter < 0 || static_cast<std::size_t>(k.parameter) >= c.parameters.size()) return false;
    return true;
}

// A negative index means no parameter is set, which passes unless one is required. Any other index
// must be in range and name a Float parameter.
bool ValidParameter(int p, const AnimatorController& c, bool required) {
    if (p < 0) return !required;
    return static_cast<std::size_t>(p) < c.parameters.size() &&
           c.parameters[static_cast<std::size_t>(p)].type == engine::AnimParamType::Float;
}

bool Valid(const AnimatorController& c) {
    if (c.layers.empty() || c.curvePaths.size() != c.clips.size()) return false;
    // State numbers run on across layers: layers of 3 and 2 states hold 0 to 2 and 3 to 4, and
    // stateCount must then be 5.
    int states = 0;
    for (const engine::AnimLayer& layer : c.layers) {
        if (layer.states.empty() || layer.defaultState < 0 ||
            static_cast<std::size_t>(layer.defaultState) >= layer.states.size())
            return false;
        for (const auto& t : layer.anyState)
            if (!ValidTransition(t, layer, c)) return false;
        for (const engine::AnimState& s : layer.states) {
            if (s.index != states++ || !ValidParameter(s.speedParameter, c, false)) return false;
            for (const auto& t : s.transitions)
                if (!ValidTransition(t, layer, c)) return false;
            const engine::AnimMotion& m = s.motion;
            using Kind = engine::AnimMotion::Kind;
            if (m.kind == Kind::Clip && (m.clip < 0 || static_cast<std::size_t>(m.clip) >= c.clips.size())) return false;
            if (m.kind == Kind::Blend1D || m.kind == Kind::Blend2D) {
                // Both blend kinds need an X parameter, but Y is required only for Blend2D. A
                // Blend1D may leave Y negative, yet a Y that is set must still be valid.
                if (m.children.empty() || !ValidParameter(m.parameterX, c, true) ||
                    !ValidParameter(m.parameterY, c, m.kind == Kind::Blend2D))
                    return false;
                for (const engine::AnimBlendChild& child : m.children)
                    if (child.clip < 0 || static_cast<std::size_t>(child.clip) >= c.clips.size()) return false;
            }
        }
    }
    if (states != c.stateCount) return false;
    // curvePaths runs parallel to clips, and its inner list holds one index into paths for each
    // curve of that clip. The null test comes first because the size comparison dereferences the
    // clip.
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
        if (!c.clips[i] || c.curvePaths[i].size() != c.clips[i]->curves.size()) return false;
        for (const int p : c.curvePaths[i])
            if (p < 0 || static_cast<std::size_t>(p) >= c.paths.size()) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initializer runs once, so the types are registered on the first input and not again
    // for later ones.
    static const bool ready = (app::RegisterAllTypes(), true); // behaviours by name
    (void)ready;
    if (size > engine::AnimAssets::kMaxControllerBytes) return 0; // the cache refuses larger files unread
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto json = engine::ParseJson(text, &why);
    if (!json) return why.empty() ? (__builtin_trap(), 0) : 0;
    // A top-level "controller" key marks an override set. The object test comes first because the
    // JSON may be an array or a plain value.
    const bool isOverride = json->is_object() && json->contains("controller");
    const auto controller = isOverride ? engine::ParseOverride(*json, "anim/fuzz.override.json", &why)
                                       : engine::ParseController(*json, "anim/fuzz.controller.json", &why);
    if (!controller) return why.empty() ? (__builtin_trap(), 0) : 0;
    if (controller->isOverride != isOverride || !Valid(*controller)) __builtin_trap();
    return 0;
}
