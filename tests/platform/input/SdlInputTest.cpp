// SDL devices through the bindings: events are pushed into SDL's own queue (no display needed)
// and drained by the world's frame, the way the game gets them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "TestWorld.h"
#include "platform/input/Cursor.h"
#include "platform/input/SdlInput.h"
#include "platform/input/VirtualInput.h"
#include "platform/services/Application.h"

using engine::InternName;
using engine::SdlInput;
using engine::VirtualInput;

namespace {

// Tests the path from an SDL event to the input the game reads, by pushing hand-made events and
// stepping a test world. The helpers fill in SDL's event structures and queue them; nothing is
// seen until the next step, when SdlInput drains the queue into the virtual input that the checks
// query. One step is therefore one frame, and the events pushed between two steps share it.
// Controllers are SDL virtual joysticks, which must be attached and stepped once before their
// events count. Cursor lock, quit request, look scales and player bindings outlive a fixture, so
// tests that change them put them back.
class InputSdl : public ::testing::Test {
protected:
    // Declared first because the reference below is taken from its world while the members are
    // being initialised.
    TestWorld w;
    SdlInput& sdl = w.world.System<SdlInput>(); // before the virtual input: events settle in their frame
    VirtualInput input;

    InputSdl() { w.world.AddSystem(&input); }
    // The world holds a pointer to input, and members are destroyed in reverse order, so input
    // would go before the world. It has to be taken out here.
    ~InputSdl() override { w.world.RemoveSystem(&input); }
    // An ASSERT in SetUp keeps the test body from running; in the constructor, which cannot return
    // early with a fatal failure, it would not compile.
    void SetUp() override { ASSERT_TRUE(sdl.Available()) << "SDL's events and game controllers start headless"; }

    // SDL_PushEvent returns 1 when the event is queued, 0 when it is filtered out and a negative
    // value on error. A failed ASSERT leaves just this helper; the calling test carries on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Fills in the scancode and leaves the keycode at zero, so these tests depend on key position
    // and not on the layout's letter.
    static void Key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        Push(e);
    }
    // which = 0 stands for an ordinary mouse. SDL_TOUCH_MOUSEID marks the mouse events SDL makes
    // up from touches, which must be ignored.
    static void MouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    // The position and the relative motion are separate fields and need not agree: the pointer
    // follows the first, looking around the second.
    static void MouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    // pad is the joystick's instance id, not its device index. value is SDL's raw range, -32768 to
    // 32767 for sticks and 0 to 32767 for triggers.
    static void PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = pad;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        Push(e);
    }
    static void PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = pad;
        e.cbutton.button = static_cast<Uint8>(button);
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
};

// A game controller SDL itself believes in: plugging it in and out is the hot-plug path.
class VirtualPad {
public:
    // Attaching makes SDL queue an added event, so the pad is not open until the next step. On
    // failure the index is negative, and Plugged() reports it.
    VirtualPad()
        : index_(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0)) {}
    ~VirtualPad() { Unplug(); }
    bool Plugged() const { return index_ >= 0; }
    // Controller events carry the instance id, while attaching and detaching use the device index.
    // Ask for it while the pad is plugged in, as Unplug clears the index.
    SDL_JoystickID Instance() const { return SDL_JoystickGetDeviceInstanceID(index_); }
    // May be called twice: the test pulls the pad out and the destructor calls it again, when the
    // index of -1 makes it do nothing.
    void Unplug() {
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }

private:
    int index_;
};

} // namespace

TEST_F(InputSdl, KeysFeedTheDigitalAxisPairs) {
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> held;
        float vertical;
    };
    // Keys of one direction count once and opposite directions cancel: W with the up arrow is 1,
    // not 2, and W with S is 0.
    const std::vector<Case> cases = {
        {"W", {SDL_SCANCODE_W}, 1.0f},
        {"S", {SDL_SCANCODE_S}, -1.0f},
        {"W and S cancel", {SDL_SCANCODE_W, SDL_SCANCODE_S}, 0.0f},
        {"arrow up", {SDL_SCANCODE_UP}, 1.0f},
        {"W and the down arrow cancel", {SDL_SCANCODE_W, SDL_SCANCODE_DOWN}, 0.0f},
        {"W and the up arrow are one direction", {SDL_SCANCODE_W, SDL_SCANCODE_UP}, 1.0f},
        {"an unbound key", {SDL_SCANCODE_K}, 0.0f},
    };
    for (const Case& c : cases) {
        // All of a case's keys go down before the step, so they are judged together in one frame.
        for (SDL_Scancode k : c.held) Key(k, true);
        w.Step();
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), c.vertical) << c.name;
        for (SDL_Scancode k : c.held) Key(k, false);
        // Stepping with the keys released brings the axis back to 0, so no case starts with a key
        // held from the one before.
        w.Step();
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f) << c.name << ": all let go";
    }
    // Letting go of one of two keys of the same direction keeps it.
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_LEFT, true);
    // All three events fall in one frame. The left arrow is still down at its end, so the axis
    // must stay at -1.
    Key(SDL_SCANCODE_A, false);
    w.Step();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1.0f);
}

