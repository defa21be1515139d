#pragma once
// The IK solvers the Animator applies after posing: analytic two-bone chains (arms, legs) and a
// weighted turn toward a point (spine, head). They work on world poses of live transforms.
#include "platform/math/Math.h"

namespace engine {

class Transform;

// The shortest rotation taking direction `from` onto `to` (any lengths but zero).
Quat FromToRotation(const Vec3& from, const Vec3& to);

// Bends upper and middle so that end reaches mix(end, target, weight); out of reach, the chain
// straightens toward it. The side the middle joint sticks out to is kept; a straight chain
// bends toward `bendHint` (world space).
void SolveTwoBoneIK(Transform& upper, Transform& middle, Transform& end, const Vec3& target, float weight,
                    const Vec3& bendHint);

// Turns `bone` so that its forward (+z) moves toward `target` by `weight` (0..1) of the way.
void TurnToward(Transform& bone, const Vec3& target, float weight);

} // namespace engine
