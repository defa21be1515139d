// The calls game code makes (Physics::Raycast and the rest): the current world's physics system.
#include "platform/physics/Physics.h"

#include <vector>

#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/QueryWorkers.h"

namespace engine {

namespace Physics {

// A miss leaves hit as it was, so callers must test the result before they read it.
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
             QueryTriggerInteraction q) {
    return PhysicsSystem::Current().Raycast(origin, direction, &hit, maxDistance, mask, q);
}

// The null pointer only skips filling in a hit. The search still looks for the nearest collider,
// so this is no cheaper early-out.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, QueryTriggerInteraction q) {
    return PhysicsSystem::Current().Raycast(origin, direction, nullptr, maxDistance, mask, q);
}

// Returns a new vector for each call, while the system's own version fills a list that its caller
// can reuse.
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                   QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    PhysicsSystem::Current().RaycastAll(origin, direction, maxDistance, mask, q, out);
    return out;
}

// A radius of zero or less is cast as a plain ray.
bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                QueryTriggerInteraction q) {
    return PhysicsSystem::Current().SphereCast(origin, radius, direction, hit, maxDistance, mask, q);
}

std::vector<Collider*> OverlapSphere(Vec3 position, float radius, LayerMask mask, QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    PhysicsSystem::Current().OverlapSphere(position, radius, mask, q, out);
    return out;
}

// Only as many rays run as the shorter span holds: with 10 rays and 8 hits, the last 2 rays are
// not cast. Surplus hits keep their old contents.
int RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits) {
    return PhysicsSystem::Current().RaycastBatch(rays, hits);
}

// The thread count belongs to the shared workers and not to a world, so this does not go through
// Current().
void SetQueryThreads(int threads) { QueryWorkers::Shared().SetThreads(threads); }
int queryThreads() { return QueryWorkers::Shared().threads(); }

// This call and those below look up Current() anew each time, so they read or change the world
// that is current at that moment.
void IgnoreCollision(Collider& a, Collider& b, bool ignore) { PhysicsSystem::Current().IgnoreCollision(a, b, ignore); }
bool GetIgnoreCollision(Collider& a, Collider& b) { return PhysicsSystem::Current().GetIgnoreCollision(a, b); }
void IgnoreLayerCollision(int a, int b, bool ignore) { PhysicsSystem::Current().IgnoreLayerCollision(a, b, ignore); }
bool GetIgnoreLayerCollision(int a, int b) { return PhysicsSystem::Current().GetIgnoreLayerCollision(a, b); }
Vec3 gravity() { return PhysicsSystem::Current().gravity(); }
void SetGravity(Vec3 g) { PhysicsSystem::Current().SetGravity(g); }
bool queriesHitTriggers() { return PhysicsSystem::Current().queriesHitTriggers(); }
void SetQueriesHitTriggers(bool hit) { PhysicsSystem::Current().SetQueriesHitTriggers(hit); }

} // namespace Physics

} // namespace engine
