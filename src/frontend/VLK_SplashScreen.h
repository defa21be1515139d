#pragma once
#include "core/Scenes.h"
#include "platform/scene/Reflect.h"

// The splash: loads progress once per run, starts the ad service with consent, waits, moves on.
class VLK_SplashScreen : public engine::Component {
    TRIFORM_COMPONENT(VLK_SplashScreen, engine::Component)
public:
    Scenes NextScene = Scenes::MainMenu;
    float WaitTime = 2;

    void Start() override;

    static void Describe(engine::TypeBuilder<VLK_SplashScreen>& t);

private:
    void InitializeGame();
    engine::Sequence StartGame();
};
