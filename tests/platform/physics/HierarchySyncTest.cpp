// The step skips colliders and bodies whose transforms and hierarchy stand still: every change
// that should reach Bullet still does, judged against the same end state built from scratch.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

struct Box {
    Vec3 lo{0.0f}, hi{0.0f};
    bool found = false;
};

// The bounds Bullet has for the object that carries this collider (its own, or its body's).
Box BulletBounds(TestWorld& w, const Collider& c) {
    const void* owners[] = {&c, c.attachedRigidbody()};
    btCollisionObjectArray& objects = Sys(w).bulletWorld().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        if (o->getUserPointer() != owners[0] && (!owners[1] || o->getUserPointer() != owners[1])) continue;
        btVector3 lo, hi;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
        return {{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}, true};
    }
    return {};
}

void ExpectSameBounds(const Box& got, const Box& want) {
    ASSERT_TRUE(got.found);
    ASSERT_TRUE(want.found);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got.lo[k], want.lo[k], 2e-3f) << "axis " << k;
        EXPECT_NEAR(got.hi[k], want.hi[k], 2e-3f) << "axis " << k;
    }
}

// Root > Mid > Leaf (the box), and a body of its own beside them.
std::string Tree(const char* rootScale, const char* midRotation, const char* midPosition) {
    return SceneText(std::string(R"({"name": "Root", "position": [1, 0, 0], "scale": )") + rootScale +
                     R"(, "children": [{"name": "Mid", "position": )" + midPosition + R"(, "rotation": )" + midRotation +
                     R"(, "children": [{"name": "Leaf", "position": [0.5, 0.25, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 0.5]}]}]}]},
        {"name": "Body", "position": [0, 5, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]})");
}

Transform& T(TestWorld& w, const char* path) { return w.world.Find(path)->transform(); }

// What a contact callback sees of its own interpolated body.
class LandingProbe : public Component {
    TRIFORM_COMPONENT(LandingProbe, Component)
public:
    void OnCollisionEnter(const Collision&) override {
        ++enters;
        gap = glm::length(transform().position() - gameObject().GetComponent<Rigidbody>()->position());
    }
    int enters = 0;
    float gap = 1e9f;
};

struct Registered {
    Registered() {
        RegisterOnce();
        TypeRegistry::Register<LandingProbe>();
    }
} registered;

} // namespace

