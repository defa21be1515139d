// On-screen controls: the joystick's axes and handle, hold buttons held by pointers and keys.
#include "UiRouteFixture.h"

#include "platform/ui/HoldButton.h"
#include "platform/ui/VirtualJoystick.h"

using namespace engine;
using namespace uiroute;

namespace {

// Stick area at (100, 100), 200 x 200 (centre (200, 200), radius 100), handle centred in it.
std::string StickScene(const std::string& stickFields = "") {
    return CanvasObj(
        "Canvas",
        El("Stick", 100, 100, 200, 200, R"({"type": "Image"}, {"type": "VirtualJoystick", "handle": "@Canvas/Stick/Handle")" +
                                            stickFields + "}",
           R"({"name": "Handle", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [60, 60]}, )"
           R"({"type": "Image"}]})"));
}

} // namespace

class UiControls : public UiFixture {
protected:
    Vec2 Axes() const { return {input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; }
    Vec2 HandleAt() { return w.world.Find("Canvas/Stick/Handle")->GetComponent<RectTransform>()->anchoredPosition; }
};

TEST_F(UiControls, JoystickFeedsItsAxesByTheDragOverItsRadius) {
    ASSERT_TRUE(Load(StickScene()));
    struct Case {
        Vec2 at; // canvas units
        Vec2 axes;
    };
    const Case drags[] = {
        {{300, 200}, {1, 0}},        // the right edge
        {{250, 200}, {0.5f, 0}},
        {{200, 150}, {0, -0.5f}},     // y up
        {{900, 200}, {1, 0}},         // dragged far out: clamped
        {{400, 400}, {0.7071f, 0.7071f}}, // clamped to the circle, not the square
        {{0, 200}, {-1, 0}},
    };
    MouseDown(Px(210, 200)); // anywhere inside starts the drag (on the handle too)
    EXPECT_NEAR(Axes().x, 0.1f, 1e-4f);
    for (const Case& c : drags) {
        MouseTo(Px(c.at.x, c.at.y));
        w.Step();
        EXPECT_NEAR(Axes().x, c.axes.x, 1e-3f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(Axes().y, c.axes.y, 1e-3f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(HandleAt().x, c.axes.x * 100, 0.1f);
        EXPECT_NEAR(HandleAt().y, c.axes.y * 100, 0.1f);
    }
    MouseUp(Px(299.9f, 200));
    EXPECT_EQ(Axes(), Vec2(0.0f));
    EXPECT_EQ(HandleAt(), Vec2(0.0f));
    w.Step();
    EXPECT_EQ(Axes(), Vec2(0.0f));

    // A press outside the area and dragged into it does nothing.
    MouseDown(Px(600, 600));
    MouseTo(Px(299, 200));
    w.Step();
    EXPECT_EQ(Axes(), Vec2(0.0f));
    MouseUp(Px(299, 200));
}

TEST_F(UiControls, JoystickDraggedByATouchWithItsOwnAxesAndRadius) {
    ASSERT_TRUE(Load(StickScene(R"(, "horizontalAxis": "Turn", "verticalAxis": "Throttle", "radius": 50)")));
    input.SetAxis("Turn", -0.25f); // another source: the stick adds its own contribution
    input.SetTouch(4, Px(200, 200), true);
    w.Step();
    input.SetTouch(4, Px(250, 225), true);
    w.Step();
    EXPECT_NEAR(input.GetAxis("Turn"), 0.8944f, 1e-3f); // (50, 25) / 50, clamped to length 1
    EXPECT_NEAR(input.GetAxis("Throttle"), 0.4472f, 1e-3f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    // The mouse pressing elsewhere does not take the stick from the finger.
    MouseDown(Px(800, 800));
    EXPECT_NEAR(input.GetAxis("Turn"), 0.8944f, 1e-3f);
    input.SetTouch(4, Px(250, 225), false);
    w.Step();
    EXPECT_EQ(input.GetAxis("Turn"), -0.25f) << "released: only the other source's value is left";
    EXPECT_EQ(input.GetAxis("Throttle"), 0.0f);

    // Hidden while dragged: the axes go back to 0.
    input.SetTouch(5, Px(250, 200), true);
    w.Step();
    EXPECT_NEAR(input.GetAxis("Throttle"), 0.0f, 1e-4f);
    EXPECT_NEAR(input.GetAxis("Turn"), 1.0f, 1e-4f);
    EXPECT_NE(HandleAt(), Vec2(0.0f));
    RectTransform* handle = w.world.Find("Canvas/Stick/Handle")->GetComponent<RectTransform>(); // Find skips it once hidden
    w.world.Find("Canvas/Stick")->SetActive(false);
    w.Step();
    EXPECT_EQ(input.GetAxis("Turn"), -0.25f);
    EXPECT_EQ(handle->anchoredPosition, Vec2(0.0f));
}

TEST_F(UiControls, HoldButtonHoldsItsButtonWhilePressed) {
    ASSERT_TRUE(Load(CanvasObj("Canvas", El("Fire", 100, 100, 100, 100,
                                            R"({"type": "Image"}, {"type": "HoldButton", "button": "FireBullets", "keys": ["F"]})") +
                                             "," + El("Other", 400, 100, 100, 100, kButton))));
    auto* fire = w.world.Find("Canvas/Fire")->GetComponent<HoldButton>();
    int downs = 0;
    auto step = [&](int n = 1) {
        for (int i = 0; i < n; ++i) {
            w.Step();
            downs += input.GetButtonDown("FireBullets") ? 1 : 0;
        }
    };

    input.SetTouch(1, Px(150, 150), true);
    step();
    EXPECT_TRUE(input.GetButton("FireBullets"));
    EXPECT_TRUE(fire->held());
    // Other fingers landing and lifting, the finger sliding off: still held.
    input.SetTouch(2, Px(450, 150), true);
    step();
    input.SetTouch(2, Px(450, 150), false);
    input.SetTouch(1, Px(800, 800), true);
    step(3);
    EXPECT_TRUE(input.GetButton("FireBullets"));
    input.SetTouch(1, Px(800, 800), false);
    step();
    EXPECT_FALSE(input.GetButton("FireBullets"));
    EXPECT_FALSE(fire->held());
    EXPECT_EQ(downs, 1) << "one press for the whole hold";
    EXPECT_EQ(TakeClicks(), Clicks{"Other"});

    // The key holds it the same way; a touch joining and leaving does not end the key's hold.
    input.SetKey("F", true);
    step();
    EXPECT_TRUE(input.GetButton("FireBullets"));
    input.SetTouch(3, Px(150, 150), true);
    step();
    input.SetTouch(3, Px(150, 150), false);
    step();
    EXPECT_TRUE(input.GetButton("FireBullets"));
    input.SetKey("F", false);
    step();
    EXPECT_FALSE(input.GetButton("FireBullets"));
    EXPECT_EQ(downs, 2);

    // Disabled while held: let go.
    MouseDown(Px(150, 150));
    EXPECT_TRUE(input.GetButton("FireBullets"));
    fire->SetEnabled(false);
    step();
    EXPECT_FALSE(input.GetButton("FireBullets"));
}

TEST_F(UiControls, TwoHoldButtonsOnOneVirtualButtonHoldItTogether) {
    const char* jump = R"({"type": "Image"}, {"type": "HoldButton", "button": "Jump"})";
    ASSERT_TRUE(Load(CanvasObj("Canvas", El("Left", 0, 0, 100, 100, jump) + "," + El("Right", 500, 0, 100, 100, jump) + "," +
                                             R"({"name": "Locked", "components": [{"type": "CanvasGroup", "interactable": false}], "children": [)" +
                                             El("Dead", 800, 0, 100, 100, jump) + "]}")));
    input.SetTouch(1, Px(50, 50), true);
    input.SetTouch(2, Px(550, 50), true);
    w.Step();
    input.SetTouch(1, Px(50, 50), false);
    w.Step();
    EXPECT_TRUE(input.GetButton("Jump")) << "the other still holds it";
    input.SetTouch(2, Px(550, 50), false);
    w.Step();
    EXPECT_FALSE(input.GetButton("Jump"));
    // One in a locked group does nothing.
    input.SetTouch(3, Px(850, 50), true);
    w.Step();
    EXPECT_FALSE(input.GetButton("Jump"));
}
