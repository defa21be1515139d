#pragma once
#include "platform/scene/Reflect.h"

// Turns its object steadily, in game time (so it stops while the game is paused): pickups.
class Spinner : public engine::Component {
    TRIFORM_COMPONENT(Spinner, engine::Component)
public:
    engine::Vec3 speed{0, 180, 0}; // degrees per second about the world axes

    void Update() override;

    static void Describe(engine::TypeBuilder<Spinner>& t);
};
