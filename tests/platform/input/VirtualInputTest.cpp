// Virtual input: held and pressed-this-frame state settled at the frame boundary, axes, keys,
// several sources at once, pointers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestWorld.h"
#include "platform/input/VirtualInput.h"

using engine::InternName;
using engine::VirtualInput;

namespace {

// Records what game code sees in Update, the way gameplay reads input.
struct Seen {
    bool held = false;
    bool down = false;
};
// Shared between the reader and the test: each Update appends one entry, so a test must clear it
// before stepping or its indexes no longer match its frames.
std::vector<Seen> gSeen;

class InputReader : public engine::Component {
    TRIFORM_COMPONENT(InputReader, engine::Component)
public:
    // Reads go through the static shorthands, which look up the newest live VirtualInput, so the
    // test's input has to exist while the world steps.
    void Update() override { gSeen.push_back({engine::Input::GetButton("Fire"), engine::Input::GetButtonDown("Fire")}); }
};

} // namespace

// The test never calls BeginFrame itself: the input is registered as a world system, so stepping
// the world settles it before the reader's Update. One press followed by three steps gives held in
// entries 0 to 2 but down only in entry 0, and the release shows in entry 3.
TEST(InputVirtual, PressReadsAsDownForExactlyOneWorldFrame) {
    TestWorld w;
    VirtualInput input;
    w.world.AddSystem(&input);
    w.world.CreateObject("Reader")->AddComponent<InputReader>();
    gSeen.clear();

    input.SetButton("Fire", true);
    w.Step(3);
    input.SetButton("Fire", false);
    w.Step();
    ASSERT_EQ(gSeen.size(), 4u);
    EXPECT_TRUE(gSeen[0].held && gSeen[0].down);
    EXPECT_TRUE(gSeen[1].held && !gSeen[1].down);
    EXPECT_TRUE(gSeen[2].held && !gSeen[2].down);
    EXPECT_FALSE(gSeen[3].held || gSeen[3].down);
    // The input is declared after the world and so destroyed first; it has to leave the world's
    // systems while both are still alive.
    w.world.RemoveSystem(&input);
}

// Held follows the last set before the boundary, while down records that a press began since the
// previous one. Release then press within a frame starts and ends held yet must read as down, so
// comparing held at two boundaries would not be enough.
TEST(InputVirtual, EdgesBetweenFrameBoundaries) {
    struct Case {
        const char* name;
        std::vector<bool> earlierFrame; // sets, then a frame boundary
        std::vector<bool> thisFrame;    // sets before the boundary under test
        bool held;
        bool down;
    };
    const std::vector<Case> cases = {
        {"tap shorter than a frame still counts once", {}, {true, false}, false, true},
        {"release and press again within a frame is a new press", {true}, {false, true}, true, true},
        {"held on from the frame before is no new press", {true}, {true}, true, false},
        {"repeated sets of held are one press", {}, {true, true, true}, true, true},
        {"release of a never pressed button", {}, {false}, false, false},
    };
    for (const Case& c : cases) {
        VirtualInput input;
        if (!c.earlierFrame.empty()) {
            for (bool held : c.earlierFrame) input.SetButton("Jump", held);
            input.BeginFrame();
        }
        for (bool held : c.thisFrame) input.SetButton("Jump", held);
        input.BeginFrame();
        EXPECT_EQ(input.GetButton("Jump"), c.held) << c.name;
        EXPECT_EQ(input.GetButtonDown("Jump"), c.down) << c.name;
        input.BeginFrame();
        EXPECT_FALSE(input.GetButtonDown("Jump")) << c.name << ": down lasts one frame";
    }
}

