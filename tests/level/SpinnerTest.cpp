#include <gtest/gtest.h>

#include <cstring>

#include "TestWorld.h"
#include "level/Spinner.h"

using namespace engine;

// A spinner keeps last frame's turn while the step repeats; pickups and the recorded demos need
// exactly the rotation Transform::Rotate gives, frame after frame, whatever the frame times do.
TEST(Spinner, TurnsBitForBitAsRotateDoesThroughChangingSteps) {
    const struct { const char* what; Vec3 speed; Vec3 parentEuler; } cases[] = {
        {"about up, at the root", {0, 180, 0}, {0, 0, 0}},
        {"all three axes under a turned parent", {20, -90, 5}, {10, 35, -20}},
        {"a negative zero on one axis", {-0.0f, 75, 0}, {0, 0, 0}},
    };
    const float frames[] = {1 / 60.f, 1 / 60.f, 1 / 60.f, 1 / 30.f, 1 / 30.f, 1 / 60.f, 0.0f, 0.0f, 1 / 60.f, 0.05f};
    for (const auto& c : cases) {
        TestWorld w;
        SceneObject* parent = w.world.CreateObject("Parent");
        parent->transform().SetEulerAngles(c.parentEuler);
        SceneObject* pickup = w.world.CreateObject("Pickup", &parent->transform());
        SceneObject* twin = w.world.CreateObject("Twin", &parent->transform());
        auto* spinner = pickup->AddComponent<Spinner>();
        spinner->speed = c.speed;
        int frame = 0;
        for (float dt : frames) {
            w.world.Step(dt);
            twin->transform().Rotate(c.speed * w.world.clock().deltaTime, Space::World);
            const Quat a = pickup->transform().localRotation(), b = twin->transform().localRotation();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.what << ", frame " << frame;
            ++frame;
        }
        // It did turn (a spinner left standing would match a twin left standing too).
        EXPECT_LT(std::abs(pickup->transform().localRotation().w), 0.9999f) << c.what;
    }
}
