// Contact reports: trigger and collision enters once per touching pair, to both sides, again
// after separating; child colliders report to their body's object; colliders that leave the
// simulation leave contacts and queries.
#include <gtest/gtest.h>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

// Runs a test's action in the first contact callback of the frame, then only records.
class Hook : public Component {
    TRIFORM_COMPONENT(Hook, Component)
public:
    // The entry is written as "receiver:other" before the action runs, because the action may
    // destroy either object and their names could not be read afterwards.
    void OnCollisionEnter(const Collision& c) override {
        heard.push_back(gameObject().name() + ":" + c.collider->gameObject().name());
        // The exchange empties the static before the call, so a callback raised during the action,
        // or after it, only records. The moved-out function lives in a temporary until the call
        // returns, whatever happens to this component.
        if (action) std::exchange(action, nullptr)(*this, c);
    }
    // Both statics are shared by all hooks and outlive the world, so the list can still be read
    // after an action has destroyed the hook that wrote it. In return, each case has to reset them
    // itself.
    static inline std::vector<std::string> heard;
    static inline std::function<void(Hook&, const Collision&)> action;
};

// Scene text refers to Hook by its type name, so the type has to be registered before a test loads
// a scene. Static initialisation takes care of that.
struct Registered {
    Registered() {
        RegisterOnce();
        TypeRegistry::Register<Hook>();
    }
} registered;

using Names = std::vector<std::string>;

} // namespace

// The mover is placed by code in four stages: apart, overlapping, apart again, overlapping again.
// The lists are never cleared, so the last check expects two entries on each side.
TEST(PhysicsTrigger, EntersOncePerOverlapOnBothSidesAndAgainAfterSeparating) {
    struct Case {
        const char* name;
        std::string zone;  // object "Zone", a trigger around the origin
        std::string mover; // object "Mover", moved by code
    };
    // The roles differ by case. In the second, Zone is the solid and the mover carries the
    // trigger; in the third, both sides are triggers and the mover's sits on a child object.
    const std::vector<Case> cases = {
        {"static trigger, kinematic body",
         R"({"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "ContactProbe"}]})",
         R"({"name": "Mover", "position": [-5, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider"}, {"type": "ContactProbe"}]})"},
        {"trigger riding a kinematic body, static solid",
         R"({"name": "Zone", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "ContactProbe"}]})",
         R"({"name": "Mover", "position": [-5, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "isTrigger": true}, {"type": "ContactProbe"}]})"},
        {"trigger on a dynamic body's child, static trigger",
         R"({"name": "Zone", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}, {"type": "ContactProbe"}]})",
         R"({"name": "Mover", "position": [-5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "ContactProbe"}],
             "children": [{"name": "Sensor", "components": [{"type": "SphereCollider", "isTrigger": true}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(c.zone + "," + c.mover)));
        auto* zone = Get<ContactProbe>(w, "Zone");
        auto* mover = Get<ContactProbe>(w, "Mover");
        Transform& t = w.world.Find("Mover")->transform();
        // Zone hears the name of the object that holds the collider, which is the child "Sensor"
        // in the third case. The mover's own probe sits on the body's object and still has to hear
        // Zone.
        const std::string moverCollider = w.world.Find("Mover/Sensor") ? "Sensor" : "Mover";
        w.Step(5);
        EXPECT_TRUE(zone->triggers.empty());

        t.SetPosition({0.5f, 0, 0});
        // Thirty steps of unbroken overlap must still give one entry, so a report repeated on
        // every step would fail here.
        w.Step(30);
        EXPECT_EQ(zone->triggers, Names{moverCollider});
        EXPECT_EQ(mover->triggers, Names{"Zone"});

        // The steps at x = 5 let the simulation see the pair apart. Without them the second
        // placement would be a move within the same overlap and bring no new enter.
        t.SetPosition({5, 0, 0});
        w.Step(5);
        t.SetPosition({-0.3f, 0.2f, 0});
        w.Step(5);
        EXPECT_EQ(zone->triggers, (Names{moverCollider, moverCollider}));
        EXPECT_EQ(mover->triggers, (Names{"Zone", "Zone"}));
        // An overlap that involves a trigger must not be reported as a collision as well.
        EXPECT_TRUE(zone->collisions.empty());
        EXPECT_TRUE(mover->collisions.empty());
    }
}

