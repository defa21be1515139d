#pragma once
#include "platform/scene/Reflect.h"

class ThirdPersonCharacter;

// The robot's landing blast: each time the robot's locomotion body touches ground after being
// airborne (and on its first grounded frame) the blast's particles and its damaging collider show
// for 0.8 s of real time. Needs the ThirdPersonCharacter on the same object.
class JumpPower : public engine::Component {
    TRIFORM_COMPONENT(JumpPower, engine::Component)
public:
    engine::Ref<engine::SceneObject> partcile;
    engine::Ref<engine::SceneObject> colider; // carries CollisionCheck
    bool blast = false;                       // fired since the robot last touched ground

    static constexpr double kShowSeconds = 0.8; // real time: a pause does not keep the blast up

    void Start() override;
    void Update() override;
    void OnDisable() override;
    engine::Sequence CloseAll();

    static void Describe(engine::TypeBuilder<JumpPower>& t);

private:
    void Show(bool shown);

    engine::Ref<ThirdPersonCharacter> character_;
    engine::SequenceId closing_ = 0;
};