TEST_F(InputSdl, SpaceJumpsOnceWhileHeldAndKeyRepeatsAreNoPresses) {
    const engine::NameId jump = InternName("Jump");
    std::vector<bool> down;
    Key(SDL_SCANCODE_SPACE, true);
    for (int f = 0; f < 4; ++f) {
        // The repeat arrives two frames into the hold, when a handler that ignored the repeat flag
        // could report a second press.
        if (f == 2) Key(SDL_SCANCODE_SPACE, true, /*repeat*/ true);
        w.Step();
        down.push_back(input.GetButtonDown(jump));
        EXPECT_TRUE(input.GetButton(jump)) << f;
        EXPECT_EQ(input.GetKeyDown("Space"), f == 0) << f;
    }
    EXPECT_EQ(down, (std::vector<bool>{true, false, false, false}));
    Key(SDL_SCANCODE_SPACE, false);
    w.Step();
    EXPECT_FALSE(input.GetButton(jump) || input.GetKey("Space"));

    // Pressed and let go between two frames: one press, not held.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    w.Step();
    // Both events are drained in one step. The press must be remembered apart from the held state,
    // or a tap shorter than a frame would be lost.
    EXPECT_TRUE(input.GetButtonDown(jump));
    EXPECT_FALSE(input.GetButton(jump));
    w.Step();
    // The press lasts for that one frame, although no further event arrives to clear it.
    EXPECT_FALSE(input.GetButtonDown(jump));
}

TEST_F(InputSdl, EveryKeyNameHasItsPhysicalKey) {
    std::vector<SDL_Scancode> codes;
    for (const std::string& name : VirtualInput::KeyNames()) {
        const int code = SdlInput::ScancodeOfKey(InternName(name));
        // A negative code means the name has no scancode. The test stops here, before the code is
        // cast and pushed as an event.
        ASSERT_GE(code, 0) << name;
        // Going there and back also proves that no two names share a scancode, since a scancode
        // gives back a single name.
        EXPECT_EQ(SdlInput::KeyOfScancode(code), InternName(name)) << name;
        codes.push_back(static_cast<SDL_Scancode>(code));
    }
    // All named keys go down in the same frame, so each must be tracked by itself.
    for (SDL_Scancode c : codes) Key(c, true);
    w.Step();
    for (const std::string& name : VirtualInput::KeyNames()) EXPECT_TRUE(input.GetKey(name)) << name;
    // Positions, not letters: these hold whatever the layout prints on them.
    EXPECT_EQ(SdlInput::ScancodeOfKey(InternName("W")), SDL_SCANCODE_W);
    EXPECT_EQ(SdlInput::ScancodeOfKey(InternName("0")), SDL_SCANCODE_0);
    EXPECT_EQ(SdlInput::ScancodeOfKey(InternName("1")), SDL_SCANCODE_1);
    // Scancodes without a key name give kNoKey. The keypad's Enter is one of them and is not taken
    // for Return.
    EXPECT_EQ(SdlInput::KeyOfScancode(SDL_SCANCODE_KP_ENTER), SdlInput::kNoKey);
}

