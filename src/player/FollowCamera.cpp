/*
 * Places the camera rig each LateUpdate, either at one of the fixed views picked by Switch or
 * behind the target. When following, the steps build on each other: the smoothed yaw feeds the
 * search for a clear pitch, the resulting rotation gives the direction back from the pivot, and a
 * ray along it gives the distance. That distance also decides whether the target's renderers are
 * switched off.
 */
#include "player/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Smooth.h"
#include "platform/render/BaseRenderer.h"
#include "platform/render/Camera.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// Normalised linear blend, taking the nearer of q and -q.
Quat Nlerp(const Quat& a, Quat b, float t) {
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

// Shared by every FollowCamera, not kept per instance.
float gDistanceScale = 1;

Vec3 Backward(float pitch, float yaw) { return QuatFromEuler({pitch, yaw, 0}) * Vec3(0, 0, -1); }

} // namespace

// A scale of 3 becomes 2, and a NaN or infinite one becomes 1.
void FollowCamera::SetDistanceScale(float scale) { gDistanceScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 2.0f) : 1.0f; }
float FollowCamera::DistanceScale() { return gDistanceScale; }

void FollowCamera::Start() {
    target = Target;
    Lens();
}

Camera* FollowCamera::Lens() {
    // Searched again on each call until a camera turns up.
    if (!lens_) lens_ = gameObject().GetComponentInChildren<Camera>();
    return lens_.Get();
}

void FollowCamera::LateUpdate() {
    const float dt = Time::DeltaTime();
    Camera* cam = Lens();
    if (cam) {
        // Speed 0 gives 60 degrees, 100 gives 70, and 300 or more stays at 90.
        cam->fieldOfView = std::clamp(60 + Speed / 10, 60.0f, 90.0f);
        nearPlane_ = std::max(cam->nearClipPlane, 0.0f);
    }

    Transform& self = transform();
    if (Switch != 0) {
        // A fixed view has no distance check, so a target hidden while following must be shown
        // again here.
        HideTarget(false);
        const std::size_t index = static_cast<std::size_t>(Switch - 1);
        // Switch counts from 1, so 1 picks entry 0. A number without a view leaves the rig where
        // it is.
        if (Switch < 0 || index >= cameraSwitchView.size() || !cameraSwitchView[index]) return;
        const Transform& view = cameraSwitchView[index]->transform();
        self.SetPosition(view.position());
        // The position jumps but the rotation eases: a 0.02 s frame covers a tenth of the blend,
        // and the cap keeps a long frame from overshooting.
        self.SetRotation(Nlerp(self.rotation(), view.rotation(), std::min(dt * 5, 1.0f)));
        return;
    }
    if (!target) return;
    const Transform& t = target->transform();
    const float yaw = SmoothDampAngle(YawFromQuat(self.rotation()), YawFromQuat(t.rotation()), yVelocity, smooth, dt);
    const Vec3 pivot = t.position() + Vec3(0, height, 0);
    raise = SmoothDamp(raise, WantedRaise(pivot, yaw), raiseVelocity, raiseSmooth, dt);
    // Must come before dir is computed, which reads this rotation back.
    self.SetEulerAngles({Angle + raise, yaw, 0});
    const Vec3 dir = self.rotation() * Vec3(0, 0, -1);
    const float d = AdjustLineOfSight(pivot, dir);
    self.SetPosition(pivot + dir * d);
    HideTarget(d < hideDistance);
}

void FollowCamera::OnDisable() { HideTarget(false); }

// Returns how far from the pivot the camera may stand. With a near plane of 0.3, a wall hit at 3
// gives 2.5; a hit closer than 0.5 gives 0, never a negative distance.
float FollowCamera::AdjustLineOfSight(const Vec3& pivot, const Vec3& direction) const {
    RaycastHit hit;
    // Triggers (pickups, checkpoints) never block the view.
    const float far = distance * gDistanceScale;
    if (!Physics::Raycast(pivot, direction, hit, far, lineOfSightMask, QueryTriggerInteraction::Ignore))
        return far;
    // Off the surface by the near plane and a little more, so the lens never cuts into it.
    return std::max(0.0f, hit.distance - (nearPlane_ + kWallMargin));
}

bool FollowCamera::TargetOccluded(const Vec3& eye) const {
    if (!target) return false;
    const Vec3 middle = target->transform().position() + Vec3(0, height * 0.5f, 0);
    const Vec3 to = middle - eye;
    const float length = glm::length(to);
    // Too short to divide by: the eye is practically at the target's middle.
    if (length < 1e-4f) return false;
    return Physics::Raycast(eye, to / length, length, occlusionMask, QueryTriggerInteraction::Ignore);
}

// The least extra pitch, in steps, from which the middle of the target is in sight; the most
// allowed when none is.
float FollowCamera::WantedRaise(const Vec3& pivot, float yaw) {
    if (occlusionMask.value == 0) return 0;
    // With the defaults this tries 0, 5 and so on up to 40; 45 is returned untested. Each try uses
    // the distance left after walls, so it tests the spot where the camera would really stand.
    for (float extra = 0; extra < maxRaise; extra += kRaiseStep) {
        const Vec3 dir = Backward(Angle + extra, yaw);
        if (!TargetOccluded(pivot + dir * AdjustLineOfSight(pivot, dir))) return extra;
    }
    return std::max(maxRaise, 0.0f);
}

void FollowCamera::HideTarget(bool hide) {
    // Called every frame, so only a change of state does any work.
    if (hide == targetHidden) return;
    targetHidden = hide;
    if (!hide) {
        for (const Ref<BaseRenderer>& r : hidden_)
            if (r) r->SetEnabled(true);
        hidden_.clear();
        return;
    }
    if (!target) return;
    renderersScratch_.clear();
    target->AppendComponentsInChildren<BaseRenderer>(renderersScratch_, true);
    for (BaseRenderer* r : renderersScratch_)
        if (r->enabled()) {
            // Only renderers found enabled are switched off and remembered, so one that was
            // already off is not turned on when the target is shown again.
            r->SetEnabled(false);
            hidden_.push_back(r);
        }
}

void FollowCamera::Describe(TypeBuilder<FollowCamera>& t) {
    t.Field("Target", &FollowCamera::Target)
        .Field("smooth", &FollowCamera::smooth)
        .Field("distance", &FollowCamera::distance)
        .Field("height", &FollowCamera::height)
        .Field("Angle", &FollowCamera::Angle)
        .Field("cameraSwitchView", &FollowCamera::cameraSwitchView)
        .Field("lineOfSightMask", &FollowCamera::lineOfSightMask)
        .Field("yVelocity", &FollowCamera::yVelocity)
        .Field("Switch", &FollowCamera::Switch)
        .Field("Speed", &FollowCamera::Speed)
        .Field("occlusionMask", &FollowCamera::occlusionMask)
        .Field("maxRaise", &FollowCamera::maxRaise)
        .Field("raiseSmooth", &FollowCamera::raiseSmooth)
        .Field("hideDistance", &FollowCamera::hideDistance)
        .Field("raise", &FollowCamera::raise)
        .Field("targetHidden", &FollowCamera::targetHidden);
}
