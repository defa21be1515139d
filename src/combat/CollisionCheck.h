#pragma once
#include "platform/scene/Reflect.h"

// The trigger volume of the robot's landing blast: enemies on layers 10 and 11 take a fixed 500,
// loose props on layer 8 are blown away. Switched on briefly on each landing by its owner.
class CollisionCheck : public engine::Component {
    TRIFORM_COMPONENT(CollisionCheck, engine::Component)
public:
    void OnTriggerEnter(engine::Collider& other) override;

    static constexpr float kBlastDamage = 500;
    static constexpr float kPropForce = 30; // N·s, falling off to nothing at kPropRadius
    static constexpr float kPropLift = 1;   // m: the push comes from this far below the blast's centre
    static constexpr float kPropRadius = 15;
};
