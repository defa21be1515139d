#pragma once
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

namespace engine {
class BaseRenderer;
class Camera;
} // namespace engine

// The chase camera of a walking form: behind the target at a fixed pitch, turning with its heading
// through critically damped smoothing, pulled in when masked geometry blocks the view. Sits on the
// camera rig's root and moves that root; the camera is a descendant.
//
// So the player always sees the form: the line of sight ignores trigger volumes, a wall keeps the
// lens off its surface, the form is hidden while the camera is inside it, and the camera rises
// to look down over enemies standing between it and the form.
class FollowCamera : public engine::Component {
    TRIFORM_COMPONENT(FollowCamera, engine::Component)
public:
    engine::Ref<engine::SceneObject> Target;
    engine::Ref<engine::SceneObject> target; // Target's transform, taken before the first frame
    float smooth = 0.3f;
    float distance = 5;
    float height = 1;
    float Angle = 20;
    std::vector<engine::Ref<engine::SceneObject>> cameraSwitchView;
    engine::LayerMask lineOfSightMask{0};
    float yVelocity = 0;
    int Switch = 0;
    float Speed = 0;
    // Layers whose bodies must not hide the target (the enemy layers): the camera rises over them.
    engine::LayerMask occlusionMask{(1u << 10) | (1u << 11)};
    float maxRaise = 45;        // degrees of extra pitch at most
    float raiseSmooth = 0.25f;  // smoothing time of the rise, seconds
    float hideDistance = 1;     // the target is hidden while the camera is nearer its pivot than this
    float raise = 0;            // current extra pitch
    float raiseVelocity = 0;
    bool targetHidden = false;

    static constexpr float kWallMargin = 0.2f; // beyond the near plane, off a blocking surface
    static constexpr float kRaiseStep = 5;     // degrees between the pitches tried for a clear view

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    float AdjustLineOfSight(const engine::Vec3& pivot, const engine::Vec3& direction) const;
    // Whether a body on occlusionMask lies between `eye` and the middle of the target.
    bool TargetOccluded(const engine::Vec3& eye) const;

    static void Describe(engine::TypeBuilder<FollowCamera>& t);

    // The player's camera distance (settings): every follow camera's `distance` times this.
    static void SetDistanceScale(float scale);
    static float DistanceScale();
    static constexpr float kNearScale = 0.7f;
    static constexpr float kFarScale = 1.4f;

private:
    engine::Camera* Lens();
    float WantedRaise(const engine::Vec3& pivot, float yaw);
    void HideTarget(bool hide);

    engine::Ref<engine::Camera> lens_;
    float nearPlane_ = 0.3f; // of the lens, read each frame
    std::vector<engine::Ref<engine::BaseRenderer>> hidden_; // the target's renderers this camera switched off
    std::vector<engine::BaseRenderer*> renderersScratch_;   // kept: hiding allocates only the first time
};
