#pragma once
// A state machine of animation states (assets/**/<name>.controller.json), or an override set
// (<name>.override.json): a base controller with some of its clips replaced by name. Both load to
// the same immutable AnimatorController, shared by every animator that names the file. See
// docs/animation.md for the formats.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/scene/Reflect.h"

namespace engine {

enum class AnimParamType { Float, Int, Bool, Trigger };

struct AnimParam {
    std::string name;
    NameId id = 0;
    AnimParamType type = AnimParamType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int parameter = 0; // index into the controller's parameters
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0; // Greater / Less on floats
    int intThreshold = 0; // every mode on ints
};

struct AnimTransition {
    int to = 0; // state index within the layer
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1; // normalised
    float duration = 0; // seconds of cross-fade
};

struct AnimBlendChild {
    int clip = 0;        // index into the controller's clips
    float threshold = 0; // 1D
    Vec2 position{0, 0}; // 2D
};

// What a state plays: nothing, one clip, or a blend of clips by one or two float parameters.
struct AnimMotion {
    enum class Kind { None, Clip, Blend1D, Blend2D };
    Kind kind = Kind::None;
    int clip = -1;
    int parameterX = -1;
    int parameterY = -1;
    std::vector<AnimBlendChild> children; // 1D: by increasing threshold
};

struct AnimBehaviourSpec {
    const BehaviourType* type = nullptr;
    Json fields; // the designer fields, "type" removed
};

struct AnimState {
    std::string name;
    NameId id = 0;
    int index = 0; // across every layer, for per-animator tables
    float speed = 1;
    int speedParameter = -1; // float parameter multiplying the speed, or -1
    AnimMotion motion;
    std::vector<AnimBehaviourSpec> behaviours;
    std::vector<AnimTransition> transitions; // out of this state, in file order
};

struct AnimLayer {
    std::string name;
    float weight = 1; // the base layer always counts as 1
    int defaultState = 0;
    std::vector<AnimState> states;
    std::vector<AnimTransition> anyState; // checked before the current state's own
};

class AnimatorController {
public:
    std::string file;
    bool isOverride = false; // an override set cannot be the base of another (no cycles)
    std::vector<AnimParam> parameters;
    std::vector<AnimLayer> layers;
    std::vector<std::shared_ptr<const AnimationClip>> clips; // distinct clip slots
    int stateCount = 0;
    int behaviourCount = 0;

    // Every transform path a clip animates, and per clip slot the path index of each curve.
    std::vector<std::string> paths;
    std::vector<std::vector<int>> curvePaths;
    // Per clip slot: no two of its curves animate the same path, so at full weight a sample can
    // be written as the pose (two curves of one path are averaged by the blend).
    std::vector<unsigned char> distinctPaths;

    int Parameter(NameId id) const { return id < paramByName_.size() ? paramByName_[id] : -1; }
    int State(int layer, NameId id) const;
    void Finish(); // parameter table, state indexes and curve paths, after every edit
    // This controller with clips named in `replace` swapped (name id -> clip).
    std::shared_ptr<AnimatorController> WithClips(
        const std::vector<std::pair<NameId, std::shared_ptr<const AnimationClip>>>& replace) const;

private:
    std::vector<int> paramByName_; // by NameId; -1 where none
};

// A controller or override set as named by an Animator field: the path plus the loaded asset.
struct AnimatorControllerRef {
    std::string path;
    std::shared_ptr<const AnimatorController> asset;
    explicit operator bool() const { return static_cast<bool>(asset); }
};

template <>
struct CodecOf<AnimatorControllerRef> {
    static const Codec& Get();
};

namespace AnimAssets {
// Loaded once and cached by path (relative to the assets folder). Null with
// "file: place: reason" in *error; these log nothing themselves.
std::shared_ptr<const AnimationClip> Clip(std::string_view path, std::string* error);
// A controller file or an override set (told apart by its "controller" key).
std::shared_ptr<const AnimatorController> Controller(std::string_view path, std::string* error);
// Same, with one [error] line on failure; for code that builds animators itself.
AnimatorControllerRef LoadController(std::string_view path);
void Clear();

inline constexpr std::size_t kMaxClipBytes = 4u << 20;
inline constexpr std::size_t kMaxControllerBytes = 1u << 20;
} // namespace AnimAssets

// From parsed documents; `file` names them in messages, referenced clips load through AnimAssets.
std::shared_ptr<const AnimatorController> ParseController(const Json& document, std::string file, std::string* error);
std::shared_ptr<const AnimatorController> ParseOverride(const Json& document, std::string file, std::string* error);

} // namespace engine
