// Touch look: a finger dragged on free screen turns the rig; buttons keep their touches.
#include "platform/addons/TouchLook.h"

#include <gtest/gtest.h>

#include "AddonFixture.h"
#include "platform/ui/Button.h"

using namespace engine;

namespace {

// Window pixels are canvas units here (1920 x 1080 both). A button at the lower left
// (0..200, 0..200 from the bottom), a look panel at the lower right.
const char* kScene = R"({"name": "Rig", "components": [{"type": "TouchLook", "touchArea": "@Canvas/Panel"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080]}],
     "children": [
        {"name": "Fire", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "sizeDelta": [200, 200]}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [1400, 0], "sizeDelta": [520, 600]}, {"type": "Image"}]}]})";

class TouchLookTest : public addontest::AddonFixture {
protected:
    void SetUp() override {
        AddonFixture::SetUp();
        ASSERT_TRUE(Load(kScene));
        look = Get<TouchLook>("Rig");
        w.Step();
    }
    // A finger put down at `from` and dragged by `by`, a frame for each.
    void Drag(Vec2 from, Vec2 by, bool lift = true) {
        input.SetTouch(1, from, true);
        w.Step();
        input.SetTouch(1, from + by, true);
        w.Step();
        if (lift) {
            input.SetTouch(1, from + by, false);
            w.Step();
        }
    }
    Vec3 Euler() { return Obj("Rig")->transform().eulerAngles(); }
    static float Signed(float deg) { return deg > 180 ? deg - 360 : deg; }

    TouchLook* look = nullptr;
};

// 120 degrees over the window's 1080 pixels: 108 pixels turn 12 degrees.
constexpr float kPx = 108;

} // namespace

TEST_F(TouchLookTest, DragTurnsYawAndPitchWithPitchClamped) {
    Drag({960, 540}, {kPx, 0});
    EXPECT_NEAR(look->yaw(), 12, 1e-3f);
    EXPECT_NEAR(Euler().y, 12, 1e-2f);
    Drag({960, 540}, {0, -kPx}); // up the screen: looks up
    EXPECT_NEAR(look->pitch(), -12, 1e-3f);
    EXPECT_NEAR(Signed(Euler().x), -12, 1e-2f);
    Drag({960, 540}, {-3 * kPx, 0}); // through 0: wraps
    EXPECT_NEAR(look->yaw(), 336, 1e-3f);

    Drag({960, 540}, {0, -10 * kPx});
    EXPECT_FLOAT_EQ(look->pitch(), -40);
    Drag({960, 100}, {0, 10 * kPx});
    EXPECT_FLOAT_EQ(look->pitch(), 60);
}

TEST_F(TouchLookTest, OnlyFreeScreenOrTheLookPanelStartsADrag) {
    struct Case {
        const char* where;
        Vec2 at;
        float yaw;
    };
    const Case cases[] = {
        {"on the button", {100, 1000}, 0},
        {"on the look panel", {1600, 800}, 12},
        {"on free screen", {960, 300}, 12},
    };
    for (const Case& c : cases) {
        look->Reset();
        Obj("Rig")->transform().SetRotation(QuatIdentity());
        w.Step();
        Drag(c.at, {kPx, 0});
        EXPECT_NEAR(look->yaw(), c.yaw, 1e-3f) << c.where;
    }
    // A finger that went down on the button and slides onto free screen still turns nothing.
    look->Reset();
    Obj("Rig")->transform().SetRotation(QuatIdentity());
    w.Step();
    Drag({100, 1000}, {800, -600});
    EXPECT_NEAR(look->yaw(), 0, 1e-3f);
}

TEST_F(TouchLookTest, DisabledItTurnsNothingAndAHeldFingerDoesNotCarryOver) {
    look->SetEnabled(false);
    Drag({960, 540}, {kPx, 0});
    EXPECT_NEAR(Euler().y, 0, 1e-3f);

    // A drag running when it is switched off is dropped; the finger must come down again.
    look->SetEnabled(true);
    Drag({960, 540}, {kPx, 0}, false);
    EXPECT_NEAR(look->yaw(), 12, 1e-3f);
    look->SetEnabled(false);
    w.Step();
    look->SetEnabled(true);
    input.SetTouch(1, {960 + 2 * kPx, 540}, true);
    w.Step();
    EXPECT_NEAR(look->yaw(), 12, 1e-3f);
    EXPECT_FALSE(look->dragging());
}

TEST_F(TouchLookTest, ResetTakesTheRigsNewPoseAndAxesTurnItToo) {
    Drag({960, 540}, {kPx, 0});
    Obj("Rig")->transform().SetEulerAngles({10, 200, 0}); // put on a new mount
    look->Reset();
    w.Step();
    EXPECT_NEAR(look->yaw(), 200, 1e-3f);
    EXPECT_NEAR(look->pitch(), 10, 1e-3f);

    // Mouse motion and a right stick arrive as the look axes: 4 degrees per unit a frame.
    input.SetAxis("Mouse X", 0.5f);
    input.SetAxis("Mouse Y", 0.25f);
    w.Step();
    input.SetAxis("Mouse X", 0);
    input.SetAxis("Mouse Y", 0);
    w.Step();
    EXPECT_NEAR(look->yaw(), 202, 1e-3f);
    EXPECT_NEAR(look->pitch(), 9, 1e-3f);
}

namespace {

// Turns its object to the rig's yaw after the frame's work, as the robot turns with the camera.
class TurnWithView : public Component {
    TRIFORM_COMPONENT(TurnWithView, Component)
public:
    Ref<SceneObject> view;
    void LateUpdate() override {
        if (view) transform().SetEulerAngles({0, view->transform().eulerAngles().y, 0});
    }
    static void Describe(TypeBuilder<TurnWithView>& t) { t.Field("view", &TurnWithView::view); }
};

} // namespace

TEST_F(TouchLookTest, AParentTurningWithTheViewDoesNotTurnItTwice) {
    TypeRegistry::Register<TurnWithView>();
    ASSERT_TRUE(Load(R"({"name": "Robot", "components": [{"type": "TurnWithView", "view": "@Robot/Mount/Rig"}],
        "children": [{"name": "Mount", "position": [0.5, 1.6, 0], "children": [{"name": "Rig", "components": [
            {"type": "TouchLook", "enabled": false}]}]}]})"));
    look = Get<TouchLook>("Robot/Mount/Rig");
    w.Step();
    look->Reset();
    look->SetEnabled(true); // joins the frame after the robot, as when shooting mode starts
    w.Step();
    input.SetTouch(1, {960, 540}, true);
    for (int i = 1; i <= 5; ++i) {
        input.SetTouch(1, {960 + i * kPx, 540}, true);
        w.Step();
        EXPECT_NEAR(Obj("Robot/Mount/Rig")->transform().eulerAngles().y, 12.0f * (i - 1), 1e-2f) << i;
        EXPECT_NEAR(Obj("Robot")->transform().eulerAngles().y, 12.0f * (i - 1), 1e-2f) << i;
    }
}