// Android's back key is the game's Escape; Escape keeps its own key as its position.
TEST_F(InputSdl, TheBackKeyIsEscape) {
    EXPECT_EQ(SdlInput::KeyOfScancode(SDL_SCANCODE_AC_BACK), InternName("Escape"));
    // The mapping is not symmetric: two scancodes lead to Escape, but Escape leads back to just
    // one of them.
    EXPECT_EQ(SdlInput::ScancodeOfKey(InternName("Escape")), SDL_SCANCODE_ESCAPE);
    std::vector<bool> down, held;
    const auto frame = [&] {
        w.Step();
        down.push_back(input.GetKeyDown("Escape"));
        held.push_back(input.GetKey("Escape"));
    };
    Key(SDL_SCANCODE_AC_BACK, true);
    frame();
    frame();
    Key(SDL_SCANCODE_ESCAPE, true); // both held: letting go of one leaves Escape held
    // Escape went down just before, so at least one of the two keys is held at every moment.
    // Releasing first would open a gap that reads as a second press.
    Key(SDL_SCANCODE_AC_BACK, false);
    frame();
    Key(SDL_SCANCODE_ESCAPE, false);
    frame();
    // The second key joins while Escape is already held, so the third frame shows no new press.
    EXPECT_EQ(down, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, false}));
}

