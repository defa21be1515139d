#pragma once
// Physics for game code: force modes, layer masks, hit and contact records, and the scene queries
// (rays, sphere casts, overlaps) and collision rules of the current world. Bodies and colliders
// are components (Rigidbody.h, Collider.h); the Bullet world behind them is PhysicsSystem.h.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

enum class ForceMode {
    Force,          // newtons, spread over the step: dv = F / m * dt
    Acceleration,   // m/s², mass ignored: dv = a * dt
    Impulse,        // newton-seconds, at once: dv = J / m
    VelocityChange, // m/s, at once, mass ignored: dv = v
};

// UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One bit per object layer (0-31). A struct rather than a plain integer so scene files can give
// it as a number or as a list of layer numbers; converts to and from std::uint32_t freely.
struct LayerMask {
    std::uint32_t value = 0xFFFFFFFFu;

    constexpr LayerMask() = default;
    constexpr LayerMask(std::uint32_t bits) : value(bits) {}
    constexpr operator std::uint32_t() const { return value; }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u) != 0; }
    constexpr LayerMask& operator|=(std::uint32_t bits) { value |= bits; return *this; }
    constexpr LayerMask& operator&=(std::uint32_t bits) { value &= bits; return *this; }
    static constexpr LayerMask Of(int layer) { return layer >= 0 && layer < 32 ? LayerMask(1u << layer) : LayerMask(0u); }
};
inline constexpr LayerMask kAllLayers{0xFFFFFFFFu};

// Scene files: a number (the bits; -1 is every layer) or a list of layer numbers ([0, 8]).
template <>
struct CodecOf<LayerMask> {
    static const Codec& Get();
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's attached body, or null for static colliders
    Transform* transform = nullptr; // the body's transform when there is one, else the collider's
};

// One closest-hit ray of a batch (Physics::RaycastBatch).
struct RayQuery {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    float maxDistance = INFINITY;
    LayerMask mask = kAllLayers;
    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal;
};

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f}; // points from the other party towards the receiver
};

// One collision as the receiver sees it: everything here names the other party.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    SceneObject* gameObject = nullptr; // the other body's object, or the other collider's without a body
    Vec3 relativeVelocity{0.0f};       // the other's velocity minus the receiver's, just before impact
    std::vector<ContactPoint> contacts;
};

namespace Physics {
// Queries see the state of the last physics step (transforms moved since then are picked up by the
// next step). Rays and casts longer than kMaxQueryDistance are cut there.
inline constexpr float kMaxQueryDistance = 10000.0f;

bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITY, LayerMask mask = kAllLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = INFINITY, LayerMask mask = kAllLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Every hit along the ray, nearest first.
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = INFINITY,
                                   LayerMask mask = kAllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// A sphere swept along the ray; colliders it overlaps at the start are not reported.
bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                LayerMask mask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Colliders touching or inside the sphere, each once.
std::vector<Collider*> OverlapSphere(Vec3 position, float radius, LayerMask mask = kAllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// Many closest-hit rays at once, spread over worker threads: hits[i] is what Raycast would give for
// rays[i] (collider null for a miss), whatever the number of threads. Returns the number of hits.
// The world must not change during the call, so call it from the main thread (a FixedUpdate or
// Update gathering its agents' rays), never from inside another query or a worker.
int RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits);
// Threads a batch may use, the calling one included (default: one a core, up to 8; 1 = none).
void SetQueryThreads(int threads);
int queryThreads();

void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
bool GetIgnoreCollision(Collider& a, Collider& b);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);

Vec3 gravity();
void SetGravity(Vec3 gravity);
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool hit);
} // namespace Physics

} // namespace engine
