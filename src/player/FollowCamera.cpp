#include "player/FollowCamera.h"

#include <algorithm>

#include "platform/math/Smooth.h"
#include "platform/render/Camera.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// Normalised linear blend, taking the nearer of q and -q.
Quat Nlerp(const Quat& a, Quat b, float t) {
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

} // namespace

void FollowCamera::Start() { target = Target; }

void FollowCamera::LateUpdate() {
    const float dt = Time::DeltaTime();
    if (auto* cam = gameObject().GetComponentInChildren<Camera>()) cam->fieldOfView = std::clamp(60 + Speed / 10, 60.0f, 90.0f);

    Transform& self = transform();
    if (Switch != 0) {
        const std::size_t index = static_cast<std::size_t>(Switch - 1);
        if (Switch < 0 || index >= cameraSwitchView.size() || !cameraSwitchView[index]) return;
        const Transform& view = cameraSwitchView[index]->transform();
        self.SetPosition(view.position());
        self.SetRotation(Nlerp(self.rotation(), view.rotation(), std::min(dt * 5, 1.0f)));
        return;
    }
    if (!target) return;
    const Transform& t = target->transform();
    const float yaw = SmoothDampAngle(self.eulerAngles().y, t.eulerAngles().y, yVelocity, smooth, dt);
    self.SetEulerAngles({Angle, yaw, 0});
    const Vec3 dir = self.rotation() * Vec3(0, 0, -1);
    const Vec3 pivot = t.position() + Vec3(0, height, 0);
    self.SetPosition(pivot + dir * AdjustLineOfSight(pivot, dir));
}

float FollowCamera::AdjustLineOfSight(const Vec3& pivot, const Vec3& direction) const {
    RaycastHit hit;
    if (Physics::Raycast(pivot, direction, hit, distance, lineOfSightMask)) return hit.distance;
    return distance;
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
        .Field("Speed", &FollowCamera::Speed);
}
