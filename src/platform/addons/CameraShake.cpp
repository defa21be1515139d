/*
 * Shakes a transform by adding a random offset and tilt to its rest pose, with a strength that
 * fades linearly to zero. Shake sets strength and length, LateUpdate writes each frame's pose, and
 * Restore takes it off when the target changes or the component is disabled. Rest pose and last
 * written pose are stored separately, so offsets do not pile up from frame to frame.
 */
#include "platform/addons/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/services/Log.h"

namespace engine {

void CameraShake::Describe(TypeBuilder<CameraShake>& t) {
    t.Field("target", &CameraShake::target)
        .Field("rotationDegreesPerPower", &CameraShake::rotationDegreesPerPower)
        .Field("seed", &CameraShake::seed);
}

void CameraShake::Awake() { random_.Seed(static_cast<unsigned>(seed)); }

Transform* CameraShake::Target() {
    if (SceneObject* t = target.Get()) return &t->transform();
    if (auto* cam = gameObject().GetComponentInChildren<Camera>(true)) return &cam->transform();
    return &transform();
}

float CameraShake::amplitude() const { return duration_ > 0 ? power_ * std::max(remaining_, 0.0f) / duration_ : 0; }

namespace {
float gPowerScale = 1;
}

// One scale shared by all instances, kept within 0 to 1; a non-finite value gives full strength.
// Shake reads it once per call, so a change leaves a running shake as it is.
void CameraShake::SetPowerScale(float scale) { gPowerScale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 1.0f) : 1.0f; }
float CameraShake::PowerScale() { return gPowerScale; }

void CameraShake::Shake(float power, float duration) {
    if (!std::isfinite(power) || !std::isfinite(duration)) {
        Log::Warning(gameObject().Path() + ": CameraShake.Shake(" + std::to_string(power) + ", " +
                     std::to_string(duration) + "): not a number; no shake");
        return;
    }
    power *= PowerScale();
    if (power <= 0 || duration <= 0) return;
    const float now = amplitude();
    // Overlapping shakes merge instead of adding up. With power 1 over 2 s and 1 s left, the
    // amplitude is 0.5; Shake(0.3, 3) then fades from 0.5 over 3 s.
    const float end = std::max(remaining_, duration);
    power_ = std::max(now, power);
    duration_ = remaining_ = end;
}

void CameraShake::Restore() {
    if (!applied_) return;
    applied_ = false;
    SceneObject* o = shaken_.Get();
    if (!o) return;
    Transform& t = o->transform();
    // Someone else moved it during the shake: their pose wins, only our offset comes off.
    t.SetLocalPosition(t.localPosition() == appliedPosition_ ? basePosition_ : t.localPosition());
    t.SetLocalRotation(t.localRotation() == appliedRotation_ ? baseRotation_ : t.localRotation());
}

void CameraShake::LateUpdate() {
    if (!applied_ && remaining_ <= 0) return;
    Transform* t = Target();
    if (applied_ && (!shaken_ || &shaken_->transform() != t)) Restore(); // the target changed
    if (!applied_) {
        shaken_ = &t->gameObject();
        basePosition_ = t->localPosition();
        baseRotation_ = t->localRotation();
    } else {
        // Moved by other code since our last write: that is the new rest pose.
        if (t->localPosition() != appliedPosition_) basePosition_ = t->localPosition();
        if (t->localRotation() != appliedRotation_) baseRotation_ = t->localRotation();
    }
    // Unscaled time, so the shake fades at the same rate whatever the game's time scale.
    remaining_ -= gameObject().world().clock().unscaledDeltaTime;
    // The last frame writes the exact rest pose, so no offset stays behind.
    if (remaining_ <= 0) {
        remaining_ = 0;
        power_ = duration_ = 0;
        t->SetLocalPosition(basePosition_);
        t->SetLocalRotation(baseRotation_);
        applied_ = false;
        return;
    }
    const float a = amplitude();
    const Vec3 offset{random_.Range(-a, a), random_.Range(-a, a), random_.Range(-a, a)};
    const float deg = std::isfinite(rotationDegreesPerPower) ? a * rotationDegreesPerPower : 0.0f;
    const Vec3 tilt{random_.Range(-deg, deg), random_.Range(-deg, deg), random_.Range(-deg, deg)};
    t->SetLocalPosition(basePosition_ + offset);
    t->SetLocalRotation(baseRotation_ * QuatFromEuler(tilt));
    // Read back: the transform normalises rotations, and the compare above must match bit for bit.
    appliedPosition_ = t->localPosition();
    appliedRotation_ = t->localRotation();
    applied_ = true;
}

void CameraShake::OnDisable() {
    // Must come before a later LateUpdate could take the shaken pose for the rest pose.
    Restore();
    remaining_ = power_ = duration_ = 0;
}

} // namespace engine
