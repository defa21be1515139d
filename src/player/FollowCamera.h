#pragma once
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

// The chase camera of a walking form: behind the target at a fixed pitch, turning with its heading
// through critically damped smoothing, pulled in when masked geometry blocks the view. Sits on the
// camera rig's root and moves that root; the camera is a descendant.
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

    void Start() override;
    void LateUpdate() override;
    float AdjustLineOfSight(const engine::Vec3& pivot, const engine::Vec3& direction) const;

    static void Describe(engine::TypeBuilder<FollowCamera>& t);
};
