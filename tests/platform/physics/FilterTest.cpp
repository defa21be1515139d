// Collision rules: ignored collider pairs, the layer matrix, and layer masks in scene files.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <functional>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

// The default of 7 differs from every mask the loading cases expect, zero for an empty list
// included, so a field the loader leaves untouched can't pass as read.
class MaskHolder : public Component {
    TRIFORM_COMPONENT(MaskHolder, Component)
public:
    LayerMask mask = LayerMask(7u);
    static void Describe(TypeBuilder<MaskHolder>& t) { t.Field("mask", &MaskHolder::mask); }
};

// The constructor runs during static initialisation, before main starts the tests, so scene text
// can name MaskHolder as a component type by the time a world loads.
struct Registered {
    Registered() {
        RegisterOnce();
        TypeRegistry::Register<MaskHolder>();
    }
} registered;

} // namespace

TEST(PhysicsFilter, IgnoredPairsAndLayersLetABoxFallThroughTheGround) {
    // Either hook may be null. An empty std::function throws when called, so the loop tests each
    // one first.
    struct Case {
        const char* name;
        std::function<void(TestWorld&)> before; // before the drop
        std::function<void(TestWorld&)> landed; // after a second on the ground
        bool fallsThrough;
    };
    // These look the colliders up when a hook runs, not when the table is built, because every
    // case has its own world. The table's lambdas hold them by reference, so they must be declared
    // before it and outlive it.
    auto box = [](TestWorld& w) { return Get<Collider>(w, "Box"); };
    auto ground = [](TestWorld& w) { return Get<Collider>(w, "Ground"); };
    const std::vector<Case> cases = {
        {"no rule", nullptr, nullptr, false},
        {"pair ignored", [&](TestWorld& w) { Physics::IgnoreCollision(*box(w), *ground(w)); }, nullptr, true},
        {"pair ignored, then not", [&](TestWorld& w) {
             // The pair is ignored in one order and restored in the other, so this passes only if
             // a rule belongs to the pair whichever collider comes first.
             Physics::IgnoreCollision(*ground(w), *box(w));
             Physics::IgnoreCollision(*box(w), *ground(w), false);
         }, nullptr, false},
        {"pair ignored while resting", nullptr, [&](TestWorld& w) { Physics::IgnoreCollision(*box(w), *ground(w)); }, true},
        {"other pair ignored", [&](TestWorld& w) { Physics::IgnoreCollision(*box(w), *Get<Collider>(w, "Bystander")); }, nullptr, false},
        {"layers ignored", [](TestWorld&) { Physics::IgnoreLayerCollision(0, 9); }, nullptr, true},
        {"layers ignored while resting", nullptr, [](TestWorld&) { Physics::IgnoreLayerCollision(9, 0); }, true},
        {"layers ignored, then not", [](TestWorld&) {
             // Same check for the layer matrix: 9 with 0 and 0 with 9 must be one entry.
             Physics::IgnoreLayerCollision(9, 0);
             Physics::IgnoreLayerCollision(0, 9, false);
         }, nullptr, false},
        {"box moved to an ignored layer while resting", [](TestWorld&) { Physics::IgnoreLayerCollision(0, 12); },
         [](TestWorld& w) { w.world.Find("Box")->SetLayer(12); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case also has to start without rules. "layers ignored" leaves 0 and 9
        // apart, yet the next case needs its box to land first.
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
            {"name": "Box", "layer": 9, "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]},
            {"name": "Bystander", "position": [5, 0.5, 0], "components": [{"type": "BoxCollider"}]})")));
        if (c.before) c.before(w);
        // At 60 frames a second this is one second, enough for the unit box to drop from a centre
        // height of 2 and settle at 0.5, half its size above the ground top at 0.
        w.Step(60);
        if (c.landed) {
            // Proves the box was really resting before the rule changes; otherwise a box that
            // never touched the ground would pass the fall check below.
            EXPECT_NEAR(w.world.Find("Box")->transform().position().y, 0.5f, 0.03f);
            c.landed(w);
        }
        w.Step(90);
        const float y = w.world.Find("Box")->transform().position().y;
        if (c.fallsThrough) {
            EXPECT_LT(y, -2.0f);
            // Only rules set before the drop promise no contact at all. In the "while resting"
            // cases the probe has already recorded the landing.
            if (!c.landed) {
                EXPECT_TRUE(Get<ContactProbe>(w, "Box")->collisions.empty());
            }
        } else {
            EXPECT_NEAR(y, 0.5f, 0.03f);
        }
    }
}

// The ghost plate's centre starts at 1 - 1.2 = -0.2, so it spans -0.3 to -0.1, wholly under the
// ground top. If it took the layer of the body instead of its own, it would collide and push the
// cart up, and "Ghost" would join the ground's contacts.
TEST(PhysicsFilter, LayerRulesApplyToEachChildColliderOfABody) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
        {"name": "Cart", "position": [0, 1, 0], "components": [{"type": "Rigidbody"}, {"type": "ContactProbe"}], "children": [
            {"name": "Wheel", "position": [0, -0.5, 0], "components": [{"type": "SphereCollider", "radius": 0.5}]},
            {"name": "Ghost", "layer": 9, "position": [0, -1.2, 0], "components": [{"type": "BoxCollider", "size": [3, 0.2, 3]}]}]})")));
    Physics::IgnoreLayerCollision(9, 0);
    w.Step(120);
    // The ghost plate reaches below the ground top but passes; the wheel holds the cart up.
    EXPECT_EQ(Get<ContactProbe>(w, "Ground")->collisions, std::vector<std::string>{"Wheel"});
    EXPECT_NEAR(w.world.Find("Cart/Wheel")->transform().position().y, 0.5f, 0.05f);
}

