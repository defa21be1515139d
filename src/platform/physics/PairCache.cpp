#include "platform/physics/PairCache.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>

namespace engine::bt {

namespace {

btCollisionObject* ObjectOf(const btBroadphaseProxy* p) { return static_cast<btCollisionObject*>(p->m_clientObject); }

// userIndex3 starts at -1 in Bullet: anything below 0 is no pairs.
void AddPairCount(const btBroadphaseProxy* p, int delta) {
    btCollisionObject* o = ObjectOf(p);
    o->setUserIndex3(std::max(o->getUserIndex3(), 0) + delta);
}

} // namespace

int PairCache::PairCountOf(const btBroadphaseProxy* p) { return std::max(ObjectOf(p)->getUserIndex3(), 0); }

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() != before) {
        AddPairCount(a, 1);
        AddPairCount(b, 1);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() != before) {
        AddPairCount(a, -1);
        AddPairCount(b, -1);
    }
    return info;
}

// The proxies whose boxes meet this one's in the trees: every pair it has, unless boxes parted
// since the broadphase last cleaned up (the count tells).
void PairCache::FindPartners(btBroadphaseProxy* proxy) {
    partners_.clear();
    partnersOf_ = proxy;
    if (!broadphase_) return;
    const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
    if (!leaf) return;
    auto visit = [&](const btBroadphaseProxy& other) {
        if (&other != proxy) partners_.push_back(const_cast<btBroadphaseProxy*>(&other));
    };
    WalkTreeBox(broadphase_->m_sets[0].m_root, leaf->volume, stack_, visit);
    WalkTreeBox(broadphase_->m_sets[1].m_root, leaf->volume, stack_, visit);
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    FindPartners(proxy);
    int found = 0;
    for (btBroadphaseProxy* other : partners_)
        if (btBroadphasePair* pair = findPair(proxy, other)) {
            cleanOverlappingPair(*pair, dispatcher);
            ++found;
        }
    if (found == PairCountOf(proxy)) return;
    ++fullScans_;
    partnersOf_ = nullptr;
    btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Bullet removes an object by cleaning its pairs and then destroying its proxy, whose tree
    // leaf is gone by the time this runs: the partners found by the clean serve.
    if (partnersOf_ == proxy)
        for (btBroadphaseProxy* other : partners_)
            if (PairCountOf(proxy) > 0) removeOverlappingPair(proxy, other, dispatcher);
    partnersOf_ = nullptr;
    if (PairCountOf(proxy) == 0) return;
    ++fullScans_;
    btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
}

} // namespace engine::bt
