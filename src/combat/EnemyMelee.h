#pragma once
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

// A close-combat enemy: walks at the player's active form once it comes within DetectRange,
// stops at AttackRange and swings on a cooldown, each swing landing "ApplyDamage" after a short
// wind-up if the player is still in reach. Health and death belong to the enemy's health
// component; this one stops for good once the animator's "Dead" is set, and holds still while a
// "Hit" flinch plays.
class EnemyMelee : public engine::Component {
    TRIFORM_COMPONENT(EnemyMelee, engine::Component)
public:
    engine::Ref<engine::SceneObject> player; // empty: the active object tagged "Player"
    float DetectRange = 15;
    float AttackRange = 1.8f;
    float MoveSpeed = 2.5f; // metres a second
    float TurnSpeed = 360;  // degrees a second
    float Damage = 25;
    float AttackCooldown = 1.6f; // seconds of game time between swings
    float HitDelay = 0.35f;      // wind-up from the swing's start to the blow
    bool dead = false;

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;

    bool InReach() const;
    static void Describe(engine::TypeBuilder<EnemyMelee>& t);

private:
    engine::SceneObject* CurrentPlayer();
    bool Stunned() const;
    static bool PlayerDown(const engine::SceneObject& target); // nothing left to fight
    void Halt();
    void LandBlow();

    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::Rigidbody> body_;
    double nextSwing_ = 0;
    double blowAt_ = 0;
    bool swinging_ = false;
};
