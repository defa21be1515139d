/*
 * Locks a button for a cooldown and fills an image in proportion to the time counted. StartTimer
 * sets the length and starts Run, which adds a step to CurrentTime after each wait until MaxTime
 * is reached. Finish then hides the image, resets the count and unlocks the button.
 */
#include "frontend/CountDown.h"

#include "platform/services/Log.h"

void CountDown::StartTimer(float time) {
    MaxTime = time;
    if (FillImage) FillImage->SetEnabled(true);
    if (SpecialButton) SpecialButton->interactable = false;
    float step = delay;
    // Written as a negation so that NaN is caught as well.
    if (!(step > 0)) {
        // A step of 0 would never add up: the button would stay locked for good.
        engine::Log::Warning(gameObject().Path() + ": CountDown.delay must be above 0; the cooldown takes one step");
        step = MaxTime > 0 ? MaxTime : 0;
    }
    StartSequence(Run(step));
}

engine::Sequence CountDown::Run(float step) {
    // Counts whole steps: from 0, a MaxTime of 1.2 with a step of 0.5 waits three times, 1.5
    // seconds in all.
    while (CurrentTime < MaxTime) {
        co_await engine::WaitSeconds(step);
        CurrentTime += step;
        if (FillImage) FillImage->SetFillAmount(CurrentTime / MaxTime);
    }
    Finish();
}

void CountDown::Finish() {
    CurrentTime = 0;
    if (FillImage) {
        FillImage->SetEnabled(false);
        FillImage->SetFillAmount(0);
    }
    if (SpecialButton) SpecialButton->interactable = true;
}

void CountDown::Describe(engine::TypeBuilder<CountDown>& t) {
    t.Field("delay", &CountDown::delay)
        .Field("FillImage", &CountDown::FillImage)
        .Field("SpecialButton", &CountDown::SpecialButton)
        .Field("MaxTime", &CountDown::MaxTime)
        .Field("CurrentTime", &CountDown::CurrentTime)
        .Method("StartTimer", &CountDown::StartTimer);
}
