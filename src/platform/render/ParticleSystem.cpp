/*
 * Simulates particles on the CPU in world space and appends them to a draw list on request. Update
 * passes the clock's deltaTime to Simulate, which cuts it into steps of at most 1/30 s. Step
 * moves, collides, ages and removes the living before it emits, so a newborn first moves in the
 * following step. Strikes from all steps of one Simulate call gather in events_, and Report sends
 * the messages afterwards. Awake has to run before the first emission if randomSeed is to decide
 * the draws, since rng_ otherwise still holds its default seed.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/EffectRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Message.h"
#include "platform/scene/Transform.h"
#include "platform/services/Log.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMaxStep = 1.0f / 30.0f; // longer frames are split, so strikes are not skipped
constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

float Uniform(std::mt19937& rng) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

// A uniform height z plus a uniform angle covers the sphere evenly, because bands of equal height
// have equal area. For example z = 0.6 gives a ring of radius 0.8. The max keeps rounding from
// handing sqrt a negative number.
Vec3 UnitVector(std::mt19937& rng) {
    const float z = Uniform(rng) * 2 - 1, a = Uniform(rng) * 2 * kPi;
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// Clamps a finite value and replaces NaN or infinity with the fallback, as clamp alone would let
// NaN through. With limits 0..90 and fallback 25, an angle of 120 becomes 90 and NaN becomes 25.
float Usable(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

} // namespace

void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& t) {
    t.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
}

void ParticleColorKey::Describe(TypeBuilder<ParticleColorKey>& t) {
    t.Field("time", &ParticleColorKey::time).Field("color", &ParticleColorKey::color);
}

void ParticleSystem::Awake() {
    // seeded_ keeps a repeated Awake from restarting the random sequence.
    if (!seeded_) {
        rng_.seed(randomSeed != 0 ? static_cast<unsigned>(randomSeed)
                                  : static_cast<unsigned>(gameObject().world().random().Range(1, 0x7fffffff)));
        seeded_ = true;
    }
    Reserve();
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Add(*this, s.particleSystems);
}

void ParticleSystem::OnDisable() {
    auto& s = gameObject().world().System<RenderScene>();
    s.Remove(*this, s.particleSystems);
}

// Cheap to call from Emit and Simulate, because it returns at once while the clamped limit is
// unchanged. reservedFor_ starts at -1, so the first call gets through even when maxParticles is
// 0; a negative maxParticles counts as 0.
void ParticleSystem::Reserve() {
    const int want = std::clamp(maxParticles, 0, kMaxParticlesLimit);
    if (want == reservedFor_) return;
    if (maxParticles > kMaxParticlesLimit)
        Log::Warning(gameObject().Path() + ": ParticleSystem: maxParticles " + std::to_string(maxParticles) +
                     " is over " + std::to_string(kMaxParticlesLimit) + "; using " +
                     std::to_string(kMaxParticlesLimit));
    reservedFor_ = want;
    particles_.reserve(static_cast<std::size_t>(want));
    // The capacities of events_ and struck_ double as their limits in Step and Report, so these
    // reserves decide how many strikes can be recorded. A limit of 100 particles asks for 100
    // events, one of 5000 for 1024.
    events_.reserve(static_cast<std::size_t>(std::min(want, 1024)));
    struck_.reserve(16);
    if (particles_.size() > static_cast<std::size_t>(want)) particles_.resize(static_cast<std::size_t>(want));
}

// Does nothing while already emitting, so repeated calls do not restart the cycle.
void ParticleSystem::Play() {
    if (playing_ && emitting_) return;
    // Stopped, or a one-shot whose cycle ended: a fresh cycle (the living particles stay).
    cycleTime_ = 0;
    emitCarry_ = 0;
    playing_ = emitting_ = true;
    // Bursts at time 0 come out at once, before the first step.
    for (const ParticleBurst& b : bursts)
        if (b.time <= 0) Emit(b.count);
}

// isPlaying turns false at once, yet Step goes on moving the living because it moves them whatever
// the flags say.
void ParticleSystem::Stop() { playing_ = emitting_ = false; }

// Leaves the flags and the cycle time alone, so a playing system emits again in its next step.
// Clearing a vector keeps its capacity, which the strike limits rely on.
void ParticleSystem::Clear() {
    particles_.clear();
    events_.clear();
    struck_.clear();
}

void ParticleSystem::Emit(int count) {
    // Must come before the loop: until the first Reserve, reservedFor_ is -1, which as a size_t
    // would be no limit at all.
    Reserve();
    for (int i = 0; i < count && particles_.size() < static_cast<std::size_t>(reservedFor_); ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    const Mat4& m = transform().localToWorldMatrix();
    const float r = Usable(radius, 0, 1e4f, 1);
    Vec3 local{0.0f}, dir{0, 0, 1};
    if (shape == ParticleShape::Sphere) {
        dir = UnitVector(rng_);
        // Volume grows with the cube of the distance, so the cube root spreads births evenly
        // through the ball: a draw of 0.125 lands at half the radius.
        local = dir * (r * std::cbrt(Uniform(rng_)));
    } else {
        // A point on the base disc; the direction leans out with the point, up to the cone angle.
        const float a = Uniform(rng_) * 2 * kPi, d = std::sqrt(Uniform(rng_));
        const float half = glm::radians(Usable(angle, 0, 90, 25));
        local = Vec3(std::cos(a) * d * r, std::sin(a) * d * r, 0);
        // The lean grows linearly with the distance from the centre: halfway out at an angle of 25
        // it is 12.5 degrees. With radius 0 every point is the centre, so lean and heading take
        // draws of their own.
        const float lean = half * (r > 0 ? d : std::sqrt(Uniform(rng_)));
        const float b = r > 0 ? a : Uniform(rng_) * 2 * kPi;
        dir = Vec3(std::cos(b) * std::sin(lean), std::sin(b) * std::sin(lean), std::cos(lean));
    }
    Vec3 worldDir = glm::mat3(m) * dir;
    // Normalizing keeps the object's scale out of the speed. A matrix that flattens the direction
    // to nothing would make normalize divide by zero, hence the fixed +Z.
    worldDir = glm::dot(worldDir, worldDir) > 1e-12f ? glm::normalize(worldDir) : Vec3(0, 0, 1);
    Particle p;
    p.position = Vec3(m * Vec4(local, 1.0f));
    // An upper value not above the lower one gives the lower one and uses up no random number: 5
    // with a maximum of 0 gives 5, with 8 something between 5 and 8.
    auto draw = [this](float lo, float hi) { return hi > lo ? lo + (hi - lo) * Uniform(rng_) : lo; };
    p.velocity = worldDir * draw(Usable(startSpeed, -1e4f, 1e4f, 0), Usable(startSpeedMax, -1e4f, 1e4f, 0));
    p.age = 0;
    p.lifetime = draw(Usable(startLifetime, 0, 1e6f, 0), Usable(startLifetimeMax, 0, 1e6f, 0));
    p.size = draw(Usable(startSize, 0, 1e4f, 0), Usable(startSizeMax, 0, 1e4f, 0));
    // Storing no particle without a lifetime keeps the division in AppendParticles away from zero.
    if (p.lifetime <= 0) return;
    particles_.push_back(p);
}

// Looks through the systems the world already lists and caches a match in physics_. Without one it
// returns kDefaultGravity and searches again on the next call.
Vec3 ParticleSystem::Gravity() {
    if (!physics_)
        for (WorldSystem* s : gameObject().world().systems())
            if (auto* ps = dynamic_cast<PhysicsSystem*>(s)) physics_ = ps;
    return physics_ ? physics_->gravity() : kDefaultGravity;
}

void ParticleSystem::Update() { Simulate(gameObject().world().clock().deltaTime); }

void ParticleSystem::Simulate(float dt) {
    // Written this way round to turn away NaN as well. It returns before the clearing, so a frame
    // with no time keeps the previous strikes readable.
    if (!(dt > 0)) return;
    Reserve();
    events_.clear();
    struck_.clear();
    // Time beyond one second is dropped, which bounds the work to about 30 steps. A dt of 0.05
    // makes two steps of 0.025.
    const int steps = static_cast<int>(std::ceil(std::min(dt, 1.0f) / kMaxStep));
    const float h = std::min(dt, 1.0f) / static_cast<float>(std::max(steps, 1));
    for (int i = 0; i < steps; ++i) Step(h);
    // Waits until the steps are done, so that handlers calling Clear or Emit cannot change
    // particles_ while Step walks it.
    if (!events_.empty() && sendCollisionMessages) Report();
}

void ParticleSystem::Step(float dt) {
    // Move and age the living.
    const bool anyGravity = gravityModifier != 0 && std::isfinite(gravityModifier);
    const Vec3 g = anyGravity ? Gravity() * gravityModifier : Vec3(0.0f);
    // Fetched before the loop because the raycast below uses physics_ without a null check.
    if (collision && !physics_) physics_ = &gameObject().world().System<PhysicsSystem>();
    const float bounceK = Usable(bounce, 0, 2, 1), dampenK = Usable(dampen, 0, 1, 0),
                lossK = Usable(lifetimeLoss, 0, 1, 0);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        p.velocity += g * dt;
        const Vec3 move = p.velocity * dt;
        const float len = glm::length(move);
        RaycastHit hit;
        // The ray is as long as this step's move, so it finds what lies on the way. The length
        // test also guards the division by len.
        if (collision && len > 1e-6f &&
            physics_->Raycast(p.position, move / len, &hit, len, collidesWith, QueryTriggerInteraction::Ignore)) {
            ParticleCollisionEvent e;
            e.intersection = hit.point;
            e.normal = hit.normal;
            e.velocity = p.velocity;
            e.collider = hit.collider;
            // Prefers the body's object, so strikes on several colliders of one body count for the
            // same object.
            e.other = hit.rigidbody  ? &hit.rigidbody->gameObject()
                      : hit.collider ? &hit.collider->gameObject()
                                     : nullptr;
            // Stays within the reserved room, so no allocation happens here. A strike past the
            // limit still bounces the particle but is not recorded.
            if (events_.size() < events_.capacity()) events_.push_back(e);
            const Vec3 n = glm::dot(hit.normal, hit.normal) > 1e-12f ? glm::normalize(hit.normal) : -move / len;
            // Negative when heading into the surface. Velocity (3, -4, 0) on normal (0, 1, 0)
            // gives -4; bounce 1 then leaves (3, 4, 0), bounce 0.5 leaves (3, 2, 0) and bounce 0
            // slides on with (3, 0, 0).
            const float into = glm::dot(p.velocity, n);
            Vec3 v = p.velocity;
            if (into < 0) v -= (1 + bounceK) * into * n; // reflect the part going into the surface, scaled by bounce
            p.velocity = v * (1 - dampenK);
            // Set slightly off the surface so that the next ray does not start on it. The rest of
            // this step's move is given up.
            p.position = hit.point + n * 1e-3f;
            // The loss is charged as age, so it also moves the particle along its colour keys: a
            // loss of 0.2 on a lifetime of 5 ages it by 1 second.
            p.age += lossK * p.lifetime;
        } else {
            p.position += move;
        }
        if (p.age >= p.lifetime) {
            particles_[i] = particles_.back(); // order does not matter; no shifting
            particles_.pop_back();
            // i stays put, because the particle swapped into this slot has not been stepped yet.
            continue;
        }
        ++i;
    }

    // Emit.
    if (emitting_) {
        // The minimum is longer than the longest step of 1/30 s, so with a steady duration a step
        // passes the cycle's end at most once and one subtraction is enough.
        const float cycle = std::max(duration, 0.05f);
        const float before = cycleTime_;
        float after = before + dt;
        // At most a million a second: the store caps what lives anyway, and the count stays an int.
        const float rate = std::isfinite(rateOverTime) ? std::clamp(rateOverTime, 0.0f, 1e6f) : 0;
        // Carries the fraction over between steps: a rate of 10 at 1/60 s adds about 0.17, so
        // roughly every sixth step emits one. Particles refused by a full store are not owed
        // later.
        emitCarry_ += rate * dt;
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        // The range excludes before and includes after, so neighbouring steps do not fire the same
        // burst twice.
        for (const ParticleBurst& b : bursts)
            if (b.time > before && b.time <= std::min(after, cycle)) Emit(b.count);
        // With a cycle of 5, a step from 4.98 to 5.01 wraps to 0.01, keeping the overshoot so that
        // cycles do not drift.
        if (after >= cycle) {
            if (looping) {
                after -= cycle;
                for (const ParticleBurst& b : bursts)
                    if (b.time <= after) Emit(b.count); // the next cycle's early bursts, time 0 included
            } else {
                after = cycle;
                emitting_ = false;
            }
        }
        cycleTime_ = after;
    }
    // A one-shot counts as playing until its last particle is gone.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

namespace {
// Tells one object's components of a strike: those overriding OnParticleCollision get the call,
// the others may take it as a message by that name (its argument is the object named).
void Tell(const Ref<SceneObject>& receiver, const Ref<SceneObject>& named) {
    static const Message kParticleCollision{"OnParticleCollision"};
    SceneObject* to = receiver.Get();
    // Both handles are resolved anew on each turn and the size is read again, since a handler may
    // destroy either object or change the component list.
    for (std::size_t i = 0; to && i < to->components().size(); ++i) {
        SceneObject* arg = named.Get();
        if (!arg) return; // a handler destroyed it
        Component* c = to->components()[i].get();
        if (c->IsDestroyed()) continue;
        if (c->Type().Has(kCbOnParticleCollision))
            c->OnParticleCollision(*arg);
        else if (const MethodInfo* m = c->Type().Handler(kParticleCollision.Id()))
            m->call(*c, Arg::Of(arg));
        to = receiver.Get();
    }
}
} // namespace

// Lists each struck object once, so fifty particles hitting one wall lead to one call per handler
// and Simulate. Objects beyond the capacity of struck_ get no message, though their strikes stay
// in events_.
void ParticleSystem::Report() {
    for (const ParticleCollisionEvent& e : events_)
        if (e.other && std::find(struck_.begin(), struck_.end(), e.other) == struck_.end() &&
            struck_.size() < struck_.capacity())
            struck_.push_back(e.other);
    // Handlers may destroy either side or deactivate us; the handles notice.
    const Ref<SceneObject> self(&gameObject());
    for (std::size_t k = 0; k < struck_.size() && self; ++k) {
        // Copied rather than referenced, because a handler may call Clear and empty struck_ under
        // the loop.
        const Ref<SceneObject> other = struck_[k];
        Tell(self, other);
        // The struck object hears of it too, naming the emitter's object.
        Tell(other, self);
    }
}

// Matches the object stored in the event, so for a collider that belongs to a body, ask with the
// body's object.
int ParticleSystem::GetCollisionEvents(const SceneObject& other, std::vector<ParticleCollisionEvent>& out) const {
    out.clear();
    for (const ParticleCollisionEvent& e : events_)
        if (e.other.Get() == &other) out.push_back(e);
    return static_cast<int>(out.size());
}

// Finds the nearest key on either side of life by scanning, so the keys need no sorting. Before
// the first key or after the last, that key's colour holds. Between keys at 0.2 and 0.6, a life of
// 0.3 blends a quarter of the way.
Color ParticleSystem::ColorAt(float life) const {
    if (colorOverLifetime.empty()) return startColor;
    const ParticleColorKey* lo = nullptr;
    const ParticleColorKey* hi = nullptr;
    for (const ParticleColorKey& k : colorOverLifetime) {
        if (k.time <= life && (!lo || k.time >= lo->time)) lo = &k;
        if (k.time >= life && (!hi || k.time < hi->time)) hi = &k;
    }
    Color c;
    if (!lo)
        c = hi->color;
    else if (!hi || hi->time <= lo->time)
        c = lo->color;
    else
        c = LerpColor(lo->color, hi->color, (life - lo->time) / (hi->time - lo->time));
    return MulColor(startColor, c);
}

// Appends without clearing, so several systems can fill one list.
void ParticleSystem::AppendParticles(std::vector<ParticleInstance>& out) const {
    for (const Particle& p : particles_) out.push_back({p.position, p.size, ColorAt(p.age / p.lifetime)});
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startLifetimeMax", &ParticleSystem::startLifetimeMax)
        .Field("startSpeedMax", &ParticleSystem::startSpeedMax)
        .Field("startSizeMax", &ParticleSystem::startSizeMax)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("radius", &ParticleSystem::radius)
        .Field("angle", &ParticleSystem::angle)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("collision", &ParticleSystem::collision)
        .Field("collidesWith", &ParticleSystem::collidesWith)
        .Field("bounce", &ParticleSystem::bounce)
        .Field("dampen", &ParticleSystem::dampen)
        .Field("lifetimeLoss", &ParticleSystem::lifetimeLoss)
        .Field("sendCollisionMessages", &ParticleSystem::sendCollisionMessages)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Emit", &ParticleSystem::Emit);
}

} // namespace engine
