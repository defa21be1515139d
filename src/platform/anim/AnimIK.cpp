/*
 * Poses limbs and bones by editing the world rotations of live transforms. Both solvers get their
 * turns from FromToRotation and multiply them in from the left, so a turn acts in world space on
 * top of the current pose. Results therefore depend on the pose held at the call, and a weight of
 * zero leaves it untouched.
 */
#include "platform/anim/AnimIK.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Transform.h"

namespace engine {
namespace {

Vec3 AnyPerpendicular(const Vec3& d) {
    const Vec3 axis = std::fabs(d.y) < 0.9f ? kUp : kRight;
    return glm::normalize(glm::cross(d, axis));
}

} // namespace

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-9f || lt < 1e-9f) return QuatIdentity();
    const Vec3 a = from / lf, b = to / lt;
    const float d = glm::dot(a, b);
    if (d > 1.0f - 1e-7f) return QuatIdentity();
    // Opposite directions make both 1 + d and the cross product vanish, leaving nothing to
    // normalise below.
    if (d < -1.0f + 1e-7f) {
        const Vec3 axis = AnyPerpendicular(a);
        return Quat(0, axis.x, axis.y, axis.z); // half a turn
    }
    const Vec3 c = glm::cross(a, b);
    // The half-angle quaternion without trigonometry: at 90 degrees it is (1, axis), which
    // normalises to cos 45 and sin 45.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

void SolveTwoBoneIK(Transform& upper, Transform& middle, Transform& end, const Vec3& target, float weight,
                    const Vec3& bendHint) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (weight <= 0) return;
    const Vec3 a = upper.position(), b = middle.position(), c = end.position();
    const float l1 = glm::length(b - a), l2 = glm::length(c - b);
    if (l1 < 1e-5f || l2 < 1e-5f) return;
    const Vec3 goal = glm::mix(c, target, weight);

    Vec3 toGoal = goal - a;
    float d = glm::length(toGoal);
    Vec3 dir;
    if (d > 1e-6f) dir = toGoal / d;
    else if (glm::length(c - a) > 1e-6f) dir = glm::normalize(c - a);
    else dir = glm::normalize(b - a);
    // Never quite straight nor folded flat: the bend plane has to stay defined.
    const float reach = l1 + l2;
    d = std::clamp(d, std::fabs(l1 - l2) + 1e-4f * reach, reach * (1.0f - 1e-6f));

    // Law of cosines: the joint lies `along` the line to the goal and `out` from it. With both
    // bones 1 long and d = 1.6, along is 0.8 and out is 0.6.
    const float along = (l1 * l1 - l2 * l2 + d * d) / (2.0f * d);
    const float out = std::sqrt(std::max(l1 * l1 - along * along, 0.0f));
    // Keep the side the joint sticks out to now; a straight chain has none, so take the hint.
    Vec3 pole = bendHint;
    if (glm::length(c - a) > 1e-6f) {
        const Vec3 chain = glm::normalize(c - a);
        const Vec3 out = (b - a) - chain * glm::dot(b - a, chain);
        if (glm::length(out) > 0.01f * l1) pole = out;
    }
    Vec3 bend = pole - dir * glm::dot(pole, dir);
    bend = glm::length(bend) > 1e-6f ? glm::normalize(bend) : AnyPerpendicular(dir);

    const Vec3 elbow = a + dir * along + bend * out;
    upper.SetRotation(glm::normalize(FromToRotation(b - a, elbow - a) * upper.rotation()));
    // Read again, since turning upper has carried the lower joints along; the old b and c would
    // aim the second bone wrongly.
    const Vec3 mid = middle.position(), tip = end.position();
    middle.SetRotation(glm::normalize(FromToRotation(tip - mid, a + dir * d - mid) * middle.rotation()));
}

void TurnToward(Transform& bone, const Vec3& target, float weight) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (weight <= 0) return;
    const Vec3 want = target - bone.position();
    if (glm::length(want) < 1e-6f) return;
    const Quat turn = FromToRotation(bone.rotation() * kForward, want);
    bone.SetRotation(glm::normalize(glm::slerp(QuatIdentity(), turn, weight) * bone.rotation()));
}

} // namespace engine
