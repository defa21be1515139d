#pragma once
#include <cstdint>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"

class EnemyHealthManager;
class HealthManager;

// A close-combat enemy. Once the player's active form comes within DetectRange it joins the
// fight: enemies attack in turns, at most MaxAttackers at once (an attack token per world); the
// others circle the player at CircleRadius, drifting toward the player's back by Flank, and may
// raise their guard against the player's swings (BlockChance; a raised guard takes BlockShare
// off each blow and shrugs off the flinch). An attacker walks in to AttackRange of the form's body (its collider, not its pivot), winds up for
// WindUpTime in a pose the player can read, swings, and lands "ApplyDamage" HitDelay later if
// the player is still in reach; a blow from the player during the wind-up flinches it and the
// swing is lost. Enemies keep out of water. Health and death belong to the enemy's health component; this one stops for
// good once the animator's "Dead" is set, and holds still while a "Hit" flinch plays.
class EnemyMelee : public engine::Component {
    TRIFORM_COMPONENT(EnemyMelee, engine::Component)
public:
    enum class Phase { Waiting, Circling, Approaching, WindingUp, Striking, Blocking };

    engine::Ref<engine::SceneObject> player; // empty: the active object tagged "Player"
    float DetectRange = 15;
    float AttackRange = 1.8f;
    float MoveSpeed = 2.5f; // metres a second
    float TurnSpeed = 360;  // degrees a second
    float Damage = 25;
    float AttackCooldown = 1.6f; // seconds of game time from the end of one's own swing to its next turn
    float WindUpTime = 0.55f;    // the telegraph before the swing
    float HitDelay = 0.2f;       // from the swing's start to the blow
    int MaxAttackers = 2;        // enemies of one world swinging or walking in to swing at once
    int MaxEngaged = 0;          // enemies of one world in the fight at once, the others hold (FightRoster); 0: all
    float CircleRadius = 3.2f;
    float CircleSpeed = 1.4f; // metres a second round the player
    float Flank = 0;          // 0: circle where it stands; 1: work round to the player's back
    float BlockChance = 0;    // of raising the guard, tried once per BlockCooldown while the player swings near
    float BlockTime = 0.8f;
    float BlockCooldown = 1.5f;
    float BlockShare = 0.75f; // of each blow a raised guard takes off
    bool dead = false;

    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnDisable() override;

    bool InReach() const;
    // Seen from above, from this enemy to the nearest solid collider on the target's own object
    // (its pivot when it has none): what AttackRange is measured against.
    float GapTo(const engine::SceneObject& target) const;
    Phase phase() const { return phase_; }
    bool WindingUp() const { return phase_ == Phase::WindingUp; }
    // Winding up, or swung with the blow still to land.
    bool Threatening() const { return phase_ == Phase::WindingUp || blowPending_; }
    bool HasToken() const { return token_; }
    static void Describe(engine::TypeBuilder<EnemyMelee>& t);

private:
    engine::SceneObject* CurrentPlayer();
    engine::Vec3 Position() const;
    bool Stunned() const;
    bool PlayerDown(const engine::SceneObject& target) const; // nothing left to fight
    static bool PlayerSwinging(const engine::SceneObject& target);
    void Halt();
    void Move(engine::Vec3 velocity, float dt);
    bool Wet(engine::Vec3 point) const; // over (or at the edge of) the level's water
    void Face(engine::Vec3 to, float dt);
    bool TakeToken(double now);
    void ReleaseToken();
    void StartBlock(double now);
    void EndBlock(double now);
    void Circle(const engine::SceneObject& target, engine::Vec3 to, float distance, float gap, float dt);
    void LandBlow();

    std::vector<EnemyMelee*>& Fighters() const; // every enabled enemy of this world

    // What GapTo and PlayerDown read on the target each step, kept while its stamp stays.
    enum class SolidKind : unsigned char { Box, Capsule, Sphere };
    struct Solid {
        const engine::Collider* collider;
        SolidKind kind;
    };
    struct TargetParts {
        const engine::SceneObject* of = nullptr;
        std::uint64_t stamp = 0;
        const HealthManager* health = nullptr;
        std::vector<Solid> solids; // box, capsule and sphere colliders, in component order
    };
    const TargetParts& PartsOf(const engine::SceneObject& target) const;
    mutable TargetParts targetParts_;

    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::Rigidbody> body_;
    engine::Ref<EnemyHealthManager> health_;
    struct Water {
        engine::Ref<engine::BoxCollider> box;
        mutable engine::Mat4 toLocal{1.0f}; // the inverse of its pose at `version`
        mutable unsigned long long version = 0;
        mutable bool known = false;
    };
    std::vector<Water> water_; // found once: enemies keep out of it
    mutable engine::Vec3 position_{0.0f}; // this enemy's place, at its transform's `positionVersion_`
    mutable unsigned long long positionVersion_ = 0;
    mutable bool positionKnown_ = false;
    double approachSince_ = 0;
    double backOffUntil_ = 0;
    Phase phase_ = Phase::Waiting;
    bool token_ = false;
    double nextSwing_ = 0;
    double phaseEnds_ = 0; // wind-up, swing or guard
    double blowAt_ = 0;
    bool blowPending_ = false;
    double nextBlock_ = 0;
    double readySince_ = 0; // waiting for a turn since; the longest wait goes first
    float circleSign_ = 1;
};
