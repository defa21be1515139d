#pragma once
#include "platform/scene/Reflect.h"

// The first scene of the build: asks once for consent, then always passes on to the splash.
class ConscentScene : public engine::Component {
    TRIFORM_COMPONENT(ConscentScene, engine::Component)
public:
    engine::Ref<engine::SceneObject> bg;

    void Start() override;
    void Accept();
    void PrivacyLink();

    static void Describe(engine::TypeBuilder<ConscentScene>& t);
};
