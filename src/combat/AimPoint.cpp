/*
 * Maps the collider's centre, given in the object's local space, through its transform into world
 * space.
 */
#include "combat/AimPoint.h"

#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"

using namespace engine;

Vec3 AimPointOf(const SceneObject& target) {
    const Transform& t = target.transform();
    if (const auto* collider = target.GetComponent<Collider>()) return t.TransformPoint(collider->center);
    return t.position();
}
