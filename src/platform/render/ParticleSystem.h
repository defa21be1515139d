#pragma once
// A particle emitter: particles born from a sphere or cone on the object, moving in world space
// under gravity, coloured over their life, drawn as camera-facing quads; optionally bouncing off
// colliders and telling the emitter's object (OnParticleCollision) what they struck.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

namespace engine {

struct ParticleInstance;
class PhysicsSystem;

enum class ParticleShape { Sphere, Cone };

// `count` particles at `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0;
    int count = 30;
    static void Describe(TypeBuilder<ParticleBurst>& t);
};

// A colour at a fraction (0..1) of a particle's life.
struct ParticleColorKey {
    float time = 0;
    Color color{1, 1, 1, 1};
    static void Describe(TypeBuilder<ParticleColorKey>& t);
};

// One particle striking a collider.
struct ParticleCollisionEvent {
    Vec3 intersection{0.0f};
    Vec3 normal{0.0f};
    Vec3 velocity{0.0f};    // just before the strike
    Ref<SceneObject> other; // the struck body's object, or the collider's without a body
    Ref<Collider> collider;
};

class ParticleSystem : public Component {
    TRIFORM_COMPONENT(ParticleSystem, Component)
public:
    // Hard cap on maxParticles; the store is sized once per change of maxParticles.
    static constexpr int kMaxParticlesLimit = 100000;

    float duration = 5; // seconds of one cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    // Above the start value: each particle draws its own between the two (0: all the same).
    float startLifetimeMax = 0;
    float startSpeedMax = 0;
    float startSizeMax = 0;
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0;
    int maxParticles = 1000;
    int randomSeed = 0; // 0: drawn from the world's random source when the object wakes

    float rateOverTime = 10; // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    ParticleShape shape = ParticleShape::Cone; // cones open along the object's forward
    float radius = 1;
    float angle = 25; // cone half-angle, degrees

    // Multiplies startColor; empty for none. Keys are read in time order.
    std::vector<ParticleColorKey> colorOverLifetime;

    bool collision = false;
    LayerMask collidesWith = kAllLayers;
    float bounce = 1;       // fraction of the speed into the surface kept, reflected
    float dampen = 0;       // fraction of the speed lost on each strike
    float lifetimeLoss = 0; // fraction of its start lifetime a particle loses on each strike
    bool sendCollisionMessages = true;

    void Play();
    // Stops emitting; particles alive live out their time.
    void Stop();
    void Clear();
    void Emit(int count);
    // Playing: started and not stopped, and (not looping) its cycle or its last particles not over.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return cycleTime_; }

    // The strikes of the last step against `other`, into `out` (cleared first); their count.
    int GetCollisionEvents(const SceneObject& other, std::vector<ParticleCollisionEvent>& out) const;
    // Advances the simulation; Update calls it with the frame's scaled time.
    void Simulate(float dt);
    // The live particles as quads, coloured over their life.
    void AppendParticles(std::vector<ParticleInstance>& out) const;

    void Awake() override;
    void PrepareAhead() override { Reserve(); } // the particle buffers, before the first Awake
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(TypeBuilder<ParticleSystem>& t);

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float lifetime;
        float size;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void Reserve();
    void Step(float dt);
    void EmitOne();
    Color ColorAt(float life) const;
    void Report();
    Vec3 Gravity();

    std::vector<Particle> particles_;
    std::vector<ParticleCollisionEvent> events_;
    std::vector<Ref<SceneObject>> struck_; // distinct objects of events_
    std::mt19937 rng_{1};
    PhysicsSystem* physics_ = nullptr;
    int reservedFor_ = -1;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool seeded_ = false;
};

} // namespace engine

TRIFORM_ENUM(engine::ParticleShape, {"Sphere", 0}, {"Cone", 1})
