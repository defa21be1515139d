#pragma once
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"

namespace engine {
class Camera;
}
class GamePlayManager;
class PlayerController;

// A HUD marker over what the player's weapon is locked on: in the robot's gun stance the live
// enemy the crosshair last rested on (the one the next shot hurts), in the car the target its
// current launcher has locked. `marker` (a UI child) is shown over it, placed each frame after
// the cameras moved; hidden when there is none or it is behind the camera.
class LockOnMarker : public engine::Component {
    TRIFORM_COMPONENT(LockOnMarker, engine::Component)
public:
    engine::Ref<PlayerController> player;
    engine::Ref<engine::SceneObject> weapons; // empty: the player's car (formula car for a formula character)
    engine::Ref<engine::Camera> robotCamera;
    engine::Ref<engine::Camera> carCamera;
    engine::Ref<engine::SceneObject> marker;
    float height = 1.1f; // metres above the target's pivot

    engine::SceneObject* shownTarget() const { return shown_.Get(); }

    void Start() override;
    void LateUpdate() override;

    static void Describe(engine::TypeBuilder<LockOnMarker>& t);

private:
    engine::SceneObject* Locked(engine::Camera*& camera);
    engine::Ref<engine::SceneObject> shown_;
    engine::Ref<GamePlayManager> gameplay_;
    engine::Ref<engine::Image> markerImage_;
    engine::Color designedColor_{1, 1, 1, 1}; // the marker's own, painted while the palette is off
};
