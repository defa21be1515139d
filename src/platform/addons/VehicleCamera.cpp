/*
 * Keeps a camera rig behind and above its target car. Start and Follow snap it into place and
 * LateUpdate eases it there, all through Place, which settles yaw and pull-back, casts a ray from
 * the look point to the wanted spot, then sets the pose and the field of view. The eased values
 * and their velocities carry over from frame to frame.
 */
#include "platform/addons/VehicleCamera.h"

#include <algorithm>

#include "platform/addons/VehicleController.h"
#include "platform/math/Smooth.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"

namespace engine {

namespace {
constexpr float kClosest = 0.5f; // m: however close the wall, the camera stays this far out
}

void VehicleCamera::Describe(TypeBuilder<VehicleCamera>& t) {
    t.Field("target", &VehicleCamera::target)
        .Field("distance", &VehicleCamera::distance)
        .Field("height", &VehicleCamera::height)
        .Field("lookHeight", &VehicleCamera::lookHeight)
        .Field("speedDistance", &VehicleCamera::speedDistance)
        .Field("maxExtraDistance", &VehicleCamera::maxExtraDistance)
        .Field("fieldOfView", &VehicleCamera::fieldOfView)
        .Field("speedFieldOfView", &VehicleCamera::speedFieldOfView)
        .Field("maxFieldOfView", &VehicleCamera::maxFieldOfView)
        .Field("yawSmooth", &VehicleCamera::yawSmooth)
        .Field("distanceSmooth", &VehicleCamera::distanceSmooth)
        .Field("wallMargin", &VehicleCamera::wallMargin)
        .Field("lineOfSightMask", &VehicleCamera::lineOfSightMask);
}

void VehicleCamera::Follow(Ref<SceneObject> car) {
    target = car;
    Place(0, true);
}

void VehicleCamera::Start() { Place(0, true); }

void VehicleCamera::LateUpdate() { Place(gameObject().world().clock().deltaTime, false); }

// Uses target unchecked; Place returns early when there is none, before calling this.
float VehicleCamera::TargetSpeed() const {
    const auto* v = target->GetComponent<VehicleController>();
    return v ? v->Speed() : 0.0f;
}

void VehicleCamera::Place(float dt, bool snap) {
    if (!target) return;
    const Transform& car = target->transform();
    const float speed = TargetSpeed();
    const float goalYaw = car.eulerAngles().y;
    // At 0.12 per m/s, a car at 20 m/s pushes the camera 2.4 m back. The inner max keeps the
    // clamp's bounds in order if maxExtraDistance is negative.
    const float goalExtra = std::clamp(speed * speedDistance, 0.0f, std::max(0.0f, maxExtraDistance));
    if (snap) {
        yaw_ = goalYaw;
        extra_ = goalExtra;
        // Velocity left from earlier easing would carry the camera past the pose just set.
        yawVelocity_ = extraVelocity_ = 0;
    } else {
        yaw_ = SmoothDampAngle(yaw_, goalYaw, yawVelocity_, yawSmooth, dt);
        extra_ = SmoothDamp(extra_, goalExtra, extraVelocity_, distanceSmooth, dt);
    }

    const Vec3 pivot = car.position() + kUp * lookHeight;
    // Only yaw is used, so the car's pitch and roll do not swing the camera.
    const Vec3 back = QuatFromEuler({0, yaw_, 0}) * -kForward;
    // The pivot is already lookHeight above the car, so the difference puts the camera at height.
    const Vec3 offset = back * (distance + extra_) + kUp * (height - lookHeight);
    const float length = glm::length(offset);
    if (!(length > 1e-4f)) return;
    const Vec3 dir = offset / length;
    float reach = length;
    RaycastHit hit;
    // A wall 4 m out with a margin of 0.3 leaves 3.7 m. The lower bound is capped at length, as an
    // offset shorter than kClosest would otherwise turn the clamp's bounds round.
    if (Physics::Raycast(pivot, dir, hit, length, lineOfSightMask, QueryTriggerInteraction::Ignore))
        reach = std::clamp(hit.distance - wallMargin, std::min(kClosest, length), length);
    const Vec3 position = pivot + dir * reach;
    transform().SetPositionAndRotation(position, LookRotation(pivot - position));

    // At 60 degrees and 0.6 per m/s, 20 m/s gives 72. The max keeps the upper bound from falling
    // below the resting view.
    const float fov = std::clamp(fieldOfView + speed * speedFieldOfView, fieldOfView, std::max(fieldOfView, maxFieldOfView));
    if (auto* cam = gameObject().GetComponentInChildren<Camera>()) cam->fieldOfView = fov;
}

} // namespace engine