// Neither object is given a position or a Rigidbody, so the two boxes overlap from the start and
// the silence is not due to distance.
TEST(PhysicsTrigger, StaticTriggerAndStaticSolidNeverReport) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "ContactProbe"}]},
        {"name": "Wall", "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]})")));
    w.Step(10);
    EXPECT_TRUE(Get<ContactProbe>(w, "Zone")->triggers.empty());
    EXPECT_TRUE(Get<ContactProbe>(w, "Wall")->triggers.empty());
}

TEST(PhysicsCollision, FallingBoxEntersOnceOnBothObjects) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) +
                             R"(,{"name": "Box", "position": [0, 1.75, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]})")));
    auto* box = Get<ContactProbe>(w, "Box");
    auto* ground = Get<ContactProbe>(w, "Ground");
    w.Step(300); // lands, settles and falls asleep
    // The box has to be asleep here, so that the single entry below also covers the change from
    // moving to sleeping contact.
    EXPECT_TRUE(Get<Rigidbody>(w, "Box")->IsSleeping());
    ASSERT_EQ(box->collisions, Names{"Ground"});
    ASSERT_EQ(ground->collisions, Names{"Box"});

    // Each side sees the other party; normals point at the receiver.
    EXPECT_EQ(box->last.gameObject, w.world.Find("Ground"));
    // The ground has no body, so the box gets a null rigidbody and has to identify the other party
    // by its gameObject.
    EXPECT_EQ(box->last.rigidbody, nullptr);
    EXPECT_EQ(ground->last.rigidbody, Get<Rigidbody>(w, "Box"));
    // Without this check an empty contact list would let the loop below pass with nothing tested.
    ASSERT_FALSE(box->last.contacts.empty());
    for (const ContactPoint& p : box->last.contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3f);
        EXPECT_NEAR(p.point.y, 0, 0.05f);
    }
    for (const ContactPoint& p : ground->last.contacts) EXPECT_NEAR(p.normal.y, -1, 1e-3f);
    // Dropped 1.25 m: about 5 m/s at impact. The ground rises at the box, the box falls at the ground.
    EXPECT_GT(box->last.relativeVelocity.y, 4.0f);
    // The window of 4 to 5.5 takes in the impact speed and shuts out a velocity read after the
    // contact has stopped the box, which would be near 0.
    EXPECT_LT(box->last.relativeVelocity.y, 5.5f);
    EXPECT_NEAR(ground->last.relativeVelocity.y, -box->last.relativeVelocity.y, 1e-5f);

    // Lifted off and dropped again: a new enter.
    w.world.Find("Box")->transform().SetPosition({0, 1.5f, 0});
    // The body was asleep when its transform was set. The move has to reach the simulation and set
    // the box falling again, or there is no second enter.
    w.Step(120);
    EXPECT_EQ(box->collisions, (Names{"Ground", "Ground"}));
    EXPECT_EQ(ground->collisions, (Names{"Box", "Box"}));
}

TEST(PhysicsCollision, ChildCollidersBelongToTheBodyAndReportToItsObject) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
        {"name": "Robot", "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "ContactProbe"}], "children": [
            {"name": "Left", "position": [-1, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]},
            {"name": "Right", "position": [1, 0, 0], "components": [{"type": "SphereCollider"}]}]})")));
    Rigidbody* body = Get<Rigidbody>(w, "Robot");
    EXPECT_EQ(Get<Collider>(w, "Robot/Left")->attachedRigidbody(), body);
    EXPECT_EQ(Get<Collider>(w, "Robot/Right")->attachedRigidbody(), body);
    // The count is of simulation objects, not colliders: three colliders make two objects here.
    EXPECT_EQ(Sys(w).ObjectCount(), 2) << "ground and one compound body";

    w.Step(180);
    EXPECT_NEAR(w.world.Find("Robot")->transform().position().y, 0.5f, 0.03f);
    // The child has no body of its own, so its world position follows from Robot's. An x still
    // near 1 shows that the body neither tipped nor slid.
    EXPECT_NEAR(w.world.Find("Robot/Right")->transform().position().x, 1.0f, 0.05f);

    // The ground hears both children; the body's object hears both; a child hears only itself.
    auto sorted = [](Names n) { std::sort(n.begin(), n.end()); return n; };
    // The two children may touch down in either order, so the names are sorted before they are
    // compared.
    EXPECT_EQ(sorted(Get<ContactProbe>(w, "Ground")->collisions), (Names{"Left", "Right"}));
    // One entry for each child that touches: the body's object hears Ground twice, while Left's
    // probe below hears it once.
    EXPECT_EQ(Get<ContactProbe>(w, "Robot")->collisions, (Names{"Ground", "Ground"}));
    EXPECT_EQ(Get<ContactProbe>(w, "Robot/Left")->collisions, Names{"Ground"});

    RaycastHit hit;
    // The ray comes down at x = 1, over Right. The hit names the child as collider but the
    // parent's body and transform, so code that moves what it hit gets the whole robot.
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, Get<Collider>(w, "Robot/Right"));
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(hit.transform, &w.world.Find("Robot")->transform());
}