TEST_F(InputSdl, GamepadSticksHaveARadialDeadZoneAndFullRangeOutside) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    // This step drains the added event and opens the pad. Without it the events below would come
    // from a pad that is not open.
    w.Step();
    ASSERT_EQ(sdl.GamepadCount(), 1u) << "opened when SDL reports it added";
    const SDL_JoystickID id = pad.Instance();

    struct Case {
        const char* name;
        float x, y; // SDL's sense: +y is down
        float horizontal, vertical;
    };
    // Has to match the dead zone in the bindings in use; the expected values below are worked out
    // from it.
    const float dz = 0.2f;
    // Outside the zone the stick's length is rescaled to start from 0: (0.6 - 0.2) / (1 - 0.2) =
    // 0.5. The diagonal's length is 0.15 * sqrt(2) = 0.2121, which gives 0.0152 along the diagonal
    // and 0.0107 on each axis. A zone per axis would give 0 there.
    const std::vector<Case> cases = {
        {"centre", 0, 0, 0, 0},
        {"inside the zone", 0.15f, 0, 0, 0},
        {"just at its edge", dz, 0, 0, 0},
        {"half way out of it", 0.6f, 0, 0.5f, 0},
        {"full travel", 1, 0, 1, 0},
        {"full travel left", -1, 0, -1, 0},
        {"stick up reads up", 0, -0.6f, 0, 0.5f},
        // Each axis alone inside the zone, together outside it: radial, not per axis.
        {"diagonal", 0.15f, -0.15f, 0.0107f, 0.0107f},
    };
    for (const Case& c : cases) {
        // Full travel is 32767. The edge case rounds from 6553.4 down to 6553, which is just
        // inside the zone, so it reads as 0.
        PadAxis(id, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::lround(c.x * 32767)));
        PadAxis(id, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(std::lround(c.y * 32767)));
        w.Step();
        // The tolerance covers rounding to whole steps and the shortened 0.0107, yet is small
        // enough to tell that value from 0.
        EXPECT_NEAR(input.GetAxis("Horizontal"), c.horizontal, 1e-3f) << c.name;
        EXPECT_NEAR(input.GetAxis("Vertical"), c.vertical, 1e-3f) << c.name;
    }
    PadAxis(id, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    PadAxis(id, SDL_CONTROLLER_AXIS_LEFTY, 0);
    w.Step();
    // -32768 / 32767 is slightly beyond -1, so the result has to be clamped.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1.0f) << "SDL's extra negative step stays in range";

    // The right stick looks around; an event from a pad never opened is nobody's.
    PadAxis(id, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    PadAxis(id + 1000, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    w.Step();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);
    // The event for the unknown id drove this axis to full travel, so 0 shows that it was dropped
    // rather than given to the open pad.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 0.0f);
}

TEST_F(InputSdl, GamepadButtonsTriggerAndUnplug) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    w.Step();
    ASSERT_EQ(sdl.GamepadCount(), 1u);
    const SDL_JoystickID id = pad.Instance();

    PadButton(id, SDL_CONTROLLER_BUTTON_A, true);
    // The trigger is an axis read as a button: 10000 is about 0.31 of its travel and does not
    // press, while 30000, about 0.92, does.
    PadAxis(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 10000); // under half travel
    w.Step();
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_FALSE(input.GetButton("FireBullets"));
    PadAxis(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    PadAxis(id, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    w.Step();
    EXPECT_TRUE(input.GetButtonDown("FireBullets"));

    // The keyboard holds Jump too: pulling the pad out lets go of the pad's part only.
    Key(SDL_SCANCODE_SPACE, true);
    w.Step();
    // The test pushes no release for A, the trigger or the stick. Removing the pad has to let go
    // of them, or they would stay held for good.
    pad.Unplug();
    w.Step();
    EXPECT_EQ(sdl.GamepadCount(), 0u);
    EXPECT_FALSE(input.GetButton("FireBullets"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(input.GetButton("Jump"));
    // Space has held Jump since before the pad went, so losing A must not look like a release and
    // a new press.
    EXPECT_FALSE(input.GetButtonDown("Jump"));
}

TEST_F(InputSdl, MouseButtonMovesThePointerForOneFrameEach) {
    MouseButton(SDL_BUTTON_LEFT, true, 120, 80);
    w.Step();
    EXPECT_TRUE(input.Mouse().down && input.Mouse().pressedThisFrame);
    // The position comes from the button event itself; no motion event was pushed.
    EXPECT_EQ(input.Mouse().position, engine::Vec2(120, 80));
    EXPECT_FALSE(input.GetButton("FireBullets")) << "the left button is left to the on-screen controls";
    w.Step();
    EXPECT_TRUE(input.Mouse().down && !input.Mouse().pressedThisFrame);
    MouseButton(SDL_BUTTON_LEFT, false, 125, 82);
    w.Step();
    // The release is reported for one frame, as the press was, and the last check below sees it
    // gone.
    EXPECT_TRUE(!input.Mouse().down && input.Mouse().releasedThisFrame);
    EXPECT_EQ(input.Mouse().position, engine::Vec2(125, 82));
    w.Step();
    EXPECT_FALSE(input.Mouse().releasedThisFrame);

    // Other buttons are no pointer press; SDL's mouse copies of touches are not a second pointer.
    MouseButton(SDL_BUTTON_RIGHT, true, 1, 1);
    MouseButton(SDL_BUTTON_LEFT, true, 1, 1, SDL_TOUCH_MOUSEID);
    w.Step();
    // Neither event counts: the first is not the left button, and the second is SDL's copy of a
    // touch.
    EXPECT_FALSE(input.Mouse().down || input.Mouse().pressedThisFrame);
}

TEST_F(InputSdl, ALockedPointerFiresThroughTheBindingsAndPressesNoControl) {
    // While the pointer is locked, the left button goes to the bindings instead of the on-screen
    // controls. The lock is set on Cursor and not on this fixture, so it is undone below.
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    MouseButton(SDL_BUTTON_LEFT, true, 300, 200);
    w.Step();
    EXPECT_TRUE(input.GetButton("GunFire"));
    // The same click must not also press the pointer, or one shot could press a control on the
    // screen.
    EXPECT_FALSE(input.Mouse().down || input.Mouse().pressedThisFrame);
    MouseButton(SDL_BUTTON_LEFT, false, 300, 200);
    w.Step();
    EXPECT_FALSE(input.GetButton("GunFire"));
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    MouseButton(SDL_BUTTON_LEFT, true, 300, 200);
    w.Step();
    EXPECT_TRUE(input.Mouse().down); // free again: the button clicks the UI
    // Lets go of the button and drains the event, so nothing is left held or queued at the end.
    MouseButton(SDL_BUTTON_LEFT, false, 300, 200);
    w.Step();
}

TEST_F(InputSdl, MouseMotionIsLookForThatFrameOnly) {
    // Read from the bindings in use, so tuning the sensitivity does not break the sums below.
    const float s = sdl.bindings().mouseSensitivity;
    MouseMotion(10, 10, 4, 0);
    MouseMotion(16, 7, 6, -3);
    MouseMotion(0, 0, 50, 50, SDL_TOUCH_MOUSEID);
    w.Step();
    // 4 + 6 = 10 from the mouse; the touch copy's 50 is left out. Vertically, SDL's -3 means up
    // and reads as +3.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 10 * s) << "the frame's motion summed";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 3 * s) << "moving up reads +";
    // The last real mouse position wins. The touch copy came later, at (0, 0), and must not move
    // the pointer.
    EXPECT_EQ(input.Mouse().position, engine::Vec2(16, 7));
    w.Step();
    // No event reports that the mouse has stopped, so the motion has to be cleared each frame.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 0.0f);
}

TEST_F(InputSdl, FingersBecomeTouches) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 42;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    Push(e);
    w.Step();
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].id, 42);
    EXPECT_TRUE(input.Touches()[0].pressedThisFrame);
    // SDL gives finger positions as fractions of the window. With no window to scale by, they are
    // passed on as they are.
    EXPECT_EQ(input.Touches()[0].position, engine::Vec2(0.25f, 0.5f)) << "no window: in 0..1";
    EXPECT_FALSE(input.Mouse().down);
    // The same event is sent again with another type, so the finger id matches and the existing
    // touch is ended.
    e.type = SDL_FINGERUP;
    Push(e);
    w.Step();
    // A lifted finger stays in the list for one frame, so the release can be seen, and is gone
    // after the next step.
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_TRUE(input.Touches()[0].releasedThisFrame);
    w.Step();
    EXPECT_TRUE(input.Touches().empty());
}

TEST_F(InputSdl, ListenersSeeEachEventOnceAndTheQueueIsDrained) {
    std::vector<Uint32> seen;
    int selfRemoving = 0;
    int selfId = 0;
    sdl.AddEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
    // selfId is captured by reference because the id is known only after AddEventListener returns.
    // By the time an event is delivered it holds the right value.
    selfId = sdl.AddEventListener([&](const SDL_Event&) {
        ++selfRemoving;
        sdl.RemoveEventListener(selfId);
    });
    Key(SDL_SCANCODE_W, true);
    MouseMotion(1, 1, 1, 1);
    w.Step();
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_MOUSEMOTION}));
    // Two events were queued, yet it ran once: removing a listener during delivery works and takes
    // effect by the next event, and the listener before it still saw both.
    EXPECT_EQ(selfRemoving, 1);
    // Peeking with no buffer counts the waiting events without removing them, so 0 means the step
    // emptied the queue.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
    w.Step();
    // No event is pushed before the second step, so a listener called again here would have been
    // handed an old one.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f) << "the input layer took the key as well";
}

