#pragma once
#include "platform/scene/Reflect.h"

// Keeps the menu music's object alive across scene loads; the gameplay scene removes
// "MainMenu-SFX" when a level starts. A scene loaded again while its music already survives
// brings a second copy: that copy goes at once, so one music object plays and the level's
// lookup by name always finds the playing one.
class DontDestroyAudio : public engine::Component {
    TRIFORM_COMPONENT(DontDestroyAudio, engine::Component)
public:
    void Awake() override;
    void Start() override;
};
