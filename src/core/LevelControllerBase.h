#pragma once
#include "platform/scene/Reflect.h"

// What GameManager asks of the gameplay scene's level controller. The controller component
// derives from this, so game state reaches it by tag without knowing the level code.
class LevelControllerBase : public engine::Component {
    TRIFORM_COMPONENT(LevelControllerBase, engine::Component)
public:
    virtual void OnLevelCheck(int reasonIndex) = 0;
    virtual void GameFail() = 0;
    // True once a win or a loss has begun its outcome sequence; later reports change nothing.
    virtual bool OutcomeBegun() const = 0;
    // True once a win has paid for the coins picked up: a coin taken later would not be paid.
    virtual bool CoinsPaid() const { return false; }

    bool TimerPaused = false;

    static void Describe(engine::TypeBuilder<LevelControllerBase>& t);
};
