// Virtual input: held and pressed-this-frame state settled at the frame boundary, axes, keys.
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
// Each Update adds one entry, so an index is a frame number. The list outlives any one world, so a
// test must clear it before stepping.
std::vector<Seen> gSeen;

class InputReader : public engine::Component {
    TRIFORM_COMPONENT(InputReader, engine::Component)
public:
    void Update() override { gSeen.push_back({engine::Input::GetButton("Fire"), engine::Input::GetButtonDown("Fire")}); }
};

} // namespace

TEST(VirtualInput, PressReadsAsDownForExactlyOneWorldFrame) {
    TestWorld w;
    VirtualInput input;
    w.world.AddSystem(&input);
    w.world.CreateObject("Reader")->AddComponent<InputReader>();
    gSeen.clear();

    input.SetButton("Fire", true);
    // Three steps with the button held give entries 0 to 2, of which entry 0 alone has down set;
    // the step after the release gives entry 3 with neither.
    w.Step(3);
    input.SetButton("Fire", false);
    w.Step();
    ASSERT_EQ(gSeen.size(), 4u);
    EXPECT_TRUE(gSeen[0].held && gSeen[0].down);
    EXPECT_TRUE(gSeen[1].held && !gSeen[1].down);
    EXPECT_TRUE(gSeen[2].held && !gSeen[2].down);
    EXPECT_FALSE(gSeen[3].held || gSeen[3].down);
    // The world was given the address of a local. input is declared after w and so is destroyed
    // before it, and must be taken out while it still exists.
    w.world.RemoveSystem(&input);
}

TEST(VirtualInput, EdgesBetweenFrameBoundaries) {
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
        // An empty earlierFrame skips this boundary as well, so those cases start with a button
        // that was not set before.
        if (!c.earlierFrame.empty()) {
            for (bool held : c.earlierFrame) input.SetButton("Jump", held);
            input.BeginFrame();
        }
        // For the tap, true then false leaves held false at the boundary, yet the press in between
        // still shows as down.
        for (bool held : c.thisFrame) input.SetButton("Jump", held);
        input.BeginFrame();
        EXPECT_EQ(input.GetButton("Jump"), c.held) << c.name;
        EXPECT_EQ(input.GetButtonDown("Jump"), c.down) << c.name;
        input.BeginFrame();
        EXPECT_FALSE(input.GetButtonDown("Jump")) << c.name << ": down lasts one frame";
    }
}

TEST(VirtualInput, AxesKeysAndNames) {
    VirtualInput input;
    // Axis values are limited when read back: -3 comes out as -1, not-a-number as 0, and an axis
    // nobody set is 0 too.
    input.SetAxis("Horizontal", 0.5f);
    input.SetAxis("Vertical", -3.0f);
    input.SetAxis("Turn", std::nanf(""));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Turn"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("NeverSet"), 0.0f);

    for (const char* key : {"Escape", "Return", "Space", "A", "Z", "0", "F1", "F11", "F12"})
        EXPECT_TRUE(VirtualInput::IsKeyName(key)) << key;
    // Names are matched exactly, case included: Return is a key, Enter and escape are not, and F13
    // is refused where F12 is known.
    for (const char* key : {"", "escape", "Enter", "AA", "F13", "Fire"}) EXPECT_FALSE(VirtualInput::IsKeyName(key)) << key;
    EXPECT_FALSE(input.SetKey("Enter", true));
    EXPECT_TRUE(input.SetKey("Escape", true));
    input.BeginFrame();
    EXPECT_TRUE(input.GetKey("Escape"));
    EXPECT_TRUE(input.GetKeyDown(InternName("Escape")));
    EXPECT_FALSE(input.GetKey("Enter"));
    // Keys and buttons are separate tables: a button named like a key is not that key.
    EXPECT_FALSE(input.GetButton("Escape"));

    // Takes effect without another BeginFrame and also returns the axes to zero.
    input.ReleaseAll();
    EXPECT_FALSE(input.GetKey("Escape"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

TEST(VirtualInput, ShorthandsReadTheNewestLiveInput) {
    EXPECT_FALSE(engine::Input::GetButton("Fire"));
    VirtualInput outer;
    // Held is visible as soon as it is set, with no BeginFrame needed first.
    outer.SetButton("Fire", true);
    EXPECT_TRUE(engine::Input::GetButton("Fire"));
    {
        // A new input starts with nothing held and takes over the shorthands; its destructor hands
        // them back to outer.
        VirtualInput inner;
        EXPECT_FALSE(engine::Input::GetButton("Fire"));
    }
    EXPECT_TRUE(engine::Input::GetButton("Fire"));
    EXPECT_EQ(VirtualInput::Current(), &outer);
}
