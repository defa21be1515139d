#pragma once
#include "combat/DamageBase.h"

// What a bullet or missile does on a hit or when its time is up: a plain hit sends
// "ApplyDamage" to what it struck; an explosive one sends "ReceiveDamage" to every enemy in the
// radius and throws their bodies. Either way the impact effect is placed and the projectile ends.
class Damage : public DamageBase {
    TRIFORM_COMPONENT(Damage, DamageBase)
public:
    bool Explosive = false;
    float ExplosionRadius = 20;
    float ExplosionForce = 1000;
    bool HitedActive = true;
    float TimeActive = 0;
    float timetemp = 0;

    static constexpr float kEffectLifeTime = 3;
    static constexpr float kUpwardsModifier = 3;

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Active();
    // A strike found by the projectile's own sweep (fast rounds outrun the contact test).
    void Struck(engine::SceneObject& other) { Hit(other); }
    // Sweeps the way the projectile goes this physics step and strikes what lies on it.
    void SweepAhead(const engine::Vec3& velocity, float dt);

    static void Describe(engine::TypeBuilder<Damage>& t);

private:
    void Hit(engine::SceneObject& other);
    void ExplosionDamage();
    bool ended_ = false;
};