TEST(InputVirtual, AxesKeysAndNames) {
    VirtualInput input;
    input.SetAxis("Horizontal", 0.5f);
    input.SetAxis("Vertical", -3.0f);
    // NaN compares false with everything, so a plain range clamp could let it through; it has to
    // end up as 0.
    input.SetAxis("Turn", std::nanf(""));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Turn"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("NeverSet"), 0.0f);

    for (const char* key : {"Escape", "Return", "Space", "A", "Z", "0", "F1", "F11", "F12"})
        EXPECT_TRUE(VirtualInput::IsKeyName(key)) << key;
    // Key names match exactly, including case: Return is a key name while Enter is not, and SetKey
    // reports an unknown name by returning false.
    for (const char* key : {"", "escape", "Enter", "AA", "F13", "Fire"}) EXPECT_FALSE(VirtualInput::IsKeyName(key)) << key;
    EXPECT_FALSE(input.SetKey("Enter", true));
    EXPECT_TRUE(input.SetKey("Escape", true));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKey("Escape"));
    EXPECT_TRUE(input.GetKeyDown(InternName("Escape")));
    EXPECT_FALSE(input.GetKey("Enter"));
    // Keys and buttons are separate tables: a button named like a key is not that key.
    EXPECT_FALSE(input.GetButton("Escape"));

    input.ReleaseAll();
    EXPECT_FALSE(input.GetKey("Escape"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(InputVirtual, ShorthandsReadTheNewestLiveInput) {
    // With no VirtualInput alive the shorthand answers false, so this holds only if no earlier
    // test leaves one alive.
    EXPECT_FALSE(engine::Input::GetButton("Fire"));
    VirtualInput outer;
    outer.SetButton("Fire", true);
    EXPECT_TRUE(engine::Input::GetButton("Fire"));
    {
        // Constructing an input makes it the current one, and its destructor hands that role back
        // to the outer one, whose held button then reads again.
        VirtualInput inner;
        EXPECT_FALSE(engine::Input::GetButton("Fire"));
    }
    EXPECT_TRUE(engine::Input::GetButton("Fire"));
    EXPECT_EQ(VirtualInput::Current(), &outer);
}

TEST(InputSources, ButtonsAndKeysAreHeldWhileAnySourceHoldsThem) {
    // Registration is by name and outlives an input object: repeating a name returns the same id,
    // so other tests can reuse these two.
    const engine::InputSourceId pad = VirtualInput::RegisterSource("test-pad");
    const engine::InputSourceId keys = VirtualInput::RegisterSource("test-keys");
    EXPECT_EQ(VirtualInput::RegisterSource("test-pad"), pad);
    EXPECT_NE(pad, keys);
    EXPECT_NE(pad, engine::kDefaultInputSource);
    EXPECT_EQ(VirtualInput::SourceName(keys), "test-keys");

    VirtualInput input;
    input.SetButton(pad, "Jump", true);
    input.BeginFrame();
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    input.SetButton(keys, "Jump", true);
    input.BeginFrame();
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FALSE(input.GetButtonDown("Jump")) << "a second source joining is no new press";
    input.SetButton(pad, "Jump", false);
    // The repeated release must change nothing: with a bare count of holders, two presses less two
    // releases would give 0 and drop Jump although the other source still holds it.
    input.SetButton(pad, "Jump", false);
    input.BeginFrame();
    EXPECT_TRUE(input.GetButton("Jump")) << "released by one source, held by the other";
    input.SetButton(keys, "Jump", false);
    EXPECT_FALSE(input.GetButton("Jump"));
    // No boundary has passed since the last holder let go, yet this is a new press, because the
    // hold had ended in between.
    input.SetButton(pad, "Jump", true);
    input.BeginFrame();
    EXPECT_TRUE(input.GetButtonDown("Jump")) << "taken again after every source let go";

    // Keys combine the same way; the calls without a source are one more source.
    input.SetKey(keys, "Space", true);
    input.SetKey("Space", true);
    input.SetKey(keys, "Space", false);
    EXPECT_TRUE(input.GetKey("Space"));
    input.SetKey("Space", false);
    EXPECT_FALSE(input.GetKey("Space"));
}

// The reading is the contribution with the largest magnitude after clamping to [-1, 1], and on
// equal magnitudes the one whose value changed last. For example 3.0 clamps to 1.0 and ties with
// the later -1.0, so -1.0 is read; setting 1.0 again on the first source changes no value and
// leaves -1.0 the winner.
TEST(InputSources, AxisReadsTheLargestContributionNewestOnTies) {
    struct Set {
        // Index into the sources array below, not a registered id.
        int source;
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Set> sets; // in order
        float expected;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases = {
        {"one source", {{0, 0.5f}}, 0.5f},
        {"larger magnitude wins whatever its sign", {{0, 0.5f}, {1, -0.8f}}, -0.8f},
        {"a smaller one set later does not win", {{0, -0.8f}, {1, 0.5f}}, -0.8f},
        {"tie: the newest", {{0, 1.0f}, {1, -1.0f}}, -1.0f},
        {"tie the other way round", {{1, -1.0f}, {0, 1.0f}}, 1.0f},
        {"the winner centres: the other shows again", {{0, 0.9f}, {1, 0.3f}, {0, 0.0f}}, 0.3f},
        {"setting the same value again does not make it newer", {{0, 1.0f}, {1, -1.0f}, {0, 1.0f}}, -1.0f},
        {"clamped before comparing", {{0, 3.0f}, {1, -1.0f}}, -1.0f},
        {"NaN is centred, not largest", {{0, nan}, {1, 0.2f}}, 0.2f},
        {"the same source overwrites its own value", {{0, 0.9f}, {0, 0.1f}}, 0.1f},
    };
    const engine::InputSourceId sources[] = {VirtualInput::RegisterSource("test-pad"),
                                             VirtualInput::RegisterSource("test-keys")};
    for (const Case& c : cases) {
        VirtualInput input;
        for (const Set& s : c.sets) input.SetAxis(sources[s.source], "Horizontal", s.value);
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), c.expected) << c.name;
    }
}

TEST(InputSources, ReleaseSourceLeavesTheOthers) {
    const engine::InputSourceId pad = VirtualInput::RegisterSource("test-pad");
    const engine::InputSourceId keys = VirtualInput::RegisterSource("test-keys");
    VirtualInput input;
    input.SetButton(pad, "Jump", true);
    input.SetButton(pad, "Fire", true);
    input.SetButton(keys, "Fire", true);
    input.SetAxis(pad, "Horizontal", 1.0f);
    input.SetAxis(keys, "Horizontal", -0.5f);
    input.SetKey(pad, "W", true);

    // Only pad held Jump and W, so they drop; Fire stays with keys, and the axis falls from 1.0 to
    // the remaining -0.5.
    input.ReleaseSource(pad);
    EXPECT_FALSE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButton("Fire"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.5f);
    EXPECT_FALSE(input.GetKey("W"));

    input.ReleaseAll();
    EXPECT_FALSE(input.GetButton("Fire"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    input.SetAxis(pad, "Horizontal", 0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.25f) << "a source feeds again after a release";
}

// Mouse() is a snapshot taken in BeginFrame, so both position and button changes wait for the next
// boundary, unlike axes, which read at once.
TEST(InputPointer, MousePressAndReleaseReadForOneFrameEach) {
    VirtualInput input;
    input.SetMousePosition({10, 20});
    input.SetMouseButton(true);
    EXPECT_FALSE(input.Mouse().down) << "settled at the frame boundary, not before";
    input.BeginFrame();
    EXPECT_TRUE(input.Mouse().down && input.Mouse().pressedThisFrame && !input.Mouse().releasedThisFrame);
    EXPECT_EQ(input.Mouse().position, engine::Vec2(10, 20));
    input.SetMousePosition({30, 40});
    EXPECT_EQ(input.Mouse().position, engine::Vec2(10, 20)) << "holds still within a frame";
    input.BeginFrame();
    EXPECT_TRUE(input.Mouse().down && !input.Mouse().pressedThisFrame);
    EXPECT_EQ(input.Mouse().position, engine::Vec2(30, 40));
    input.SetMouseButton(false);
    input.BeginFrame();
    EXPECT_TRUE(!input.Mouse().down && input.Mouse().releasedThisFrame && !input.Mouse().pressedThisFrame);
    input.BeginFrame();
    EXPECT_FALSE(input.Mouse().releasedThisFrame);

    // A click shorter than a frame reads as both, once.
    input.SetMouseButton(true);
    input.SetMouseButton(false);
    input.BeginFrame();
    // Down is already false here, so the press has to be remembered separately from the button's
    // final state or the click would be lost.
    EXPECT_TRUE(!input.Mouse().down && input.Mouse().pressedThisFrame && input.Mouse().releasedThisFrame);
    input.BeginFrame();
    EXPECT_FALSE(input.Mouse().pressedThisFrame || input.Mouse().releasedThisFrame);
}

TEST(InputPointer, TouchesByIdUpToTen) {
    VirtualInput input;
    for (int id = 100; id < 100 + int(engine::kMaxTouches); ++id) EXPECT_TRUE(input.SetTouch(id, {float(id), 0}, true));
    EXPECT_FALSE(input.SetTouch(999, {0, 0}, true)) << "an eleventh finger is not tracked";
    EXPECT_TRUE(input.SetTouch(999, {0, 0}, false));
    input.BeginFrame();
    ASSERT_EQ(input.Touches().size(), engine::kMaxTouches);
    for (const engine::TouchState& t : input.Touches()) EXPECT_TRUE(t.down && t.pressedThisFrame) << t.id;

    input.SetTouch(101, {5, 6}, true); // moves
    input.SetTouch(100, {0, 0}, false);
    input.BeginFrame();
    auto touches = input.Touches();
    ASSERT_EQ(touches.size(), engine::kMaxTouches) << "a lifted finger is reported for the frame it lifted";
    // The lifted finger keeps its place for this frame, so 101 is still at index 1 and moves to
    // the front only after the next boundary.
    EXPECT_EQ(touches[0].id, 100);
    EXPECT_TRUE(!touches[0].down && touches[0].releasedThisFrame);
    EXPECT_EQ(touches[1].position, engine::Vec2(5, 6));
    EXPECT_FALSE(touches[1].pressedThisFrame);

    // Room is counted by fingers still down: the list reports ten entries but only nine are down,
    // so a new id fits before the next boundary.
    EXPECT_TRUE(input.SetTouch(7, {1, 1}, true)) << "the lifted finger's room is free again";
    input.BeginFrame();
    touches = input.Touches();
    ASSERT_EQ(touches.size(), engine::kMaxTouches);
    EXPECT_EQ(touches[0].id, 101) << "in the order they touched";
    EXPECT_EQ(touches.back().id, 7);
    EXPECT_TRUE(touches.back().pressedThisFrame);
}

TEST(InputPointer, ShorthandsReadTheCurrentInput) {
    // Without a live input the shorthands give an idle mouse and no touches instead of failing.
    EXPECT_FALSE(engine::Pointer::Mouse().down);
    EXPECT_TRUE(engine::Pointer::Touches().empty());
    VirtualInput input;
    input.SetMouseButton(true);
    input.SetTouch(1, {2, 3}, true);
    input.BeginFrame();
    EXPECT_TRUE(engine::Pointer::Mouse().pressedThisFrame);
    ASSERT_EQ(engine::Pointer::Touches().size(), 1u);
    EXPECT_EQ(engine::Pointer::Touches()[0].position, engine::Vec2(2, 3));
}
