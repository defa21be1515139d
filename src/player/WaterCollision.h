#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {
class Collider;
}

// On each player form, beside its HealthManager and an audio source: water loses the level,
// coins are collected, health packs heal.
class WaterCollision : public engine::Component {
    TRIFORM_COMPONENT(WaterCollision, engine::Component)
public:
    std::string coin; // audio clip of a coin pickup
    std::string hp;   // audio clip of a health pack pickup

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<WaterCollision>& t);

private:
    void PlayOnce(const std::string& clip);
};
