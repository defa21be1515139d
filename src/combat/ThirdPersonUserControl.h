#pragma once
#include "platform/scene/Reflect.h"

class ThirdPersonCharacter;

// Reads the stick and the jump button and turns them into movement relative to the camera. The
// camera's heading is taken when the stick leaves the centre and kept until it returns, because the
// follow camera swings round behind the robot as it turns: read against the moving camera, "back"
// chased itself and "right" ran a tight circle.
class ThirdPersonUserControl : public engine::Component {
    TRIFORM_COMPONENT(ThirdPersonUserControl, engine::Component)
public:
    bool takeHorizontalInput = true; // false in shooting mode: forward only, slower
    engine::Ref<ThirdPersonCharacter> m_Character;
    engine::Ref<engine::SceneObject> m_Cam; // its heading is "forward"; may be empty
    engine::Vec3 m_CamForward{0, 0, 1}; // flat camera forward, latched while the stick is held
    engine::Vec3 m_CamRight{1, 0, 0};   // camera right, latched with it
    bool m_StickHeld = false;           // the stick was off centre at the last physics step
    engine::Vec3 m_Move{0, 0, 0};
    bool m_Jump = false;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    static void Describe(engine::TypeBuilder<ThirdPersonUserControl>& t);
};
