#pragma once
// Splashes on a water trigger: whatever enters it throws up `count` drops from its `splash`
// emitter, moved to where it broke the surface (`surface` metres above the object).
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Reflect.h"

namespace engine {

class WaterSplash : public Component {
    TRIFORM_COMPONENT(WaterSplash, Component)
public:
    Ref<ParticleSystem> splash;
    int count = 40;
    float surface = 0.05f;

    void OnTriggerEnter(Collider& other) override;
    static void Describe(TypeBuilder<WaterSplash>& t);
};

} // namespace engine
