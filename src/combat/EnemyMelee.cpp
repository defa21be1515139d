#include "combat/EnemyMelee.h"

#include <algorithm>
#include <cmath>

#include "combat/FightRoster.h"
#include "combat/HealthManager.h"
#include "level/EnemyHealthManager.h"
#include "platform/math/Math.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
const NameId kForwardParam = InternName("Forward");
const NameId kAttack = InternName("Attack");
const NameId kWindUp = InternName("WindUp");
const NameId kBlock = InternName("Block");
const NameId kDead = InternName("Dead");
const NameId kHit = InternName("Hit");
const NameId kMelee = InternName("Melee");
const NameId kSword = InternName("Sword");
const NameId kPlayerTag = InternName("Player");
const Message kApplyDamage{"ApplyDamage"};

// Arrival is reached a little short of the exact range (float steps never land on it), and a
// blow still lands on a player who stepped just out of it during the swing.
constexpr float kArriveSlack = 0.02f;
constexpr float kReachSlack = 0.25f;
constexpr float kRecoverTime = 0.35f; // after the blow, before the turn passes on
constexpr float kBlockReach = 0.9f;   // beyond AttackRange: a swing this near is worth a guard
constexpr float kBlockFacing = 0.5f;  // cos of the widest angle to the player it guards against
constexpr float kStandReach = 0.5f;   // beyond AttackRange: a player this near is fought, not circled
constexpr float kSpacing = 1.4f;      // circling enemies keep this far apart
constexpr float kFlankDone = 0.94f;
constexpr float kWaterMargin = 0.6f;    // enemies keep this far from water
constexpr float kWaterLookAhead = 0.8f;
constexpr float kBackOff = 0.6f;        // seconds after its swing an enemy heads back to the ring
constexpr float kApproachPatience = 4;  // seconds an attacker may take to reach its reach   // cos of the angle from the player's back that counts as behind

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

std::vector<EnemyMelee*>& AllFighters() {
    static std::vector<EnemyMelee*> fighters;
    return fighters;
}
} // namespace

std::vector<EnemyMelee*>& EnemyMelee::Fighters() const { return AllFighters(); }

void EnemyMelee::Start() {
    animator_ = gameObject().GetComponent<Animator>();
    body_ = gameObject().GetComponent<Rigidbody>();
    health_ = gameObject().GetComponent<EnemyHealthManager>();
    nextSwing_ = Time::Now();
    readySince_ = Time::Now();
    for (SceneObject* w : gameObject().world().FindGameObjectsWithTag("Water"))
        for (BoxCollider* box : w->GetComponents<BoxCollider>()) water_.push_back({box});
    // Neighbours circle opposite ways rather than in a queue.
    circleSign_ = gameObject().world().random().Range(0, 2) == 0 ? 1.0f : -1.0f;
}