TEST(PhysicsHierarchySync, ChangesAboveAMovingColliderReachBullet) {
    RegisterOnce();
    struct Case {
        const char* name;
        std::string start;
        std::function<void(TestWorld&)> change;
        std::string end; // the same state loaded as it is
    };
    const char* uniform = "[1, 1, 1]";
    const char* stretched = "[3, 1, 1]";
    const Case cases[] = {
        {"rescaled grandparent", Tree(uniform, "[0, 0, 0]", "[0, 0, 0]"),
         [](TestWorld& w) { T(w, "Root").SetLocalScale({2, 2, 2}); }, Tree("[2, 2, 2]", "[0, 0, 0]", "[0, 0, 0]")},
        {"grandparent stretched along one axis", Tree(uniform, "[0, 30, 0]", "[0, 0, 0]"),
         [](TestWorld& w) { T(w, "Root").SetLocalScale({3, 1, 1}); }, Tree(stretched, "[0, 30, 0]", "[0, 0, 0]")},
        // No scale is written: only the turn under a stretched grandparent changes the lossy scale.
        {"turned under a stretched grandparent", Tree(stretched, "[0, 0, 0]", "[0, 0, 0]"),
         [](TestWorld& w) { T(w, "Mid").SetLocalEulerAngles({0, 90, 0}); }, Tree(stretched, "[0, 90, 0]", "[0, 0, 0]")},
        {"moved parent", Tree(uniform, "[0, 0, 0]", "[0, 0, 0]"),
         [](TestWorld& w) { T(w, "Mid").SetLocalPosition({0, 0, 2}); }, Tree(uniform, "[0, 0, 0]", "[0, 0, 2]")},
        {"switched off, moved and on again", Tree(uniform, "[0, 0, 0]", "[0, 0, 0]"),
         [](TestWorld& w) {
             auto* box = Get<BoxCollider>(w, "Root/Mid/Leaf");
             box->SetEnabled(false);
             w.Step(1);
             T(w, "Mid").SetLocalPosition({0, 0, 2});
             T(w, "Root").SetLocalScale({2, 2, 2});
             w.Step(1);
             box->SetEnabled(true);
         },
         Tree("[2, 2, 2]", "[0, 0, 0]", "[0, 0, 2]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box want;
        {
            TestWorld fresh;
            ASSERT_TRUE(fresh.Load(c.end));
            fresh.Step(2);
            want = BulletBounds(fresh, *Get<BoxCollider>(fresh, "Root/Mid/Leaf"));
        }
        TestWorld w;
        ASSERT_TRUE(w.Load(c.start));
        // The box moves every step for a while (as an animated part does), then stands still.
        Transform& leaf = T(w, "Root/Mid/Leaf");
        for (int i = 0; i < 6; ++i) {
            leaf.SetLocalPosition(leaf.localPosition() + Vec3(0.05f, 0, 0));
            w.Step(1);
        }
        leaf.SetLocalPosition({0.5f, 0.25f, 0});
        w.Step(2);
        c.change(w);
        w.Step(2);
        ExpectSameBounds(BulletBounds(w, *Get<BoxCollider>(w, "Root/Mid/Leaf")), want);
    }
}

TEST(PhysicsHierarchySync, AMovingColliderReparentedUnderABodyJoinsIt) {
    RegisterOnce();
    TestWorld w;
    ASSERT_TRUE(w.Load(Tree("[1, 1, 1]", "[0, 0, 0]", "[0, 0, 0]")));
    Transform& leaf = T(w, "Root/Mid/Leaf");
    for (int i = 0; i < 4; ++i) {
        leaf.SetLocalPosition(leaf.localPosition() + Vec3(0.05f, 0, 0));
        w.Step(1);
    }
    auto* box = Get<BoxCollider>(w, "Root/Mid/Leaf");
    auto* body = Get<Rigidbody>(w, "Body");
    ASSERT_EQ(box->attachedRigidbody(), nullptr);
    leaf.SetParent(&T(w, "Body"), false);
    w.Step(1);
    EXPECT_EQ(box->attachedRigidbody(), body);
    // It rides with the body now.
    body->SetVelocity({0, 0, 3});
    w.Step(30);
    const Box b = BulletBounds(w, *box);
    ASSERT_TRUE(b.found);
    EXPECT_GT(b.hi.z, 1.0f);
    EXPECT_NEAR(leaf.position().z, T(w, "Body").position().z, 1e-4f);
}

// Resting bodies keep the pose they were given; code that moves them, or what they stand under,
// still reaches Bullet.
TEST(PhysicsHierarchySync, ResolvedPosesOfRestingBodiesStillTakeMoves) {
    RegisterOnce();
    for (const bool interpolate : {true, false}) {
        SCOPED_TRACE(interpolate);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(, {"name": "Group", "position": [0, 0, 0], "children": [
            {"name": "Crate", "position": [2, 0.5, 0], "components": [{"type": "Rigidbody", "interpolate": )" +
                                     (interpolate ? "true" : "false") + R"(}, {"type": "BoxCollider"}]}]})")));
        auto* crate = Get<Rigidbody>(w, "Group/Crate");
        Transform& t = T(w, "Group/Crate");
        // Asleep, it shows exactly where the simulation left it.
        auto expectAtRest = [&] {
            ASSERT_TRUE(crate->IsSleeping());
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.position()[k], crate->position()[k], 1e-6f) << "axis " << k;
            EXPECT_GT(std::fabs(glm::dot(t.rotation(), crate->rotation())), 1.0f - 1e-6f);
        };
        w.Step(240);
        expectAtRest();

        // A teleport of the resting body.
        t.SetPosition({-3, 0.5f, 4});
        w.Step(2);
        EXPECT_NEAR(crate->position().x, -3, 1e-2f);
        EXPECT_NEAR(crate->position().z, 4, 1e-2f);
        w.Step(240);
        expectAtRest();

        // The group it stands under moves: the body goes with it.
        T(w, "Group").SetPosition({0, 0, 2});
        w.Step(3);
        EXPECT_NEAR(crate->position().z, 6, 1e-2f);
        EXPECT_NEAR(t.position().z, crate->position().z, 1e-3f);
        EXPECT_NEAR(t.position().x, crate->position().x, 1e-3f);
    }
}

TEST(PhysicsHierarchySync, ContactCallbacksSeeTheSteppedPoseOfAnInterpolatedBody) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(, {"name": "Ball", "position": [0, 3, 0], "components": [
        {"type": "Rigidbody", "interpolate": true}, {"type": "SphereCollider", "radius": 0.5}, {"type": "LandingProbe"}]})")));
    w.Step(120);
    auto* probe = Get<LandingProbe>(w, "Ball");
    ASSERT_GE(probe->enters, 1);
    EXPECT_LT(probe->gap, 1e-5f);
}