TEST(PhysicsFilter, RulesReadBackAndBadLayersAreRefused) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "A", "components": [{"type": "BoxCollider"}]}, {"name": "B", "components": [{"type": "SphereCollider"}]})")));
    Collider& a = *Get<Collider>(w, "A");
    Collider& b = *Get<Collider>(w, "B");
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, b));
    Physics::IgnoreCollision(a, b);
    EXPECT_TRUE(Physics::GetIgnoreCollision(b, a));
    // 31 is the highest valid layer. Reading it back swapped checks symmetry, and the query for 30
    // checks that the neighbouring entry stays clear.
    Physics::IgnoreLayerCollision(3, 31);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(31, 3));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 30));
    Physics::IgnoreLayerCollision(3, 32);
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "Physics.IgnoreLayerCollision: layers are 0 to 31, got 3 and 32"));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 32));

    // A destroyed collider's rules go with it; a new collider is not bound by them.
    w.world.Destroy(w.world.Find("B"));
    w.Step();
    SceneObject* c = w.world.CreateObject("C");
    // Same collider type as the destroyed one, so it may land at the same address. A rule left
    // behind under that address would then show up here.
    Collider& fresh = *c->AddComponent<SphereCollider>();
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, fresh));
}

TEST(PhysicsSceneFile, LayerMaskReadsNumbersAndLayerLists) {
    struct Case {
        const char* json;
        std::uint32_t expected; // when error is null
        const char* error;
    };
    // Numbers are taken as raw bits, signed or unsigned, so -1 sets all 32; the two range errors
    // sit one past each end. A list sets one bit per layer: 0, 8 and 31 give 0x1 + 0x100 +
    // 0x80000000 = 0x80000101. The last list has 33 entries but only 32 distinct layers, so the
    // limit counts entries, repeats included.
    const Case cases[] = {
        {"5", 5u, nullptr},
        {"-1", 0xFFFFFFFFu, nullptr},
        {"4294967295", 0xFFFFFFFFu, nullptr},
        {"[0, 8, 31]", 0x80000101u, nullptr},
        {"[]", 0u, nullptr},
        {"4294967296", 0, "layer mask out of 32-bit range"},
        {"-2147483649", 0, "layer mask out of 32-bit range"},
        {"[32]", 0, "layer 32 is not 0 to 31"},
        {"[-1]", 0, "layer -1 is not 0 to 31"},
        {"[1.5]", 0, "a layer list holds layer numbers 0 to 31"},
        {"\"Default\"", 0, "expected a layer mask (a number or a list of layers), got string"},
        {"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,0]", 0,
         "a layer list names at most 32 layers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TestWorld w;
        // The case's text is pasted in as the JSON value, which is why the string case carries its
        // own quotes. The path given here is the prefix expected in the error.
        const bool loaded = w.Load(SceneText(std::string(R"({"name": "M", "components": [{"type": "MaskHolder", "mask": )") +
                                         c.json + "}]}"),
                                   "scenes/Masks.json");
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(w.log.Contains(LogLevel::Error, std::string("scenes/Masks.json: M: MaskHolder.mask: ") + c.error))
                << (w.log.Lines().empty() ? "" : w.log.Lines().back().text);
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Get<MaskHolder>(w, "M")->mask.value, c.expected);
    }
}

// A rule that parts a sleeping body from the ground wakes the body, so it falls; the ground, a
// static object, stays asleep (awake, it would have its box and pairs redone every step for good).
TEST(PhysicsFilter, RulesThatPartASleepingBoxFromTheGroundWakeTheBoxOnly) {
    struct Case {
        const char* name;
        std::function<void(TestWorld&)> part;
    };
    const Case cases[] = {
        {"pair ignored", [](TestWorld& w) { Physics::IgnoreCollision(*Get<Collider>(w, "Ground"), *Get<Collider>(w, "Box")); }},
        {"layers ignored", [](TestWorld&) { Physics::IgnoreLayerCollision(9, 0); }},
        {"ground moved to an ignored layer", [](TestWorld& w) {
             // No object is on layer 12 yet, so this rule alone parts nothing. The layer change
             // that follows has to do the waking.
             Physics::IgnoreLayerCollision(9, 12);
             w.world.Find("Ground")->SetLayer(12);
         }},
        {"box moved to an ignored layer", [](TestWorld& w) {
             Physics::IgnoreLayerCollision(0, 12);
             w.world.Find("Box")->SetLayer(12);
         }},
    };
    // Counts static objects Bullet holds active. Kinematic ones are left out, since they may
    // rightly be awake.
    auto awakeStatics = [](TestWorld& w) {
        int n = 0;
        const btCollisionObjectArray& all = Sys(w).bulletWorld().getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->isStaticObject() && !all[i]->isKinematicObject() && all[i]->isActive()) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
            {"name": "Box", "layer": 9, "position": [0, 0.6, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
            {"name": "Wall", "position": [5, 0.5, 0], "components": [{"type": "BoxCollider"}]})")));
        w.Step(240); // lands, then 2 s at rest
        // Without a box that is truly asleep, the later fall would say nothing about waking. The
        // zero count next does the same for the statics: one awake at the end was woken by the
        // change.
        ASSERT_TRUE(Get<Rigidbody>(w, "Box")->IsSleeping());
        ASSERT_EQ(awakeStatics(w), 0);
        c.part(w);
        w.Step(90);
        EXPECT_LT(w.world.Find("Box")->transform().position().y, -2.0f);
        // Covers the wall as well as the ground. It shares layer 0, so a layer rule that woke
        // everything on the layers it names would be caught here.
        EXPECT_EQ(awakeStatics(w), 0);
    }
}
