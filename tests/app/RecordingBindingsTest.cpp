// A session played with the player's own keys records the keys the game read (the shipped
// layout's), so it replays headless, where there are no devices and no remap, the same.
#include <gtest/gtest.h>

#include <SDL.h>

#include "TempDir.h"
#include "TestWorld.h"
#include "app/ScenarioRunner.h"
#include "app/SessionRecorder.h"
#include "app/Timeline.h"
#include "platform/input/SdlInput.h"
#include "platform/input/VirtualInput.h"

using namespace engine;

TEST(RecordingBindings, ARemappedKeyIsRecordedAsTheKeyTheGameReadAndReplaysSo) {
    TempDir dir;
    const auto file = dir.Path() / "rec.json";
    PlayerBindings b;
    ASSERT_TRUE(b.RebindKey(static_cast<std::size_t>(FindRebindableAction("Attack")), "L"));
    std::vector<bool> recorded;
    {
        // The recorded run has its own world, gone before the replay builds another, so no held
        // key can carry over.
        TestWorld w;
        SdlInput& sdl = w.world.System<SdlInput>();
        ASSERT_TRUE(sdl.Available());
        VirtualInput in;
        w.world.AddSystem(&in);
        SdlInput::SetPlayerBindings(b);
        app::SessionRecorder recorder(in, 1, "Start");
        std::string why;
        ASSERT_TRUE(recorder.Open(file, &why)) << why;
        for (long long f = 0; f < 6; ++f) {
            // Down before frame 2 and up before frame 4, so the game reads J as held in frames 2
            // and 3.
            if (f == 2 || f == 4) {
                SDL_Event e{};
                e.type = f == 2 ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.scancode = SDL_SCANCODE_L;
                ASSERT_EQ(SDL_PushEvent(&e), 1);
            }
            // The recorder brackets the step, because it is during the step that the device layer
            // turns the pushed event into input.
            recorder.BeginFrame(f, 1.0f / 60.0f);
            w.Step();
            recorder.EndFrame();
            recorded.push_back(in.GetKey("J"));
        }
        recorder.Close(6);
        // The bindings are static and would outlive this world. The input is taken out by hand
        // because it is destroyed before the world that points to it.
        SdlInput::SetPlayerBindings({});
        w.world.RemoveSystem(&in);
    }
    ASSERT_EQ(recorded, (std::vector<bool>{false, false, true, true, false, false}));

    std::string why;
    auto timeline = app::LoadTimeline(file, &why);
    ASSERT_TRUE(timeline) << why;
    bool sawJ = false;
    for (const app::TimelineStep& s : timeline->steps) {
        EXPECT_NE(s.target, "L") << "the physical key is no input of the game";
        sawJ = sawJ || s.target == "J";
    }
    EXPECT_TRUE(sawJ);
    TestWorld w;
    VirtualInput in;
    app::ScenarioRunner runner(w.world, in, std::move(*timeline));
    // The runner feeds the frame's recorded input first, then BeginFrame makes it readable, so
    // each frame is compared with its own entry.
    for (long long f = 0; f < 6; ++f) {
        runner.BeforeFrame(f);
        in.BeginFrame();
        EXPECT_EQ(in.GetKey("J"), recorded[static_cast<std::size_t>(f)]) << "frame " << f;
    }
}
