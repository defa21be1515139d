#pragma once
#include <cstdint>
// An animation clip (assets/**/<name>.clip.json, see docs/animation.md): keyframed local poses of
// child transforms, a root-motion track and timed events. Immutable once loaded, shared by every
// controller and animator that uses it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Arg.h"
#include "platform/scene/Message.h"
#include "platform/services/Json.h"

namespace engine {

template <class T>
struct AnimKey {
    float time; // seconds
    T value;
};

// The keyframes of one child transform, by path below the animator's object ("Body/ArmL").
struct AnimCurve {
    std::string path;
    std::vector<AnimKey<Vec3>> position; // linear
    std::vector<AnimKey<Quat>> rotation; // spherical; each key on the same side as the one before
    std::vector<AnimKey<Vec3>> scale;    // linear
    // Per rotation segment (key i to i+1): its angle, cot and 1/sin, so a sample costs one
    // sincos; 1/sin is 0 where the keys are too close for the division.
    std::vector<Vec3> arcs;
};

// The root's pose over the clip, in the frame the clip starts in: position and accumulated yaw
// (degrees, not wrapped, so a clip may turn more than half a turn).
struct RootKey {
    float time;
    Vec3 position;
    float yaw;
};

// A root movement: `position` in the frame it starts from, then a turn of `yaw` degrees.
struct RootDelta {
    Vec3 position{0, 0, 0};
    float yaw = 0;
};
// `a` followed by `b` (b is expressed in the frame `a` ends in).
RootDelta Compose(const RootDelta& a, const RootDelta& b);

struct AnimEvent {
    float time = 0; // seconds
    NameId message = 0;
    StoredArg arg;
};

class AnimationClip {
public:
    std::string file; // the asset path it was loaded from
    std::string name;
    NameId nameId = 0;
    float length = 1; // seconds, > 0
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<RootKey> root; // empty: no root motion
    std::vector<AnimEvent> events; // by time

    static Vec3 Sample(const std::vector<AnimKey<Vec3>>& keys, float time);
    static Quat SampleRotation(const AnimCurve& curve, float time);
    // The same, starting from the key found last time (`cursor`, updated): a clip played frame
    // after frame finds its key in one or two comparisons instead of a search.
    static Vec3 Sample(const std::vector<AnimKey<Vec3>>& keys, float time, std::uint32_t& cursor);
    static Quat SampleRotation(const AnimCurve& curve, float time, std::uint32_t& cursor);
    RootDelta RootPose(float time) const; // the track at `time`, relative to the clip's start frame
    // Root movement from `from` to `to` seconds within one pass (from <= to).
    RootDelta RootMotion(float from, float to) const;
};

// The clip in `document`; null with "place: reason" in *error. `file` names it in messages.
std::shared_ptr<const AnimationClip> ParseClip(const Json& document, std::string file, std::string* error);

} // namespace engine