TEST_F(InputSdl, WindowCloseQuits) {
    // The quit request is kept by Application, not by the world. It is cleared first so an earlier
    // request cannot pass the test, and again at the end so this one does not leak out.
    engine::Application::ResetQuit();
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    w.Step();
    EXPECT_TRUE(engine::Application::QuitRequested());
    engine::Application::ResetQuit();
}

TEST_F(InputSdl, ThePlayersLookSpeedsScaleTheMouseAndTheSticksLookOnly) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    w.Step();
    ASSERT_EQ(sdl.GamepadCount(), 1u);
    // The scales are static, so they would carry over to later tests; they go back to 1 as soon as
    // the results are read.
    SdlInput::SetLookScales(2.0f, 0.5f);
    const float s = sdl.bindings().mouseSensitivity;
    // The mouse moves along X alone and the right stick along Y alone, so each look axis below
    // shows one device's scale.
    MouseMotion(10, 10, 3, 0);
    PadAxis(pad.Instance(), SDL_CONTROLLER_AXIS_RIGHTY, -32767); // up
    PadAxis(pad.Instance(), SDL_CONTROLLER_AXIS_LEFTX, 32767);
    w.Step();
    const float mouseX = input.GetAxis("Mouse X"), lookY = input.GetAxis("Mouse Y"), move = input.GetAxis("Horizontal");
    SdlInput::SetLookScales(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(mouseX, 3 * s * 2);
    // A full push up reads as 1, times the stick's scale of 0.5. The mouse's scale of 2 must not
    // enter here.
    EXPECT_FLOAT_EQ(lookY, 0.5f);
    EXPECT_FLOAT_EQ(move, 1.0f) << "walking is no look";
}

