#pragma once
#include "platform/scene/Reflect.h"

// Keeps the menu music's object alive across scene loads. Every load of a scene holding one adds
// a survivor; the gameplay scene removes "MainMenu-SFX" when a level starts.
class DontDestroyAudio : public engine::Component {
    TRIFORM_COMPONENT(DontDestroyAudio, engine::Component)
public:
    void Start() override;
};
