#pragma once
#include "platform/scene/Reflect.h"

// Turns its object steadily, in game time (so it stops while the game is paused): pickups.
class Spinner : public engine::Component {
    TRIFORM_COMPONENT(Spinner, engine::Component)
public:
    engine::Vec3 speed{0, 180, 0}; // degrees per second about the world axes

    void Update() override;

    static void Describe(engine::TypeBuilder<Spinner>& t);

private:
    // The last frame's step and its turn: at a steady frame rate every frame turns by the same one.
    engine::Vec3 lastStep_{0, 0, 0};
    engine::Quat lastTurn_{1, 0, 0, 0};
    bool haveTurn_ = false;
};
