#include <gtest/gtest.h>

#include "TestWorld.h"

using namespace engine;

namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(Transform, EulerConventions) {
    // Positive pitch looks down, positive yaw turns right, angles come back in [0, 360).
    ExpectVec(QuatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});
    ExpectVec(QuatFromEuler({0, 90, 0}) * kForward, {1, 0, 0});
    const struct { Vec3 in, out; } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, 370, 0}, {0, 10, 0}},
        {{45, 135, 0}, {45, 135, 0}},
    };
    for (const auto& c : cases) ExpectVec(EulerFromQuat(QuatFromEuler(c.in)), c.out, 1e-3f);
}

TEST(Transform, WorldPoseFollowsParentAndCacheInvalidates) {
    TestWorld w;
    SceneObject* parent = w.world.CreateObject("Parent");
    SceneObject* child = w.world.CreateObject("Child", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    parent->transform().SetPosition({5, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    ExpectVec(child->transform().position(), {6, 0, 0});
    ExpectVec(child->transform().forward(), {1, 0, 0});

    parent->transform().SetLocalScale({2, 2, 2});
    ExpectVec(child->transform().position(), {7, 0, 0});

    // Reparenting keeps the world pose.
    child->transform().SetParent(nullptr);
    ExpectVec(child->transform().position(), {7, 0, 0});
    ExpectVec(child->transform().lossyScale(), {2, 2, 2});
}

TEST(Transform, LookAtAndCycleRefused) {
    TestWorld w;
    SceneObject* a = w.world.CreateObject("A");
    SceneObject* b = w.world.CreateObject("B", &a->transform());
    a->transform().SetPosition({0, 0, 0});
    a->transform().LookAt({0, -10, 10});
    EXPECT_NEAR(a->transform().eulerAngles().x, 45.0f, 1e-3f); // looking down
    a->transform().SetParent(&b->transform());                 // would be a cycle
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}
