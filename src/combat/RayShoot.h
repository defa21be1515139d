#pragma once
#include "combat/DamageBase.h"

namespace engine {
class LineRenderer;
}

// An instant shot: one ray along its facing, an impact effect where it ends, a trail line from
// the muzzle, and damage by who fired it: an enemy's shot hurts the player's forms (the zebra
// flinches), the player's shot hurts enemies.
class RayShoot : public DamageBase {
    TRIFORM_COMPONENT(RayShoot, DamageBase)
public:
    int Range = 10000;
    engine::Vec3 AimPoint{0, 0, 0};
    engine::TemplateRef Explosion;
    float LifeTime = 1;
    engine::Ref<engine::LineRenderer> Trail;
    bool actived = false;
    bool Enemy = false;
    bool Player = false;

    static constexpr float kEffectLifeTime = 3;

    void OnEnable() override;
    void Update() override;

    void ShootRay();

    static void Describe(engine::TypeBuilder<RayShoot>& t);

private:
    bool pending_ = false;
    double endAt_ = 0;
};
