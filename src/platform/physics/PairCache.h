#pragma once
// Bullet's hashed pair cache, with a proxy's pairs found by a look into the broadphase trees
// instead of a walk over every pair. Bullet drops a leaving object's pairs by scanning the whole
// cache, twice: with a pair per round in flight, each pooled round ending or firing again cost a
// scan as long as the rounds in the air, and a firefight grew with their square. Each object
// counts its pairs (its userIndex3), so a pair the tree look misses (its boxes parted since the
// last clean-up) falls back to Bullet's full scan. Private to the physics folder.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <vector>

#include "platform/physics/QueryTree.h"

namespace engine::bt {

class PairCache final : public btHashedOverlappingPairCache {
public:
    PairCache() { partners_.reserve(64); } // a leaving proxy's partners, before the first leaves

    // The broadphase whose trees hold the proxies (it is made after the cache).
    void SetBroadphase(const btDbvtBroadphase* broadphase) { broadphase_ = broadphase; }

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // Pairs the proxy is part of.
    static int PairCountOf(const btBroadphaseProxy* proxy);
    // How often the tree look missed a pair and the whole cache was scanned (for tests).
    long long FullScans() const { return fullScans_; }

private:
    void FindPartners(btBroadphaseProxy* proxy);

    const btDbvtBroadphase* broadphase_ = nullptr;
    TreeStack stack_;
    std::vector<btBroadphaseProxy*> partners_; // of partnersOf_, from its last clean
    const btBroadphaseProxy* partnersOf_ = nullptr;
    long long fullScans_ = 0;
};

} // namespace engine::bt