void EnemyMelee::OnEnable() {
    auto& all = Fighters();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void EnemyMelee::OnDisable() {
    ReleaseToken();
    if (phase_ == Phase::Blocking) EndBlock(Time::Now());
    blowPending_ = false;
    phase_ = Phase::Waiting;
    auto& all = Fighters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

SceneObject* EnemyMelee::CurrentPlayer() {
    // The forms take turns being active; follow whichever one is.
    SceneObject* p = player.Get();
    if (!p || !p->activeInHierarchy() || !p->CompareTag(kPlayerTag)) {
        player = gameObject().world().FindWithTag("Player");
        p = player.Get();
    }
    return p;
}

Vec3 EnemyMelee::Position() const {
    // Each enemy's place is read by every other one each step (their spacing): kept while the
    // pose stays (read the pose, then its version).
    const Transform& t = transform();
    if (!positionKnown_ || t.version() != positionVersion_) {
        position_ = t.position();
        positionVersion_ = t.version();
        positionKnown_ = true;
    }
    return position_;
}

bool EnemyMelee::PlayerDown(const SceneObject& target) const {
    const HealthManager* health = PartsOf(target).health;
    return health && health->PlayerDead;
}

bool EnemyMelee::PlayerSwinging(const SceneObject& target) {
    const auto* anim = target.GetComponent<Animator>();
    return anim && (anim->GetBool(kMelee) || anim->GetBool(kSword));
}

bool EnemyMelee::Stunned() const { return animator_ && animator_->GetCurrentAnimatorStateInfo(0).IsName(kHit); }

const EnemyMelee::TargetParts& EnemyMelee::PartsOf(const SceneObject& target) const {
    // Looked up again only when a component of the target came, went or was switched (each
    // stamps its object), or the target is another object.
    TargetParts& parts = targetParts_;
    if (parts.of == &target && parts.stamp == target.TreeStamp()) return parts;
    parts.of = &target;
    parts.stamp = target.TreeStamp();
    parts.health = target.GetComponent<HealthManager>();
    parts.solids.clear();
    for (const auto& component : target.components()) {
        if (component->IsDestroyed() || !component->Type().IsA(TypeOf<Collider>())) continue;
        const auto& c = static_cast<const Collider&>(*component);
        if (c.Type().IsA(TypeOf<BoxCollider>())) parts.solids.push_back({&c, SolidKind::Box});
        else if (c.Type().IsA(TypeOf<CapsuleCollider>())) parts.solids.push_back({&c, SolidKind::Capsule});
        else if (c.Type().IsA(TypeOf<SphereCollider>())) parts.solids.push_back({&c, SolidKind::Sphere});
        // planes and meshes are ground, not a body
    }
    return parts;
}

float EnemyMelee::GapTo(const SceneObject& target) const {
    // To the form's body, not its pivot: a car's nose is two metres from its middle. Seen from
    // above, to the nearest solid collider on the form's own object; without one, the pivot.
    const Vec3 at = Position();
    const Transform& body = target.transform();
    float gap = glm::length(Flat(body.position() - at));
    bool found = false;
    float nearest = 0;
    for (const Solid& solid : PartsOf(target).solids) {
        const Collider& c = *solid.collider;
        if (c.IsDestroyed() || !c.enabled() || c.isTrigger) continue;
        float d = 0;
        if (solid.kind == SolidKind::Box) {
            const auto& box = static_cast<const BoxCollider&>(c);
            const Vec3 half = box.size * 0.5f;
            const Vec3 local = glm::clamp(body.InverseTransformPoint(at) - box.center, -half, half);
            d = glm::length(Flat(body.TransformPoint(local + box.center) - at));
        } else {
            const Vec3 scale = glm::abs(body.lossyScale());
            const float radius = solid.kind == SolidKind::Capsule
                                     ? static_cast<const CapsuleCollider&>(c).radius * std::max(scale.x, scale.z)
                                     : static_cast<const SphereCollider&>(c).radius * std::max({scale.x, scale.y, scale.z});
            d = std::max(0.0f, glm::length(Flat(body.TransformPoint(c.center) - at)) - radius);
        }
        nearest = found ? std::min(nearest, d) : d;
        found = true;
    }
    if (found) gap = nearest;
    return gap;
}

bool EnemyMelee::InReach() const {
    if (!player || !player->activeInHierarchy()) return false;
    return GapTo(*player) <= AttackRange + kReachSlack;
}

void EnemyMelee::Halt() {
    if (body_ && !body_->isKinematic) {
        const Vec3 v = body_->velocity();
        body_->SetVelocity({0.0f, v.y, 0.0f});
    }
    if (animator_) animator_->SetFloat(kForwardParam, 0.0f);
}

bool EnemyMelee::Wet(Vec3 point) const {
    for (const Water& water : water_) {
        const BoxCollider* box = water.box.Get();
        if (!box || !box->gameObject().activeInHierarchy()) continue;
        // The inverse kept while the water's pose stays (read the pose, then its version).
        const Transform& t = box->transform();
        if (t.version() != water.version || !water.known) {
            water.toLocal = glm::inverse(t.localToWorldMatrix());
            water.version = t.version();
            water.known = true;
        }
        const Vec3 local = Vec3(water.toLocal * Vec4(point, 1.0f)) - box->center;
        const Vec3 half = box->size * 0.5f + Vec3(kWaterMargin);
        if (std::fabs(local.x) < half.x && std::fabs(local.z) < half.z) return true;
    }
    return false;
}

void EnemyMelee::Move(Vec3 velocity, float dt) {
    const float speed = glm::length(velocity);
    if (speed > 1e-4f && !water_.empty()) {
        // Water ahead: the way round nearest the one wanted, or stand.
        const Vec3 at = Position();
        const Vec3 ahead = velocity / speed;
        bool dry = !Wet(at + ahead * kWaterLookAhead);
        for (float degrees : {50.0f, -50.0f, 100.0f, -100.0f}) {
            if (dry) break;
            const float a = glm::radians(degrees);
            const Vec3 turned{ahead.x * std::cos(a) - ahead.z * std::sin(a), 0.0f, ahead.x * std::sin(a) + ahead.z * std::cos(a)};
            if (!Wet(at + turned * kWaterLookAhead)) {
                velocity = turned * speed;
                dry = true;
            }
        }
        if (!dry) {
            Halt();
            return;
        }
    }
    if (body_ && !body_->isKinematic)
        body_->SetVelocity({velocity.x, body_->velocity().y, velocity.z});
    else
        transform().SetPosition(transform().position() + velocity * dt);
    if (animator_) animator_->SetFloat(kForwardParam, std::min(1.0f, glm::length(velocity) / std::max(MoveSpeed, 1e-3f)));
}

void EnemyMelee::Face(Vec3 to, float dt) {
    if (glm::length(to) <= 1e-4f) return;
    const float wanted = glm::degrees(std::atan2(to.x, to.z));
    // The heading alone (eulerAngles().y to the bit): every step, and most steps turn a little.
    const float current = YawFromQuat(transform().rotation());
    float turn = std::remainder(wanted - current, 360.0f);
    const float step = TurnSpeed * dt;
    if (std::fabs(turn) > step) turn = turn > 0 ? step : -step;
    // A turn leaves the position as it is: the kept one stays good.
    const bool kept = positionKnown_ && transform().version() == positionVersion_;
    transform().SetEulerAngles({0.0f, current + turn, 0.0f});
    if (kept) positionVersion_ = transform().version();
}

bool EnemyMelee::TakeToken(double now) {
    if (token_) return true;
    if (now < nextSwing_) return false;
    World* here = &gameObject().world();
    int holders = 0;
    for (const EnemyMelee* e : Fighters()) {
        if (e == this || &e->gameObject().world() != here || e->dead) continue;
        if (e->token_) ++holders;
        // The one waiting longest goes first (ties: the earlier in the list).
        else if (e->phase_ == Phase::Circling && now >= e->nextSwing_ && e->readySince_ < readySince_)
            return false;
    }
    if (holders >= std::max(MaxAttackers, 1)) return false;
    token_ = true;
    return true;
}

void EnemyMelee::ReleaseToken() {
    if (!token_) return;
    token_ = false;
    nextSwing_ = Time::Now() + AttackCooldown;
    readySince_ = nextSwing_;
}

void EnemyMelee::StartBlock(double now) {
    phase_ = Phase::Blocking;
    phaseEnds_ = now + BlockTime;
    if (health_) health_->Guard = BlockShare;
    if (animator_) animator_->SetBool(kBlock, true);
}

void EnemyMelee::EndBlock(double now) {
    phase_ = Phase::Circling;
    nextBlock_ = now + BlockCooldown;
    if (health_) health_->Guard = 0;
    if (animator_) {
        animator_->SetBool(kBlock, false);
        animator_->ResetTrigger(kHit); // blows taken behind the guard flinch nothing later
    }
}

void EnemyMelee::Circle(const SceneObject& target, Vec3 to, float distance, float gap, float dt) {
    // The player came to fight: stand and face it (unless just back from a swing of its own).
    if (gap <= AttackRange + kStandReach && Time::Now() >= backOffUntil_) {
        Halt();
        return;
    }
    const Vec3 out = -to / distance; // from the player to this enemy
    const Vec3 tangent{out.z, 0.0f, -out.x};
    float side = circleSign_;
    float around = CircleSpeed;
    if (Flank > 0) {
        // Work round toward the player's back, by the shorter way.
        const Vec3 back = -Flat(target.transform().forward());
        if (glm::length(back) > 1e-3f) {
            const Vec3 b = glm::normalize(back);
            const float cross = out.x * b.z - out.z * b.x;
            if (glm::dot(out, b) < kFlankDone) side = cross < 0 ? 1.0f : -1.0f;
            around = glm::dot(out, b) < kFlankDone ? CircleSpeed * (0.5f + Flank) : 0.0f;
        }
    }
    const float radial = std::clamp(distance - CircleRadius, -1.0f, 1.0f) * MoveSpeed;
    Vec3 velocity = tangent * (side * around) - out * radial;
    // Keep apart from the other circlers.
    const World* here = &gameObject().world();
    const Vec3 at = Position();
    for (const EnemyMelee* e : Fighters()) {
        if (e == this || e->dead || &e->gameObject().world() != here) continue;
        const Vec3 away = Flat(at - e->Position());
        const float apart = glm::length(away);
        if (apart > 1e-3f && apart < kSpacing) velocity += away / apart * ((kSpacing - apart) / kSpacing * MoveSpeed);
    }
    const float speed = glm::length(velocity);
    if (speed > MoveSpeed) velocity *= MoveSpeed / speed;
    if (speed < 0.05f) {
        Halt();
        return;
    }
    Move(velocity, dt);
}

void EnemyMelee::FixedUpdate() {
    if (dead) return;
    const double now = Time::Now();
    if (animator_ && animator_->GetBool(kDead)) {
        dead = true;
        blowPending_ = false;
        ReleaseToken();
        if (phase_ == Phase::Blocking) EndBlock(now);
        phase_ = Phase::Waiting;
        Halt();
        return;
    }
    // A timestamp rather than a timed sequence: a swing every cooldown allocates nothing.
    if (blowPending_ && now >= blowAt_) LandBlow();
    SceneObject* target = CurrentPlayer();
    const bool stunned = Stunned();
    if (!target || stunned || PlayerDown(*target)) {
        // A flinch costs the swing being wound up or thrown, and the turn.
        if (phase_ == Phase::WindingUp || phase_ == Phase::Approaching || (stunned && phase_ == Phase::Striking)) {
            blowPending_ = false;
            phase_ = Phase::Circling;
            ReleaseToken();
            if (animator_) animator_->ResetTrigger(kWindUp);
        }
        if (phase_ == Phase::Blocking) EndBlock(now);
        Halt();
        return;
    }
    const float dt = Time::FixedDeltaTime();
    const Vec3 to = Flat(target->transform().position() - Position());
    const float distance = glm::length(to);
    const float gap = GapTo(*target); // what the reach is measured against
    const bool holding = !FightRoster::MayEngage(*this, distance); // out of range, or waiting its place
    if (holding && phase_ != Phase::WindingUp && phase_ != Phase::Striking) {
        if (phase_ == Phase::Blocking) EndBlock(now);
        ReleaseToken();
        phase_ = Phase::Waiting;
        Halt();
        return;
    }
    Face(to, dt);

    switch (phase_) {
    case Phase::Blocking:
        Halt();
        if (now >= phaseEnds_) EndBlock(now);
        return;
    case Phase::WindingUp:
        Halt();
        if (now >= phaseEnds_) {
            phase_ = Phase::Striking;
            blowAt_ = now + HitDelay;
            blowPending_ = true;
            phaseEnds_ = blowAt_ + kRecoverTime;
            if (animator_) animator_->SetTrigger(kAttack);
        }
        return;
    case Phase::Striking:
        Halt();
        if (!blowPending_ && now >= phaseEnds_) {
            phase_ = Phase::Circling;
            ReleaseToken();
            backOffUntil_ = now + kBackOff; // the next one's turn: clear the way to the ring
        }
        return;
    case Phase::Waiting:
        phase_ = Phase::Circling;
        readySince_ = std::max(readySince_, now);
        break;
    case Phase::Circling:
    case Phase::Approaching: break;
    }

    if (TakeToken(now)) {
        if (phase_ != Phase::Approaching) approachSince_ = now;
        phase_ = Phase::Approaching;
        if (now - approachSince_ > kApproachPatience) { // cannot get there (water, a wall): next one's turn
            phase_ = Phase::Circling;
            ReleaseToken();
            Circle(*target, to, distance, gap, dt);
            return;
        }
        if (gap > AttackRange + kArriveSlack) {
            const float speed = (body_ && !body_->isKinematic) ? MoveSpeed : std::fmin(MoveSpeed, (gap - AttackRange) / dt);
            Move(to / distance * speed, dt);
            return;
        }
        Halt();
        phase_ = Phase::WindingUp;
        phaseEnds_ = now + WindUpTime;
        if (animator_) animator_->SetTrigger(kWindUp);
        return;
    }

    // Waiting for a turn: guard against a swing coming its way, else circle.
    if (BlockChance > 0 && now >= nextBlock_ && gap <= AttackRange + kBlockReach && PlayerSwinging(*target)) {
        const Vec3 facing = Flat(transform().forward());
        const bool faces = glm::length(facing) > 1e-3f && glm::dot(glm::normalize(facing), to / distance) >= kBlockFacing;
        if (faces && gameObject().world().random().Value() < BlockChance) {
            Halt();
            StartBlock(now);
            return;
        }
        if (faces) nextBlock_ = now + BlockCooldown;
    }
    Circle(*target, to, distance, gap, dt);
}

void EnemyMelee::LandBlow() {
    blowPending_ = false;
    // The blow lands only on a player still in reach, from an enemy still standing.
    if (dead || (animator_ && animator_->GetBool(kDead)) || Stunned() || !InReach() || PlayerDown(*player)) return;
    player->SendMessage(kApplyDamage, Arg::Float(Damage));
}

void EnemyMelee::Describe(TypeBuilder<EnemyMelee>& t) {
    t.Field("player", &EnemyMelee::player)
        .Field("DetectRange", &EnemyMelee::DetectRange)
        .Field("AttackRange", &EnemyMelee::AttackRange)
        .Field("MoveSpeed", &EnemyMelee::MoveSpeed)
        .Field("TurnSpeed", &EnemyMelee::TurnSpeed)
        .Field("Damage", &EnemyMelee::Damage)
        .Field("AttackCooldown", &EnemyMelee::AttackCooldown)
        .Field("WindUpTime", &EnemyMelee::WindUpTime)
        .Field("HitDelay", &EnemyMelee::HitDelay)
        .Field("MaxAttackers", &EnemyMelee::MaxAttackers)
        .Field("MaxEngaged", &EnemyMelee::MaxEngaged)
        .Field("CircleRadius", &EnemyMelee::CircleRadius)
        .Field("CircleSpeed", &EnemyMelee::CircleSpeed)
        .Field("Flank", &EnemyMelee::Flank)
        .Field("BlockChance", &EnemyMelee::BlockChance)
        .Field("BlockTime", &EnemyMelee::BlockTime)
        .Field("BlockCooldown", &EnemyMelee::BlockCooldown)
        .Field("BlockShare", &EnemyMelee::BlockShare)
        .Field("dead", &EnemyMelee::dead);
}
