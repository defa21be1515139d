#pragma once
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

// Cooldown overlay of a button: the button rests while an image fills step by step.
class CountDown : public engine::Component {
    TRIFORM_COMPONENT(CountDown, engine::Component)
public:
    float delay = 0.5f; // one step, seconds
    engine::Ref<engine::Image> FillImage;
    engine::Ref<engine::Button> SpecialButton;
    float MaxTime = 0;
    float CurrentTime = 0;

    void StartTimer(float time);

    static void Describe(engine::TypeBuilder<CountDown>& t);

private:
    engine::Sequence Run(float step);
    void Finish();
};
