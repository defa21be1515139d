// Rect layout against the canvas, canvas scaling, and what canvas groups pass down.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "UiProbe.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

// Lays rects out under a canvas, scales the canvas to the screen and combines canvas groups down a
// tree, comparing the results with figures worked out by hand. Objects are built in code or loaded
// from JSON into the fixture's own TestWorld, and the answers are read straight back with no step
// in between. SetUp makes its registrations before a test body adds or loads components. The
// expected rects start from a 1920 x 1080 canvas, so another default screen or reference
// resolution would shift them.
class UiLayout : public ::testing::Test {
protected:
    void SetUp() override { uitest::RegisterForTests(); }
    TestWorld w;
};

// Uses EXPECT, not ASSERT, so one wrong edge still lets the other three report. A failure is
// reported at these lines, which is why the table test names its case with SCOPED_TRACE.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.width, want.width);
    EXPECT_FLOAT_EQ(got.height, want.height);
}

} // namespace

TEST_F(UiLayout, RectFromAnchorsPivotAndOffsets) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    // The size is the anchor span plus sizeDelta, and the pivot lands on the matching point of the
    // span plus the position. For "stretch with inset" the width is 1920 - 20 = 1900 and x is 960
    // - 0.5 * 1900 = 10. For "top bar" the vertical span is zero, so the height is 80 and, with
    // the pivot at the top, y is 1080 - 10 - 80 = 990.
    const Case cases[] = {
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
        {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 1900, 1040}},
        {"stretch, pivot centre, moved", {0, 0}, {1, 1}, {0.5f, 0.5f}, {5, 5}, {-10, -10}, {10, 10, 1910, 1070}},
        {"stretch, pivot corner, moved", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, {5, 5, 1910, 1070}},
        {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        {"upper-right point", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1810, 1020, 100, 50}},
        {"lower-left point, pivot top-left", {0, 0}, {0, 0}, {0, 1}, {20, 300}, {100, 50}, {20, 250, 100, 50}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 80}, {20, 990, 1880, 80}},
    };
    SceneObject* canvas = w.world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    SceneObject* item = w.world.CreateObject("Item", &canvas->transform());
    auto* rt = item->AddComponent<RectTransform>();
    // One item serves for the whole table, so a case has to set all five fields or it would
    // inherit values from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        // Read right after the fields are written: a layout cached until the next step would
        // return the previous case's rect here.
        ExpectRect(rt->WorldRect(), c.expected);
    }
}

TEST_F(UiLayout, NestedRectsWalkUpToTheRootCanvas) {
    // Panel leaves its anchors out and is centred by default: 960 - 200 = 760 and 540 - 100 = 440.
    // Item fills it less 10 a side, and Inner takes the left half of its 400 units. Loose has
    // neither size nor parent canvas, and gets a 100 x 100 box centred on x = 10.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"},
                                          {"type": "RectTransform", "sizeDelta": [5, 5]}], "children": [
            {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}], "children": [
                {"name": "Group", "children": [
                    {"name": "Item", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                        "anchorMax": [1, 1], "sizeDelta": [-20, -20]}]}]},
                {"name": "Inner", "components": [{"type": "Canvas", "sortingOrder": 1},
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]}],
                 "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                     "anchorMax": [1, 1], "sizeDelta": [0, 0]}]}]}]}]},
        {"name": "Loose", "components": [{"type": "RectTransform", "anchoredPosition": [10, 0]}]}]})"));
    // Looks the object up and lays it out again on each call, so the same path gives a new rect
    // after the screen changes. The path must name an object with a RectTransform, as the result
    // is used unchecked.
    auto rect = [&](const char* path) { return w.world.Find(path)->GetComponent<RectTransform>()->WorldRect(); };
    ExpectRect(rect("Canvas"), {0, 0, 1920, 1080}); // the root canvas's own layout fields do not apply
    ExpectRect(rect("Canvas/Panel"), {760, 440, 400, 200});
    ExpectRect(rect("Canvas/Panel/Group/Item"), {770, 450, 380, 180}); // Group passes the panel through
    ExpectRect(rect("Canvas/Panel/Inner/Fill"), {760, 440, 200, 200}); // a nested canvas lays out like a panel
    ExpectRect(rect("Loose"), {-40, -50, 100, 100});                   // no canvas: laid out around the origin

    // The canvas follows the screen in canvas units.
    auto* canvas = w.world.Find("Canvas")->GetComponent<Canvas>();
    // 3840 / 1920 gives a scale of 2, and 2160 / 2 is 1080 again, so the panel stays where it was.
    canvas->SetScreenSize({3840, 2160});
    ExpectRect(rect("Canvas/Panel"), {760, 440, 400, 200});
    // The canvas is now 1080 / 2 = 540 units tall, which puts the panel at 270 - 100 = 170.
    canvas->SetScreenSize({3840, 1080}); // matching width: half as tall in canvas units
    ExpectRect(rect("Canvas/Panel"), {760, 170, 400, 200});
}

