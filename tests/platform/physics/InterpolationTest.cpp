// Interpolated bodies: frames at 60 Hz over steps at 50 Hz show poses between the last two
// steps, while fixed steps, and the body itself, keep the stepped pose.
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

// Records what game code sees of its own transform in FixedUpdate and in Update.
class PoseProbe : public Component {
    TRIFORM_COMPONENT(PoseProbe, Component)
public:
    void FixedUpdate() override {
        if (turnPerStep != 0) transform().Rotate({0, turnPerStep, 0});
        if (auto* b = gameObject().GetComponent<Rigidbody>()) fixedGap = std::max(fixedGap, glm::length(transform().position() - b->position()));
    }
    void Update() override {
        updateX.push_back(transform().position().x);
        if (faceInUpdate) transform().SetRotation(QuatFromEuler({0, updateYaw += 1, 0}));
    }
    float turnPerStep = 0; // degrees, turned in FixedUpdate as the robot steers
    bool faceInUpdate = false; // sets a whole rotation every frame, as a soft lock would
    float updateYaw = 0;
    float fixedGap = 0; // largest distance seen in FixedUpdate between the transform and the body
    std::vector<float> updateX;
};

struct Registered {
    Registered() {
        RegisterOnce();
        TypeRegistry::Register<PoseProbe>();
    }
} registered;

std::string Mover(bool interpolate) {
    return std::string(R"({"name": "Body", "components": [{"type": "Rigidbody", "useGravity": false, "interpolate": )") +
           (interpolate ? "true" : "false") + R"(}, {"type": "SphereCollider", "radius": 0.25}, {"type": "PoseProbe"}]})";
}

} // namespace

TEST(PhysicsInterpolation, ConstantVelocityMovesEvenlyEveryFrameOnlyWhenInterpolated) {
    for (const bool interpolate : {true, false}) {
        SCOPED_TRACE(interpolate);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(Mover(interpolate))));
        Rigidbody* body = Get<Rigidbody>(w, "Body");
        Transform& t = w.world.Find("Body")->transform();
        body->SetVelocity({3, 0, 0});
        w.Step(10);
        float lo = 1e9f, hi = 0;
        for (int i = 0; i < 60; ++i) {
            const float before = t.position().x;
            w.Step(1);
            const float moved = t.position().x - before;
            lo = std::min(lo, moved);
            hi = std::max(hi, moved);
        }
        if (interpolate) {
            EXPECT_NEAR(lo, 3.0f / 60.0f, 1e-4f);
            EXPECT_NEAR(hi, 3.0f / 60.0f, 1e-4f);
            // Shown at most one step behind the simulation, never ahead of it.
            EXPECT_LE(t.position().x, body->position().x + 1e-5f);
            EXPECT_GE(t.position().x, body->position().x - 3.0f * 0.02f - 1e-4f);
        } else {
            EXPECT_FLOAT_EQ(lo, 0.0f); // one frame in six has no step
            EXPECT_NEAR(hi, 0.06f, 1e-4f);
        }
        auto* probe = Get<PoseProbe>(w, "Body");
        EXPECT_LT(probe->fixedGap, 1e-5f); // fixed steps read the stepped pose
        ASSERT_GE(probe->updateX.size(), 2u);
    }
}

TEST(PhysicsInterpolation, PlacedByCodeJumpsButTurnedByCodeStaysSmooth) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(Mover(true))));
    Rigidbody* body = Get<Rigidbody>(w, "Body");
    Transform& t = w.world.Find("Body")->transform();
    body->SetVelocity({3, 0, 0});
    w.Step(7);
    // A placement in Update: shown there next frame, no slide from the old place.
    t.SetPosition({-20, 0, 0});
    w.Step(1);
    EXPECT_LT(t.position().x, -19.8f);
    EXPECT_GT(t.position().x, -20.0f - 1e-4f);
    w.Step(2);
    EXPECT_GT(t.position().x, -20.0f);

    // Turning the transform in the fixed step (how the robot steers) keeps the run even.
    Get<PoseProbe>(w, "Body")->turnPerStep = 3;
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 36; ++i) { // 30 steps
        const float before = t.position().x;
        w.Step(1);
        lo = std::min(lo, t.position().x - before);
        hi = std::max(hi, t.position().x - before);
    }
    EXPECT_NEAR(lo, 0.05f, 1e-3f);
    EXPECT_NEAR(hi, 0.05f, 1e-3f);
    EXPECT_NEAR(EulerFromQuat(body->rotation()).y, 90.0f, 1e-3f); // the turns reach the body
    EXPECT_NEAR(t.eulerAngles().y, 90.0f, 3.0f);                  // and the shown pose, a step behind
}

TEST(PhysicsInterpolation, FacingSetInUpdateKeepsTheRunEvenAndReachesTheBody) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(Mover(true))));
    Rigidbody* body = Get<Rigidbody>(w, "Body");
    Transform& t = w.world.Find("Body")->transform();
    body->SetVelocity({3, 0, 0});
    w.Step(10);
    auto* probe = Get<PoseProbe>(w, "Body");
    probe->faceInUpdate = true;
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 30; ++i) {
        const float before = t.position().x;
        w.Step(1);
        lo = std::min(lo, t.position().x - before);
        hi = std::max(hi, t.position().x - before);
    }
    EXPECT_NEAR(lo, 0.05f, 1e-3f);
    EXPECT_NEAR(hi, 0.05f, 1e-3f);
    EXPECT_NEAR(EulerFromQuat(body->rotation()).y, probe->updateYaw, 1.01f); // taken by the last step
}

TEST(PhysicsInterpolation, MovePositionPlacesADynamicBodyButSweepsAKinematicOne) {
    for (const bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(Mover(true))));
        Rigidbody* body = Get<Rigidbody>(w, "Body");
        body->isKinematic = kinematic;
        Transform& t = w.world.Find("Body")->transform();
        w.Step(10);
        body->MovePosition({6, 0, 0});
        float shownMin = 1e9f;
        for (int i = 0; i < 3; ++i) {
            w.Step(1);
            shownMin = std::min(shownMin, t.position().x);
        }
        ASSERT_NEAR(body->position().x, 6.0f, 1e-4f);
        if (kinematic) EXPECT_LT(shownMin, 5.0f); // swept: shown on its way
        else EXPECT_GT(shownMin, 6.0f - 1e-4f);   // placed: shown there at once
    }
}