// The player's keys: the chosen physical key reads as the default the game knows, at once.
TEST_F(InputSdl, ThePlayersKeysReadAsTheDefaultsTheGameKnows) {
    engine::PlayerBindings b;
    ASSERT_TRUE(b.RebindKey(static_cast<std::size_t>(engine::FindRebindableAction("Attack")), "L"));
    ASSERT_TRUE(b.RebindKey(static_cast<std::size_t>(engine::FindRebindableAction("Jump")), "K")); // swaps with Special
    Key(SDL_SCANCODE_L, true); // held across the change
    w.Step();
    EXPECT_TRUE(input.GetKey("L"));
    SdlInput::SetPlayerBindings(b);
    // L is already down and no key event is pushed, so J can come just from taking the held keys
    // again through the new bindings.
    w.Step();
    EXPECT_TRUE(input.GetKey("J")) << "the held key is taken anew in the frame after the change";
    EXPECT_TRUE(input.GetKeyDown("J"));
    // Once remapped, L no longer reads as itself, or one key would count as two.
    EXPECT_FALSE(input.GetKey("L"));
    Key(SDL_SCANCODE_L, false);
    // The physical J goes down while L comes up. J has no action now, so the name J must read as
    // released, although the key of that name is held.
    Key(SDL_SCANCODE_J, true);
    Key(SDL_SCANCODE_K, true);
    w.Step();
    EXPECT_FALSE(input.GetKey("J")) << "attack's old key does nothing";
    EXPECT_TRUE(input.GetButton("Jump")) << "K jumps through bindings.json's Space";
    EXPECT_TRUE(input.GetKey("Space"));
    // A remapped key gives just its new name: the physical K reads as Space and no longer as K.
    EXPECT_FALSE(input.GetKey("K"));
    Key(SDL_SCANCODE_K, false);
    Key(SDL_SCANCODE_SPACE, true);
    w.Step();
    EXPECT_FALSE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetKey("K")) << "Space is the special now";
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_J, false);
    SdlInput::SetPlayerBindings({});
    // Events are translated when the step drains them, not when they are pushed, so this press is
    // read with the defaults just restored.
    Key(SDL_SCANCODE_J, true);
    w.Step();
    EXPECT_TRUE(input.GetKey("J")) << "back to the defaults";
    Key(SDL_SCANCODE_J, false);
    w.Step();
}

TEST_F(InputSdl, ThePlayersPadButtonsReadAsTheDefaultsPedalsIncluded) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    w.Step();
    engine::PlayerBindings b;
    // Jump takes RB from Transform2, which gets A in return. In the next line Fire takes LB and
    // its old right trigger goes to Transform1.
    ASSERT_TRUE(b.RebindPad(static_cast<std::size_t>(engine::FindRebindableAction("Jump")), engine::GamepadButton::RightShoulder));
    ASSERT_TRUE(b.RebindPad(static_cast<std::size_t>(engine::FindRebindableAction("Fire")), engine::GamepadButton::LeftShoulder));
    SdlInput::SetPlayerBindings(b);
    PadButton(pad.Instance(), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    PadButton(pad.Instance(), SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    w.Step();
    // Results are stored and checked at the end, once the static bindings have been put back.
    const bool jump = input.GetButton("Jump"), padA = input.GetButton("gamepad:A"), rb = input.GetButton("gamepad:RightShoulder");
    const bool fire = input.GetButton("FireBullets");
    // LB is an on/off button standing in for the trigger, so the pedal axis must jump to full.
    const float accelerate = input.GetAxis("Accelerate");
    PadButton(pad.Instance(), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    PadButton(pad.Instance(), SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    PadButton(pad.Instance(), SDL_CONTROLLER_BUTTON_A, true);
    // The trigger now stands in for LB: full travel must press that button and leave both firing
    // and the pedal alone.
    PadAxis(pad.Instance(), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    w.Step();
    const bool swappedA = input.GetButton("gamepad:RightShoulder"), jumpByA = input.GetButton("Jump");
    const bool fireByTrigger = input.GetButton("FireBullets");
    const float trigger = input.GetAxis("Accelerate");
    const bool transformByTrigger = input.GetButton("gamepad:LeftShoulder");
    SdlInput::SetPlayerBindings({});
    // A is still held and no event is pushed, so Jump must return from the held state alone once
    // the defaults are back.
    w.Step();
    const bool jumpAfter = input.GetButton("Jump");
    EXPECT_TRUE(jump);
    EXPECT_TRUE(padA) << "RB is the pad's jump button A now";
    EXPECT_FALSE(rb) << "and not transform 2's any more";
    EXPECT_TRUE(fire);
    EXPECT_FLOAT_EQ(accelerate, 1.0f) << "the car's pedal follows fire's button";
    EXPECT_TRUE(swappedA) << "A took transform 2 in the swap";
    EXPECT_FALSE(jumpByA);
    EXPECT_FALSE(fireByTrigger);
    EXPECT_FLOAT_EQ(trigger, 0.0f) << "RT left the pedal";
    EXPECT_TRUE(transformByTrigger) << "RT took transform 1's LB in the swap";
    EXPECT_TRUE(jumpAfter) << "the defaults again: A jumps";
}
