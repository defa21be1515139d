// Frame pacing settings, and the window's units shared by the Display, the mouse and touches.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "TestWorld.h"
#include "platform/input/SdlInput.h"
#include "platform/input/VirtualInput.h"
#include "platform/render/FramePacing.h"
#include "platform/render/GLRenderer.h"
#include "platform/services/Files.h"
#include "platform/services/Resources.h"
#include "platform/ui/Display.h"

using namespace engine;

// Each case overwrites settings.json and loads it again. The second case expects 60 and 0 straight
// after the first gave 300 and 1, so a key missing from the file must go back to its default and
// not keep the value of the load before.
TEST(RenderPacing, SettingsGiveTheRateAndSyncAndBadValuesKeepTheDefaults) {
    TempDir dir;
    const auto oldRoot = Resources::Root();
    Resources::SetRoot(dir.Path());
    struct Case {
        const char* text;
        int fps, vsync, warnings;
    } const cases[] = {
        {R"({"targetFrameRate": 300, "vSyncCount": 1})", 300, 1, 0},
        {R"({"storePageUrl": "x"})", 60, 0, 0},
        {R"({"targetFrameRate": -1})", -1, 0, 0},
        {R"({"targetFrameRate": 5000, "vSyncCount": "on"})", 60, 0, 2},
        {R"({"targetFrameRate": 29.97})", 60, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        ASSERT_TRUE(WriteFileAtomic(dir / "settings.json", c.text));
        FramePacing::LoadSettings();
        EXPECT_EQ(FramePacing::TargetFrameRate(), c.fps);
        EXPECT_EQ(FramePacing::VSyncCount(), c.vsync);
        // Each refused value costs one warning and its own setting alone: 5000 and "on" in one
        // file give two warnings, while 29.97 gives one.
        EXPECT_EQ(log.Count(LogLevel::Warning, "settings.json"), c.warnings);
    }
    // Relies on the last case having left the rate at 60.
    EXPECT_EQ(FramePacing::FramePeriod(), 1.0 / 60);
    FramePacing::SetTargetFrameRate(0);
    EXPECT_EQ(FramePacing::FramePeriod(), 0.0); // unpaced
    FramePacing::SetTargetFrameRate(100000);
    EXPECT_EQ(FramePacing::TargetFrameRate(), FramePacing::kMaxTargetFrameRate);
    // The rate and the resource root are process-wide, so both are put back for the tests that run
    // after this one.
    FramePacing::Reset();
    Resources::SetRoot(oldRoot);
}

// The pointer and the fingers arrive in the same window units the Display (and so the UI) uses.
TEST(RenderPacing, MouseTouchAndDisplayAgreeOnTheWindowsUnits) {
    TestWorld w;
    SdlInput& sdl = w.world.System<SdlInput>();
    VirtualInput input;
    w.world.AddSystem(&input);
    WindowOptions options;
    options.width = 200;
    options.height = 100;
    options.offscreen = true;
    auto gl = std::make_unique<GLRenderer>(w.world, options);
    if (!gl->ok() || !sdl.Available()) {
        // The world holds a pointer to this stack object, so it has to come out on the skip path
        // as well.
        w.world.RemoveSystem(&input);
        GTEST_SKIP() << "no offscreen window on this machine: " << gl->why();
    }
    w.world.AddSystem(gl.get());
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = SDL_GetWindowID(window);
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window, but mouse positions in window units.
    // Here 0.25 of 200 and 0.5 of 100 both come to 50, the same point as the mouse event below.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = SDL_GetWindowID(window);
    m.motion.x = 50;
    m.motion.y = 50;
    ASSERT_EQ(SDL_PushEvent(&m), 1);
    w.Step();
    EXPECT_EQ(Display::WindowSize(), Vec2(200, 100));
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].position, Vec2(50, 50)); // a quarter across, half down: where the mouse is
    EXPECT_EQ(input.Mouse().position, Vec2(50, 50));
    gl.reset();
    w.world.RemoveSystem(&input);
    // The window size is static state in Display and would otherwise reach later tests.
    Display::Reset();
}
