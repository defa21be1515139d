/*
 * Keeps an object on a horizontal circle around its parent, facing it. Enabling resets the angle
 * and places it at once; each late update advances the angle and rebuilds the whole pose from the
 * parent's current position and yaw.
 */
#include "player/TransitOrbit.h"

#include <cmath>

#include "platform/time/Clock.h"

using namespace engine;

void TransitOrbit::OnEnable() {
    angle_ = startAngle;
    Place();
}

void TransitOrbit::LateUpdate() {
    angle_ += degreesPerSecond * Time::UnscaledDeltaTime();
    Place();
}

void TransitOrbit::Place() {
    Transform* model = transform().parent();
    if (!model) return;
    // With the parent's yaw at 0 and angle_ at 180, the offset is (0, height, -radius).
    const float yaw = model->eulerAngles().y + angle_;
    const float r = glm::radians(yaw);
    const Vec3 centre = model->position();
    transform().SetPosition(centre + Vec3(std::sin(r) * radius, height, std::cos(r) * radius));
    transform().LookAt(centre + Vec3(0, lookHeight, 0));
}

void TransitOrbit::Describe(TypeBuilder<TransitOrbit>& t) {
    t.Field("radius", &TransitOrbit::radius)
        .Field("height", &TransitOrbit::height)
        .Field("lookHeight", &TransitOrbit::lookHeight)
        .Field("startAngle", &TransitOrbit::startAngle)
        .Field("degreesPerSecond", &TransitOrbit::degreesPerSecond);
}
