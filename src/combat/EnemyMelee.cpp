#include "combat/EnemyMelee.h"

#include <cmath>

#include "combat/HealthManager.h"
#include "platform/math/Math.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const NameId kForwardParam = InternName("Forward");
const NameId kAttack = InternName("Attack");
const NameId kDead = InternName("Dead");
const NameId kHit = InternName("Hit");
const NameId kPlayerTag = InternName("Player");
const Message kApplyDamage{"ApplyDamage"};

// Arrival is reached a little short of the exact range (float steps never land on it), and a
// blow still lands on a player who stepped just out of it during the wind-up.
constexpr float kArriveSlack = 0.02f;
constexpr float kReachSlack = 0.25f;

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
} // namespace

void EnemyMelee::Start() {
    animator_ = gameObject().GetComponent<Animator>();
    body_ = gameObject().GetComponent<Rigidbody>();
    nextSwing_ = Time::Now();
}

SceneObject* EnemyMelee::CurrentPlayer() {
    // The forms take turns being active; follow whichever one is.
    if (!player || !player->activeInHierarchy() || !player->CompareTag(kPlayerTag))
        player = gameObject().world().FindWithTag("Player");
    return player.Get();
}

bool EnemyMelee::PlayerDown(const SceneObject& target) {
    const auto* health = target.GetComponent<HealthManager>();
    return health && health->PlayerDead;
}

bool EnemyMelee::Stunned() const { return animator_ && animator_->GetCurrentAnimatorStateInfo(0).IsName(kHit); }

bool EnemyMelee::InReach() const {
    if (!player || !player->activeInHierarchy()) return false;
    const Vec3 to = Flat(player->transform().position() - transform().position());
    return glm::length(to) <= AttackRange + kReachSlack;
}

void EnemyMelee::Halt() {
    if (body_ && !body_->isKinematic) {
        const Vec3 v = body_->velocity();
        body_->SetVelocity({0.0f, v.y, 0.0f});
    }
    if (animator_) animator_->SetFloat(kForwardParam, 0.0f);
}

void EnemyMelee::FixedUpdate() {
    if (dead) return;
    if (animator_ && animator_->GetBool(kDead)) {
        dead = true;
        swinging_ = false;
        Halt();
        return;
    }
    // A timestamp rather than a timed sequence: a swing every cooldown allocates nothing.
    if (swinging_ && Time::Now() >= blowAt_) LandBlow();
    SceneObject* target = CurrentPlayer();
    if (!target || Stunned() || PlayerDown(*target)) {
        Halt();
        return;
    }
    const float dt = Time::FixedDeltaTime();
    Vec3 to = Flat(target->transform().position() - transform().position());
    const float distance = glm::length(to);
    if (distance > DetectRange) {
        Halt();
        return;
    }

    // Face the player.
    if (distance > 1e-4f) {
        const float wanted = glm::degrees(std::atan2(to.x, to.z));
        const float current = transform().eulerAngles().y;
        float turn = std::remainder(wanted - current, 360.0f);
        const float step = TurnSpeed * dt;
        if (std::fabs(turn) > step) turn = turn > 0 ? step : -step;
        transform().SetEulerAngles({0.0f, current + turn, 0.0f});
    }

    if (distance > AttackRange + kArriveSlack) {
        const Vec3 step = (to / distance) * MoveSpeed;
        if (body_ && !body_->isKinematic) {
            body_->SetVelocity({step.x, body_->velocity().y, step.z});
        } else {
            const float advance = std::fmin(MoveSpeed * dt, distance - AttackRange);
            transform().SetPosition(transform().position() + (to / distance) * advance);
        }
        if (animator_) animator_->SetFloat(kForwardParam, 1.0f);
        return;
    }

    Halt();
    if (!swinging_ && Time::Now() >= nextSwing_) {
        nextSwing_ = Time::Now() + AttackCooldown;
        blowAt_ = Time::Now() + HitDelay;
        swinging_ = true;
        if (animator_) animator_->SetTrigger(kAttack);
    }
}

void EnemyMelee::LandBlow() {
    swinging_ = false;
    // The blow lands only on a player still in reach, from an enemy still standing.
    if (dead || (animator_ && animator_->GetBool(kDead)) || Stunned() || !InReach() || PlayerDown(*player)) return;
    player->SendMessage(kApplyDamage, Arg::Float(Damage));
}

void EnemyMelee::OnDisable() { swinging_ = false; }

void EnemyMelee::Describe(TypeBuilder<EnemyMelee>& t) {
    t.Field("player", &EnemyMelee::player)
        .Field("DetectRange", &EnemyMelee::DetectRange)
        .Field("AttackRange", &EnemyMelee::AttackRange)
        .Field("MoveSpeed", &EnemyMelee::MoveSpeed)
        .Field("TurnSpeed", &EnemyMelee::TurnSpeed)
        .Field("Damage", &EnemyMelee::Damage)
        .Field("AttackCooldown", &EnemyMelee::AttackCooldown)
        .Field("HitDelay", &EnemyMelee::HitDelay)
        .Field("dead", &EnemyMelee::dead);
}
