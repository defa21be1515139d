#pragma once
#include "platform/scene/Reflect.h"

// The view during a form change: sits on a camera under a transition model and circles the model
// slowly, starting from behind it where the departing form's camera was. Runs on real time so the
// view keeps turning through a change started while the game is paused.
class TransitOrbit : public engine::Component {
    TRIFORM_COMPONENT(TransitOrbit, engine::Component)
public:
    float radius = 6;
    float height = 2.4f;
    float lookHeight = 1;
    float startAngle = 180; // degrees around the model from its forward; 180 is behind it
    float degreesPerSecond = 40;

    void OnEnable() override;
    void LateUpdate() override;

    float angle() const { return angle_; }

    static void Describe(engine::TypeBuilder<TransitOrbit>& t);

private:
    void Place();
    float angle_ = 0;
};
