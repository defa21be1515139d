// Where the shadow map looks, without GL: it holds the view, keeps its size as the camera turns,
// and moves in whole texels as the camera walks, so shadow edges stay put on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/ShadowFit.h"
#include "platform/scene/Transform.h"

using namespace engine;

TEST(RenderShadowFit, HoldsTheViewKeepsItsSizeAndMovesInWholeTexels) {
    TestWorld w;
    SceneObject* o = w.world.CreateObject("Cam");
    auto* cam = o->AddComponent<Camera>();
    cam->SetScreenSize({160, 120});
    const Vec3 light = glm::normalize(Vec3(0.3f, -1, 0.5f));
    constexpr int kMap = 2048;

    const ShadowView a = FitShadowView(*cam, 30, light, kMap);
    // Points the camera sees within the distance land inside the map.
    for (const Vec3 p : {Vec3(0, 0, 1), Vec3(5, -3, 20), Vec3(-8, 4, 29)}) {
        const Vec4 q = a.viewProj * Vec4(p, 1);
        EXPECT_LE(std::abs(q.x / q.w), 1.0f) << p.x;
        EXPECT_LE(std::abs(q.y / q.w), 1.0f) << p.x;
        EXPECT_LE(std::abs(q.z / q.w), 1.0f) << p.x;
    }

    o->transform().SetEulerAngles({20, 75, 0});
    const ShadowView turned = FitShadowView(*cam, 30, light, kMap);
    EXPECT_FLOAT_EQ(turned.radius, a.radius);

    // Walk a little: a fixed world point moves across the map by whole texels only.
    o->transform().SetEulerAngles({0, 0, 0});
    const Vec3 fixed(2, 0, 10);
    const Vec4 before = a.viewProj * Vec4(fixed, 1);
    for (float step : {0.013f, 0.37f, 1.9f}) {
        o->transform().SetPosition({step, 0.5f * step, step});
        const Vec4 after = FitShadowView(*cam, 30, light, kMap).viewProj * Vec4(fixed, 1);
        const float texels = (after.x - before.x) * 0.5f * kMap; // NDC spans two units over the map
        EXPECT_NEAR(texels, std::round(texels), 0.02f) << step;
    }
}
