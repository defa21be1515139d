#pragma once
#include "platform/math/Math.h"

namespace engine {
class SceneObject;
}

// Where to aim at a body: the centre of the collider on its object (a character's pivot is at
// its feet, and a shot or a missile aimed there meets the ground first), else its pivot.
engine::Vec3 AimPointOf(const engine::SceneObject& target);