// Each case takes the ground out by a different route, then looks at queries at once and at
// contacts after stepping. Where the ground can come back, the same queries and the object count
// must recover.
TEST(PhysicsLifecycle, ColliderLeavingTheSimulationLeavesQueriesAndContacts) {
    using Act = std::function<void(TestWorld&, SceneObject& ground)>;
    struct Case {
        const char* name;
        Act remove;
        Act restore; // null: it cannot come back
    };
    const std::vector<Case> cases = {
        {"collider disabled", [](TestWorld&, SceneObject& g) { g.GetComponent<Collider>()->SetEnabled(false); },
         [](TestWorld&, SceneObject& g) { g.GetComponent<Collider>()->SetEnabled(true); }},
        {"object deactivated", [](TestWorld&, SceneObject& g) { g.SetActive(false); },
         [](TestWorld&, SceneObject& g) { g.SetActive(true); }},
        {"parent deactivated", [](TestWorld&, SceneObject& g) { g.transform().parent()->gameObject().SetActive(false); },
         [](TestWorld&, SceneObject& g) { g.transform().parent()->gameObject().SetActive(true); }},
        {"collider destroyed", [](TestWorld& w, SceneObject& g) { w.world.Destroy(g.GetComponent<Collider>()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        // The ground is nested under Level so that one case can deactivate its parent. The box and
        // the zone stay outside and are not affected.
        ASSERT_TRUE(w.Load(SceneText(R"({"name": "Level", "children": [)" + std::string(kGround) + R"(]},
            {"name": "Box", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]},
            {"name": "Zone", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "ContactProbe"}]})")));
        SceneObject& ground = *w.world.Find("Level/Ground");
        const int objects = Sys(w).ObjectCount();
        // The probes at x = 5, z = 5 are well away from the box and the zone, so only the ground
        // can answer them.
        EXPECT_TRUE(Physics::Raycast({5, 5, 5}, {0, -1, 0}, 10));
        EXPECT_EQ(Physics::OverlapSphere({5, -0.5f, 5}, 0.1f).size(), 1u);

        c.remove(w, ground);
        // Gone from queries at once, before any step.
        EXPECT_FALSE(Physics::Raycast({5, 5, 5}, {0, -1, 0}, 10));
        EXPECT_TRUE(Physics::OverlapSphere({5, -0.5f, 5}, 0.1f).empty());
        // For the destroyed collider the object count is checked only after the steps below; the
        // two queries above must already miss it.
        if (c.restore) {
            EXPECT_EQ(Sys(w).ObjectCount(), objects - 1);
        }

        w.Step(90); // the box falls through where the ground was, into the zone below
        EXPECT_LT(w.world.Find("Box")->transform().position().y, -1.0f);
        // An empty list shows that the box met no leftover of the ground on its way down, and the
        // trigger entry below shows that it did fall into the zone.
        EXPECT_TRUE(Get<ContactProbe>(w, "Box")->collisions.empty());
        EXPECT_EQ(Get<ContactProbe>(w, "Box")->triggers, Names{"Zone"});
        EXPECT_EQ(Sys(w).ObjectCount(), objects - 1);

        if (c.restore) {
            c.restore(w, ground);
            // No step runs between the restore and these checks, so coming back must take effect
            // at once, just as leaving did.
            EXPECT_TRUE(Physics::Raycast({5, 5, 5}, {0, -1, 0}, 10));
            EXPECT_EQ(Sys(w).ObjectCount(), objects);
        }
    }
}

// A touching pair is reported to both objects, one after the other. The action runs inside the
// first report and removes one or both parties, so the second report must be dropped rather than
// delivered to something that has left.
TEST(PhysicsLifecycle, CallbacksMayTearDownWhatTheyTouch) {
    struct Case {
        const char* name;
        std::function<void(Hook&, const Collision&)> action;
        int objectsAfter; // in the simulation after; -1: depends on which side heard first
    };
    const std::vector<Case> cases = {
        {"load a scene now", [](Hook& h, const Collision&) {
             // The scene is replaced while a callback of one of its own objects is still running.
             // Afterwards only the new ball is left in the simulation, hence the count of 1.
             h.gameObject().world().scenes().LoadNowFromText(
                 SceneText(R"({"name": "Ball", "components": [{"type": "SphereCollider"}]})"), "next.json");
         }, 1},
        {"destroy both objects", [](Hook& h, const Collision& c) {
             // The other object goes first and the receiver last, both from within the receiver's
             // own callback.
             h.gameObject().world().Destroy(&c.collider->gameObject());
             h.gameObject().world().Destroy(&h.gameObject());
         }, 0},
        {"deactivate the other", [](Hook&, const Collision& c) { c.collider->gameObject().SetActive(false); }, 1},
        {"disable own collider", [](Hook& h, const Collision&) { h.gameObject().GetComponent<Collider>()->SetEnabled(false); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "Hook"}]},
            {"name": "Box", "position": [0, 1, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "Hook"}]})")));
        // The list still holds the previous case's entry, and the size check below counts from
        // zero.
        Hook::heard.clear();
        Hook::action = c.action;
        w.Step(60);
        // A size of 0 would mean that the pair never met, and 2 that the report still reached the
        // second side.
        EXPECT_EQ(Hook::heard.size(), 1u) << "the other side left before its turn";
        if (c.objectsAfter >= 0) {
            EXPECT_EQ(Sys(w).ObjectCount(), c.objectsAfter);
        }
        // A hook that fired has already emptied the action. This covers a case without contact,
        // whose action would otherwise run in a later test.
        Hook::action = nullptr;
    }
}

