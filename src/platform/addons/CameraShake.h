#pragma once
#include "platform/scene/Reflect.h"
#include "platform/scene/World.h"

namespace engine {

// Shakes the camera of a rig: a random offset of the camera's local position (and a little of its
// rotation) that fades out linearly over the shake's duration, then puts both back exactly as they
// were. Sits on the rig; shakes `target`, or the first Camera below the rig when that is empty.
// Runs on real time, so a shake ends on time also in slow motion or while the game is frozen.
class CameraShake : public Component {
    TRIFORM_COMPONENT(CameraShake, Component)
public:
    Ref<SceneObject> target;
    float rotationDegreesPerPower = 10; // rotation offset at power 1, in degrees
    int seed = 1;                       // the offsets repeat run after run

    // Power: the largest position offset, in world units. A shake while one runs keeps the
    // stronger of the two and the later end.
    void Shake(float power, float duration);
    // The player's reduced shake (settings): every shake's power times this (1: as asked).
    static void SetPowerScale(float scale);
    static float PowerScale();
    bool shaking() const { return remaining_ > 0; }
    // The strength now: power fading to 0 over the duration.
    float amplitude() const;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<CameraShake>& t);

private:
    Transform* Target();
    void Restore();

    Random random_;
    float power_ = 0;
    float duration_ = 0;
    float remaining_ = 0;
    bool applied_ = false;    // an offset is on the target now
    Ref<SceneObject> shaken_; // the object the offset is on
    Vec3 basePosition_{0.0f}, appliedPosition_{0.0f};
    Quat baseRotation_{1, 0, 0, 0}, appliedRotation_{1, 0, 0, 0};
};

} // namespace engine
