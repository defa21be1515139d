#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "player/FollowCamera.h"

using namespace engine;

namespace {

struct Rig {
    GameFixture f;
    FollowCamera* cam = nullptr;
    SceneObject* target = nullptr;
    Rig() {
        EXPECT_TRUE(f.w.Load(R"({"scene": "S", "objects": [
            {"name": "Target", "children": [{"name": "Body", "position": [0, 0.9, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
            {"name": "Rig", "components": [{"type": "FollowCamera", "Target": "@Target", "cameraSwitchView": ["@View1", "@View2"]}],
             "children": [{"name": "Camera", "components": [{"type": "Camera"}]}]},
            {"name": "View1", "position": [10, 5, 0]}, {"name": "View2", "position": [0, 9, 9], "rotation": [0, 90, 0]}]})"));
        target = f.w.world.Find("Target");
        cam = f.w.world.Find("Rig")->GetComponent<FollowCamera>();
        f.w.Step();
    }
    Transform& rig() { return cam->transform(); }
};

} // namespace

TEST(FollowCamera, SettlesBehindAndAboveLookingDown) {
    Rig r;
    r.f.w.Step(60);
    const Vec3 p = r.rig().position();
    EXPECT_NEAR(p.y, 1 + 5 * std::sin(glm::radians(20.0f)), 1e-3f); // about 2.71
    EXPECT_NEAR(-p.z, 5 * std::cos(glm::radians(20.0f)), 1e-3f);    // about 4.70 behind
    EXPECT_NEAR(r.rig().eulerAngles().x, 20.0f, 1e-3f);
}

TEST(FollowCamera, TurnsWithTheTargetSmoothlyTheShortWay) {
    Rig r;
    r.target->transform().SetEulerAngles({0, 90, 0});
    float last = 0;
    for (int i = 0; i < 90; ++i) {
        r.f.w.Step();
        const float yaw = r.rig().eulerAngles().y;
        ASSERT_LE(yaw, 90.0f + 1e-3f); // no overshoot
        ASSERT_GE(yaw + 1e-3f, last);
        last = yaw;
        EXPECT_NEAR(r.rig().eulerAngles().x, 20.0f, 1e-3f);
    }
    EXPECT_NEAR(last, 90.0f, 0.5f);

    Rig s;
    s.rig().SetEulerAngles({20, 10, 0});
    s.target->transform().SetEulerAngles({0, 350, 0});
    s.f.w.Step(5);
    const float yaw = s.rig().eulerAngles().y;
    EXPECT_TRUE(yaw < 10.0f || yaw > 349.0f) << yaw; // through 0, not the long way
}

TEST(FollowCamera, MaskedWallsPullItInOthersDoNot) {
    for (const bool masked : {true, false}) {
        Rig r;
        // A wall across the view line two units behind the pivot.
        SceneObject* wall = r.f.w.world.CreateObject("Wall");
        wall->SetLayer(3);
        const Vec3 pivot{0, 1, 0};
        const Vec3 back = QuatFromEuler({20, 0, 0}) * Vec3(0, 0, -1);
        wall->transform().SetPosition(pivot + back * 2.0f);
        wall->transform().SetRotation(QuatFromEuler({20, 0, 0}));
        wall->AddComponent<BoxCollider>()->size = {10, 10, 0.01f};
        if (masked) r.cam->lineOfSightMask = LayerMask::Of(3);
        r.f.w.Step(3); // the wall joins the physics world at the next step
        // Kept off the wall by the near plane (0.3) and 0.2 more.
        EXPECT_NEAR(glm::length(r.rig().position() - pivot), masked ? 1.5f : 5.0f, 0.02f) << masked;
    }
}

TEST(FollowCamera, SwitchedViewsAndFieldOfView) {
    Rig r;
    r.cam->Switch = 2;
    r.f.w.Step();
    EXPECT_NEAR(glm::length(r.rig().position() - Vec3(0, 9, 9)), 0.0f, 1e-4f);
    const float firstYaw = r.rig().eulerAngles().y;
    EXPECT_GT(firstYaw, 0.5f);
    EXPECT_LT(firstYaw, 90.0f * 0.2f); // blended toward the view by 5 x frame time
    // A switch past the last view leaves the camera where it is.
    const Vec3 at = r.rig().position();
    r.cam->Switch = 3;
    r.f.w.Step();
    EXPECT_EQ(r.rig().position(), at);
    r.cam->Switch = 0;

    const struct { float speed, fov; } table[] = {{0, 60}, {100, 70}, {300, 90}, {1000, 90}, {-50, 60}};
    for (const auto& row : table) {
        r.cam->Speed = row.speed;
        r.f.w.Step();
        EXPECT_FLOAT_EQ(r.f.w.world.Find("Rig/Camera")->GetComponent<Camera>()->fieldOfView, row.fov) << row.speed;
    }
}

namespace {
// A box collider across the view line `along` units behind the pivot, on `layer`.
SceneObject* Wall(Rig& r, float along, int layer, bool trigger) {
    SceneObject* wall = r.f.w.world.CreateObject("Wall");
    wall->SetLayer(layer);
    const Vec3 back = QuatFromEuler({20, 0, 0}) * Vec3(0, 0, -1);
    wall->transform().SetPosition(Vec3(0, 1, 0) + back * along);
    wall->transform().SetRotation(QuatFromEuler({20, 0, 0}));
    auto* box = wall->AddComponent<BoxCollider>();
    box->size = {10, 10, 0.01f};
    box->isTrigger = trigger;
    return wall;
}
} // namespace

TEST(FollowCamera, TriggersNeverPullItIn) {
    Rig r;
    r.cam->lineOfSightMask = LayerMask::Of(3);
    Wall(r, 2.0f, 3, true); // a pickup's volume on a masked layer
    r.f.w.Step(3);
    EXPECT_NEAR(glm::length(r.rig().position() - Vec3(0, 1, 0)), 5.0f, 0.02f);
}

TEST(FollowCamera, AWallRightBehindHidesTheTargetInsteadOfLookingOutOfItsHead) {
    Rig r;
    auto* body = r.f.w.world.Find("Target/Body")->GetComponent<MeshRenderer>();
    r.cam->lineOfSightMask = LayerMask::Of(3);
    SceneObject* wall = Wall(r, 0.6f, 3, false);
    r.f.w.Step(3);
    const Vec3 pivot{0, 1, 0};
    const float d = glm::length(r.rig().position() - pivot);
    EXPECT_NEAR(d, 0.1f, 0.02f); // 0.6 - 0.3 - 0.2
    EXPECT_TRUE(r.cam->targetHidden);
    EXPECT_FALSE(body->enabled());

    wall->transform().SetPosition(pivot + QuatFromEuler({20, 0, 0}) * Vec3(0, 0, -1) * 1.6f);
    r.f.w.Step(3); // 1.1 from the pivot: seen again
    EXPECT_NEAR(glm::length(r.rig().position() - pivot), 1.1f, 0.02f);
    EXPECT_FALSE(r.cam->targetHidden);
    EXPECT_TRUE(body->enabled());

    // A renderer the game switched off itself stays off when the camera shows the target again.
    wall->transform().SetPosition(pivot + QuatFromEuler({20, 0, 0}) * Vec3(0, 0, -1) * 0.6f);
    body->SetEnabled(false);
    r.f.w.Step(3);
    wall->transform().SetPosition(pivot + QuatFromEuler({20, 0, 0}) * Vec3(0, 0, -1) * 3.0f);
    r.f.w.Step(3);
    EXPECT_FALSE(r.cam->targetHidden);
    EXPECT_FALSE(body->enabled());
}

TEST(FollowCamera, RisesOverAnEnemyBetweenItAndTheTargetAndComesBack) {
    Rig r;
    r.f.w.Step(60);
    // An enemy-sized box on the enemy layer, 1.5 m behind the target on the view line.
    SceneObject* enemy = r.f.w.world.CreateObject("Enemy");
    enemy->SetLayer(10);
    enemy->transform().SetPosition({0, 0.9f, -1.5f});
    enemy->AddComponent<BoxCollider>()->size = {0.8f, 1.8f, 0.8f};
    r.f.w.Step(1);
    ASSERT_TRUE(r.cam->TargetOccluded(r.rig().position()));
    r.f.w.Step(60);
    EXPECT_GT(r.cam->raise, 5.0f);
    EXPECT_LE(r.cam->raise, r.cam->maxRaise);
    EXPECT_FALSE(r.cam->TargetOccluded(r.rig().position()));
    EXPECT_NEAR(glm::length(r.rig().position() - Vec3(0, 1, 0)), 5.0f, 0.02f); // same distance, higher up

    // The same box on a layer the mask leaves out (a prop) does not move it.
    enemy->SetLayer(0);
    r.f.w.Step(90);
    EXPECT_NEAR(r.cam->raise, 0.0f, 0.05f);
    EXPECT_NEAR(r.rig().eulerAngles().x, 20.0f, 0.1f);
}
