// The scripted timeline feeds input as a source of its own, beside the player's devices.
#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "app/ScenarioRunner.h"
#include "app/Timeline.h"
#include "platform/input/VirtualInput.h"

TEST(InputTimeline, ScriptAndPlayerDoNotEndEachOthersInput) {
    TestWorld w;
    engine::VirtualInput input;
    w.world.AddSystem(&input);
    std::string why;
    auto timeline = app::ParseTimeline(R"({"steps": [
        {"frame": 0, "hold": "Jump", "frames": 3},
        {"frame": 0, "axis": "Horizontal", "value": 0.5, "frames": 3}]})", &why);
    ASSERT_TRUE(timeline) << why;
    app::ScenarioRunner runner(w.world, input, std::move(*timeline));
    auto frame = [&](long long f) {
        runner.BeforeFrame(f);
        w.Step();
    };

    frame(0);
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    // A player taps the held button and pushes the other way harder.
    input.SetButton("Jump", true);
    input.SetButton("Jump", false);
    input.SetAxis("Horizontal", -1.0f);
    frame(1);
    EXPECT_TRUE(input.GetButton("Jump")) << "the script still holds it";
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1.0f);
    input.SetAxis("Horizontal", 0.0f);
    frame(2);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f) << "the script's value shows again";

    // Now the player holds it when the script lets go.
    input.SetButton("Jump", true);
    frame(3);
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    input.SetButton("Jump", false);
    EXPECT_FALSE(input.GetButton("Jump"));
    w.world.RemoveSystem(&input);
}