// Loading a second scene must take the first one's objects out of the simulation before any step:
// the count goes from 2 straight to 1.
TEST(PhysicsLifecycle, SceneSwitchEmptiesTheSimulation) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,{"name": "Box", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})")));
    w.Step(5);
    EXPECT_EQ(Sys(w).ObjectCount(), 2);
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "Ball", "components": [{"type": "SphereCollider"}]})")));
    EXPECT_EQ(Sys(w).ObjectCount(), 1);
    w.Step(5);
    // The same ray is cast twice. With the layer mask it must pass the ball, and without it the
    // ball must be the first hit; a box left over near y = 3 would be met before it.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, LayerMask::Of(1)));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ball");
}

TEST(PhysicsShape, AChildColliderTurnedTriggerAndBackAtRunTimeLeavesTheBodyWhole) {
    // Hit boxes do this: a solid child of a moving body becomes a trigger during an attack. With
    // one child the body's shape is that child's own; with two, a compound of both.
    for (const bool twoChildren : {false, true}) {
        TestWorld w;
        // The text starts with a comma because it is appended after Knuckle inside the children
        // array. When empty, it leaves Knuckle as the only child.
        const std::string palm = twoChildren ? R"(,
            {"name": "Palm", "position": [0.5, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.3}]})" : "";
        ASSERT_TRUE(w.Load(SceneText(std::string(kGround) + R"(,
            {"name": "Fist", "position": [0, 3, 0], "components": [{"type": "Rigidbody", "isKinematic": true}], "children": [
                {"name": "Knuckle", "components": [{"type": "SphereCollider", "radius": 0.3}]})" + palm + R"(]},
            {"name": "Target", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]})")));
        w.Step(2);
        auto* knuckle = Get<Collider>(w, "Fist/Knuckle");
        // The steps between the switches let the simulation run in each state. With one child, the
        // first switch leaves the body without a solid collider, and the second has to give it one
        // back.
        knuckle->SetTrigger(true);
        w.Step(2);
        knuckle->SetTrigger(false);
        w.Step(2);
        knuckle->SetTrigger(true);
        w.Step();
        // The trigger swings down into the target and reports it.
        auto* fist = Get<Rigidbody>(w, "Fist");
        // The body is kinematic, so it stays at y = 3 until it is moved. At y = 0.8 the knuckle's
        // sphere of radius 0.3 reaches down to 0.5, the height of the target's centre.
        fist->MovePosition({0, 0.8f, 0});
        w.Step(3);
        // Only the presence of a report is checked, not how many there are.
        EXPECT_FALSE(Get<ContactProbe>(w, "Target")->triggers.empty()) << twoChildren;
        // After three switches the collider must still belong to the same body, not have become an
        // object of its own.
        EXPECT_EQ(knuckle->attachedRigidbody(), fist);
    }
}
