// Objects leaving the simulation drop exactly their own pairs, found through the broadphase trees,
// and the world's list of moving bodies stays whole while pooled bodies leave and come back in
// any order.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "PhysicsProbe.h"
#include "platform/physics/PairCache.h"

using namespace engine;
using namespace physics_test;

namespace {

struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// A broadphase over the pair cache, with collision objects to carry the pair counts.
struct Broadphase {
    bt::PairCache cache;
    btDbvtBroadphase tree{&cache};
    btCollisionObject objects[4];
    btBroadphaseProxy* proxies[4] = {};
    Broadphase() { cache.SetBroadphase(&tree); }
    // The tree does not free the proxies still in it.
    ~Broadphase() {
        for (int i = 0; i < 4; ++i)
            if (proxies[i]) Remove(i);
    }
    btBroadphaseProxy* Add(int i, btVector3 at) {
        proxies[i] = tree.createProxy(at - btVector3(1, 1, 1), at + btVector3(1, 1, 1), SPHERE_SHAPE_PROXYTYPE,
                                      &objects[i], 1, -1, nullptr);
        return proxies[i];
    }
    // What btCollisionWorld does to an object leaving.
    void Remove(int i) {
        cache.cleanProxyFromPairs(proxies[i], nullptr);
        tree.destroyProxy(proxies[i], nullptr);
        proxies[i] = nullptr;
    }
    int PairsNaming(const btBroadphaseProxy* p) {
        int n = 0;
        const btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) n += pairs[i].m_pProxy0 == p || pairs[i].m_pProxy1 == p ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(PhysicsPairCache, ALeavingObjectTakesExactlyItsPairs) {
    struct Case {
        const char* name;
        bool partAfterPairing; // the leaving box moved away, its pairs not yet cleaned up
        int fullScans;         // of the whole cache
    };
    const Case cases[] = {
        {"boxes still meeting: found in the trees", false, 0},
        {"boxes parted since: the count sends it to the full scan", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Broadphase b;
        b.Add(0, {0, 0, 0});
        b.Add(1, {1.5f, 0, 0}); // meets 0
        b.Add(2, {-1.5f, 0, 0}); // meets 0
        b.Add(3, {3, 0, 0});    // meets 1
        ASSERT_EQ(b.cache.getNumOverlappingPairs(), 3);
        EXPECT_EQ(bt::PairCache::PairCountOf(b.proxies[1]), 2);
        if (c.partAfterPairing) b.tree.setAabb(b.proxies[1], btVector3(50, 50, 50), btVector3(51, 51, 51), nullptr);
        const btBroadphaseProxy* leaving = b.proxies[1];
        b.Remove(1);
        EXPECT_EQ(b.PairsNaming(leaving), 0);
        EXPECT_EQ(b.cache.getNumOverlappingPairs(), 1) << "the pair 0-2 stays";
        EXPECT_EQ(b.cache.FullScans(), c.fullScans);
        for (int i : {0, 2, 3}) EXPECT_EQ(bt::PairCache::PairCountOf(b.proxies[i]), b.PairsNaming(b.proxies[i])) << i;
    }
}

// Rounds with a trigger on a body: some leave, the others keep flying; they come back in another
// order, fly again and still enter a trigger zone. A body missing from the world's list of moving
// bodies would stand still; a stale entry would crash the step.
TEST(PhysicsPairCache, PooledBodiesLeaveAndComeBackInAnyOrder) {
    constexpr int kRounds = 9;
    std::string objects = R"({"name": "Zone", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "size": [60, 4, 2], "isTrigger": true}, {"type": "ContactProbe"}]})";
    for (int i = 0; i < kRounds; ++i)
        objects += R"(, {"name": "R)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 3) +
                   R"(, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.2, "isTrigger": true}, {"type": "Rigidbody", "useGravity": false}]})";
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(objects)));
    std::vector<SceneObject*> rounds; // found while active: Find skips inactive objects
    for (int i = 0; i < kRounds; ++i) rounds.push_back(w.world.Find(("R" + std::to_string(i)).c_str()));
    auto round = [&](int i) { return rounds[static_cast<std::size_t>(i)]; };
    auto launch = [&](int i) {
        SceneObject* r = round(i);
        r->transform().SetPosition({i * 3.0f, 0, 0});
        r->GetComponent<Rigidbody>()->SetVelocity({0, 0, 30});
    };
    for (int i = 0; i < kRounds; ++i) launch(i);
    w.Step(2);
    for (int i : {4, 0, 8, 2}) round(i)->SetActive(false);
    const float before = round(5)->transform().position().z;
    w.Step(2);
    EXPECT_GT(round(5)->transform().position().z, before + 0.5f) << "a body still flying";
    for (int i : {8, 4, 2, 0}) {
        round(i)->SetActive(true);
        launch(i);
    }
    for (int i : {1, 3}) round(i)->SetActive(false);
    w.Step(60);
    for (int i : {0, 2, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(i);
        EXPECT_GT(round(i)->transform().position().z, 20.0f) << "came back and flew on";
    }
    EXPECT_LT(round(1)->transform().position().z, 10.0f) << "left the world and stayed";
    auto& heard = Get<ContactProbe>(w, "Zone")->triggers;
    for (int i : {0, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "R" + std::to_string(i)), 1) << "entered the zone: R" << i;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "R1"), 0);
}
