// A pad button reaches a UI key binding through SdlInput's "gamepad:<name>" virtual buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include "TestWorld.h"
#include "UiRouteFixture.h"
#include "platform/input/SdlInput.h"

using namespace engine;
using namespace uiroute;

namespace {

// Queues the event with SDL, so it takes effect at the next Step, when SdlInput handles it. A
// failed ASSERT returns from this helper alone, and the calling test goes on.
void PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

} // namespace

TEST(UiControlsPad, APadButtonClicksTheButtonBoundToIt) {
    RegisterUiTypes();
    Display::Reset();
    VirtualInput input; // outlives the world that lists it
    TestWorld w;
    SdlInput& sdl = w.world.System<SdlInput>(); // before the input it feeds
    w.world.AddSystem(&input);
    ASSERT_TRUE(sdl.Available());
    ASSERT_TRUE(w.Load(SceneOf(CanvasObj("Canvas", El("Start", 0, 0, 10, 10, R"({"type": "Button", "keys": ["gamepad:Start"]})")))));
    int clicks = 0;
    w.world.Find("Canvas/Start")->GetComponent<Button>()->AddListener([&] { ++clicks; });

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // SdlInput picks up the new device during a step, so the pad is counted only after it.
    w.Step();
    ASSERT_EQ(sdl.GamepadCount(), 1u);
    // Button events name a pad by its instance id, not by the device index that attaching
    // returned.
    const SDL_JoystickID pad = SDL_JoystickGetDeviceInstanceID(index);

    // A is never released, so unplugging the pad later has to let go of two held buttons.
    PadButton(pad, SDL_CONTROLLER_BUTTON_A, true); // not its button
    w.Step();
    EXPECT_TRUE(input.GetButton("gamepad:A"));
    EXPECT_EQ(clicks, 0);
    PadButton(pad, SDL_CONTROLLER_BUTTON_START, true);
    w.Step(3);
    EXPECT_EQ(clicks, 1) << "once per press, not per frame held";
    // No button-up events are sent: the detach alone has to clear both.
    SDL_JoystickDetachVirtual(index);
    w.Step();
    EXPECT_FALSE(input.GetButton("gamepad:Start")) << "an unplugged pad lets go";
    EXPECT_FALSE(input.GetButton("gamepad:A"));
}