TEST_F(UiLayout, ScalerBlendsWidthAndHeightInLogSpace) {
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    };
    // The two ratios are blended by their base-2 logarithms. 960 x 2160 has ratios 0.5 and 2, so
    // logarithms -1 and 1; halfway is 0, a scale of 1. A width of zero or less has no logarithm
    // and is expected to give 1.
    const Case cases[] = {
        {{1920, 1080}, 0.5f, 1},
        {{3840, 2160}, 0, 2},
        {{3840, 2160}, 1, 2},
        {{3840, 1080}, 0, 2},
        {{3840, 1080}, 1, 1},
        {{3840, 1080}, 0.5f, std::sqrt(2.0f)}, // a linear blend would give 1.5
        {{960, 2160}, 0, 0.5f},
        {{960, 2160}, 1, 2},
        {{960, 2160}, 0.5f, 1},
        {{3840, 1080}, 3, 1}, // match beyond 1 acts as 1
        {{0, 1080}, 0, 1},    // a minimised window keeps the layout
        {{-5, 1080}, 0, 1},
    };
    auto* scaler = w.world.CreateObject("Canvas")->AddComponent<CanvasScaler>();
    // The ratios in the table hold just for this default, so it is pinned before they are used.
    EXPECT_EQ(scaler->referenceResolution, Vec2(1920, 1080));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler->ScaleFactor(c.screen), c.expected, 1e-5f);
    }
}

TEST_F(UiLayout, CanvasGroupsCombineDownTheTree) {
    // Leaf has no group of its own and gets everything from Mid and Root. Off sets all three
    // values against its parent's, so a disabled group that still counted would show in each check
    // on it.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Root", "components": [{"type": "CanvasGroup", "alpha": 0.5}], "children": [
            {"name": "Mid", "components": [{"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}],
             "children": [{"name": "Leaf"}]},
            {"name": "Off", "components": [{"type": "CanvasGroup", "alpha": 0, "interactable": false,
                                            "blocksRaycasts": false, "enabled": false}]}]}]})"));
    const SceneObject& leaf = *w.world.Find("Root/Mid/Leaf");
    const SceneObject& off = *w.world.Find("Root/Off");
    // Alphas multiply, 0.5 * 0.5, while one false on the way up is enough to turn a flag off.
    // Neither group touches interactable, so that stays true.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(leaf), 0.25f);
    EXPECT_FALSE(CanvasGroup::BlocksRaycastsInHierarchy(leaf));
    EXPECT_TRUE(CanvasGroup::InteractableInHierarchy(leaf));
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaInHierarchy(off), 0.5f); // its own group is disabled
    EXPECT_TRUE(CanvasGroup::BlocksRaycastsInHierarchy(off));
    EXPECT_TRUE(CanvasGroup::InteractableInHierarchy(off));
}
