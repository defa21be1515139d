// Shape fields written directly (no setter) are picked up at the next physics step.
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

TEST(PhysicsShapeFields, PlainFieldWritesReshapeAtTheNextStep) {
    RegisterOnce();
    struct Case {
        const char* collider; // the component, as a scene writes it
        std::function<void(SceneObject&)> write;
        Vec3 from;           // a ray from here along -z hits the shape's near face
        float before, after; // z of the hit
    };
    const Case cases[] = {
        {R"({"type": "BoxCollider", "size": [1, 1, 1]})", [](SceneObject& o) { o.GetComponent<BoxCollider>()->size.z = 3; },
         {0, 0, 10}, 0.5f, 1.5f},
        {R"({"type": "BoxCollider", "size": [1, 1, 1]})", [](SceneObject& o) { o.GetComponent<BoxCollider>()->size.y = 4; },
         {0, 1.5f, 10}, 1e9f, 0.5f},
        {R"({"type": "SphereCollider", "radius": 0.5})", [](SceneObject& o) { o.GetComponent<SphereCollider>()->radius = 2; },
         {0, 0, 10}, 0.5f, 2.0f},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": 2})", [](SceneObject& o) { o.GetComponent<CapsuleCollider>()->height = 6; },
         {0, 2.5f, 10}, 1e9f, 0.5f},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": 2})", [](SceneObject& o) { o.GetComponent<CapsuleCollider>()->radius = 0.8f; },
         {0, 0, 10}, 0.5f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collider);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(std::string(R"({"name": "Shape", "components": [)") + c.collider + "]}")));
        w.Step(2);
        auto hitZ = [&] {
            RaycastHit hit;
            return Physics::Raycast(c.from, {0, 0, -1}, hit, 20) ? hit.point.z : 1e9f;
        };
        EXPECT_NEAR(hitZ(), c.before, 1e-3f);
        c.write(*w.world.Find("Shape"));
        w.Step(2);
        EXPECT_NEAR(hitZ(), c.after, 1e-3f);
    }
}
