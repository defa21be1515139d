// Pointer routing: which element a pointer reaches, clicks, button states, window to canvas units,
// touches, key bindings and the system's place after the input in the frame.
#include "UiRouteFixture.h"

#include "platform/ui/Canvas.h"

using namespace engine;
using namespace uiroute;

namespace {

// Play at (100, 100), Quit at (400, 100), both 200 x 100.
const std::string kTwoButtons =
    CanvasObj("Canvas", El("Play", 100, 100, 200, 100, kButton) + "," + El("Quit", 400, 100, 200, 100, kButton));

} // namespace

class UiRoute : public UiFixture {};

TEST_F(UiRoute, ClickIsPressAndReleaseOnTheSameButton) {
    ASSERT_TRUE(Load(kTwoButtons));
    const Vec2 play = Px(150, 150), quit = Px(450, 150), empty = Px(1000, 800);
    struct Case {
        Vec2 press, release;
        Clicks expected;
    };
    const Case cases[] = {
        {play, play, {"Play"}},
        {play, Px(299, 101), {"Play"}}, // moved, still on it
        {play, quit, {}},
        {quit, play, {}},
        {empty, play, {}},
        {play, empty, {}},
        {quit, quit, {"Quit"}},
    };
    for (const Case& c : cases) {
        MouseDown(c.press);
        EXPECT_EQ(TakeClicks(), Clicks{}) << "a press alone clicks nothing";
        MouseUp(c.release);
        EXPECT_EQ(TakeClicks(), c.expected) << c.press.x << " -> " << c.release.x;
    }
    // Down and up between two frames still clicks, once.
    input.SetMousePosition(play);
    input.SetMouseButton(true);
    input.SetMouseButton(false);
    w.Step(2);
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
}

TEST_F(UiRoute, WhatLiesOnTopTakesThePointer) {
    // The panel covers Play; it is drawn after it (a later sibling) unless said otherwise.
    struct Case {
        const char* what;
        std::string objects;
        Clicks expected;
        const char* hit;
    };
    const std::string play = El("Play", 100, 100, 200, 100, kButton);
    auto panel = [](const std::string& components) { return El("Panel", 0, 0, 800, 600, components); };
    const Case cases[] = {
        {"panel with an image above", CanvasObj("Canvas", play + "," + panel(kImage)), {}, "Panel"},
        {"panel below", CanvasObj("Canvas", panel(kImage) + "," + play), {"Play"}, "Play"},
        {"panel that lets pointers through",
         CanvasObj("Canvas", play + "," + panel(R"({"type": "Image"}, {"type": "CanvasGroup", "blocksRaycasts": false})")),
         {"Play"}, "Play"},
        {"not interactable panel still catches the pointer",
         CanvasObj("Canvas", play + "," + panel(R"({"type": "Image"}, {"type": "CanvasGroup", "interactable": false})")),
         {}, "Panel"},
        {"disabled group has no effect",
         CanvasObj("Canvas", play + "," +
                                 panel(R"({"type": "Image"}, {"type": "CanvasGroup", "enabled": false, "blocksRaycasts": false})")),
         {}, "Panel"},
        {"image that is no raycast target",
         CanvasObj("Canvas", play + "," + panel(R"({"type": "Image", "raycastTarget": false})")), {"Play"}, "Play"},
        {"text is no raycast target by default", CanvasObj("Canvas", play + "," + panel(R"({"type": "Text"})")), {"Play"}, "Play"},
        {"text made a raycast target", CanvasObj("Canvas", play + "," + panel(R"({"type": "Text", "raycastTarget": true})")),
         {}, "Panel"},
        {"inactive panel", CanvasObj("Canvas", play + "," + R"({"name": "Off", "active": false, "children": [)" +
                                                   panel(kImage) + "]}"),
         {"Play"}, "Play"},
        {"panel on a canvas of higher sorting order, earlier in the file",
         CanvasObj("Top", panel(kImage), R"(, "sortingOrder": 1)") + "," + CanvasObj("Canvas", play), {}, "Panel"},
        {"panel on a canvas of lower sorting order, later in the file",
         CanvasObj("Canvas", play) + "," + CanvasObj("Low", panel(kImage), R"(, "sortingOrder": -1)"), {"Play"}, "Play"},
        {"world-space canvas takes no pointers",
         CanvasObj("Canvas", play) + "," +
             CanvasObj("World", panel(kImage), R"(, "renderMode": "WorldSpace", "sortingOrder": 5)",
                       R"({"type": "RectTransform", "sizeDelta": [1920, 1080]})"),
         {"Play"}, "Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(c.objects));
        MouseClick(Px(150, 150));
        EXPECT_EQ(TakeClicks(), c.expected);
        const SceneObject* hit = Ui().Raycast(Px(150, 150));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->name(), c.hit);
    }
}

TEST_F(UiRoute, ALabelOnAButtonPassesTheClickToIt) {
    // A raycast-target label is hit, and the click goes to the nearest button above it.
    ASSERT_TRUE(Load(CanvasObj(
        "Canvas", El("Play", 100, 100, 200, 100, kButton, El("Label", 0, 0, 200, 100, R"({"type": "Text", "raycastTarget": true})")))));
    MouseClick(Px(150, 150));
    EXPECT_EQ(Ui().Raycast(Px(150, 150))->name(), "Label");
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
}

TEST_F(UiRoute, ButtonStateFollowsThePointers) {
    ASSERT_TRUE(Load(kTwoButtons));
    Button* play = ButtonAt("Canvas/Play");
    Button* quit = ButtonAt("Canvas/Quit");
    using S = Button::State;

    MouseTo(Px(150, 150));
    w.Step();
    EXPECT_EQ(play->state(), S::Highlighted);
    EXPECT_EQ(quit->state(), S::Normal);
    MouseDown(Px(150, 150));
    EXPECT_EQ(play->state(), S::Pressed);
    MouseTo(Px(450, 150)); // dragged off onto the other button while down
    w.Step();
    EXPECT_EQ(play->state(), S::Normal);
    EXPECT_EQ(quit->state(), S::Normal) << "a press that began elsewhere highlights nothing";
    MouseTo(Px(150, 150)); // and back
    w.Step();
    EXPECT_EQ(play->state(), S::Pressed);
    MouseUp(Px(150, 150));
    EXPECT_EQ(play->state(), S::Highlighted);
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});

    // A finger pressing shows Pressed; it does not hover once lifted.
    input.SetTouch(1, Px(450, 150), true);
    w.Step();
    EXPECT_EQ(quit->state(), S::Pressed);
    input.SetTouch(1, Px(450, 150), false);
    w.Step();
    EXPECT_EQ(quit->state(), S::Normal);
    EXPECT_EQ(TakeClicks(), Clicks{"Quit"});

    play->interactable = false;
    EXPECT_EQ(play->state(), S::Disabled);
    MouseClick(Px(150, 150));
    EXPECT_EQ(TakeClicks(), Clicks{});
}

TEST_F(UiRoute, WindowPixelsBecomeCanvasUnitsByTheScaler) {
    struct Case {
        Vec2 window;
        float match;
        bool told; // the renderer gave the canvas the window size
        Vec2 pixel, canvas;
    };
    const Case cases[] = {
        {{1280, 720}, 0, true, {0, 720}, {0, 0}},           // lower-left corner
        {{1280, 720}, 0, true, {1280, 0}, {1920, 1080}},    // upper-right corner
        {{1280, 720}, 0, true, {320, 180}, {480, 810}},     // 2/3 of a pixel per unit, y flipped
        {{1280, 720}, 0, false, {320, 180}, {480, 810}},    // not told: the reference size, same place
        {{1280, 1024}, 0, true, {640, 512}, {960, 768}},    // taller window: the canvas grows to 1920 x 1536
        {{1280, 1024}, 1, true, {640, 512}, {675, 540}},    // matched by height: 1024/1080 pixels per unit
        {{1280, 1024}, 0, false, {640, 512}, {960, 540}},   // not told: laid out at 1920 x 1080, stretched
        {{3840, 2160}, 0.5f, true, {1920, 1080}, {960, 540}},
    };
    for (const Case& c : cases) {
        Display::SetWindowSize(c.window.x, c.window.y);
        const std::string canvas = R"({"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", )"
                                   R"("referenceResolution": [1920, 1080], "matchWidthOrHeight": )" +
                                   std::to_string(c.match) + "}]}";
        ASSERT_TRUE(Load(canvas));
        Canvas* cv = w.world.Find("Canvas")->GetComponent<Canvas>();
        if (c.told) cv->SetScreenSize(c.window);
        const Vec2 got = UiSystem::ToCanvas(*cv, c.pixel);
        EXPECT_NEAR(got.x, c.canvas.x, 0.01f) << c.window.x << "x" << c.window.y << " match " << c.match << " told " << c.told;
        EXPECT_NEAR(got.y, c.canvas.y, 0.01f) << c.window.x << "x" << c.window.y << " match " << c.match << " told " << c.told;
    }

    // A button laid out for the reference resolution is hit where it shows on the small window.
    Display::SetWindowSize(1280, 720);
    ASSERT_TRUE(Load(CanvasObj("Canvas", El("Play", 960, 540, 300, 150, kButton))));
    w.world.Find("Canvas")->GetComponent<Canvas>()->SetScreenSize({1280, 720});
    MouseClick({1280 * 0.5f + 2, 720 * 0.5f - 2}); // canvas (963, 543)
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
    MouseClick({1280 * 0.5f + 201, 720 * 0.5f - 2}); // canvas (1261.5, 543): past its right edge at 1260
    EXPECT_EQ(TakeClicks(), Clicks{});
    MouseClick({1280 * 0.5f + 199, 720 * 0.5f - 99}); // canvas (1258.5, 688.5): inside, near the corner
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
    Display::SetWindowSize(0, 720); // nonsense is ignored
    EXPECT_EQ(Display::WindowSize(), Vec2(1280, 720));
}

TEST_F(UiRoute, EachTouchRoutesOnItsOwn) {
    ASSERT_TRUE(Load(kTwoButtons));
    input.SetTouch(7, Px(150, 150), true);
    w.Step();
    input.SetTouch(9, Px(450, 150), true);
    w.Step();
    input.SetTouch(7, Px(150, 150), false); // lifted on Play while 9 still holds Quit
    w.Step();
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
    EXPECT_EQ(ButtonAt("Canvas/Quit")->state(), Button::State::Pressed);
    input.SetTouch(9, Px(150, 150), true); // slides onto Play, lifts there
    w.Step();
    input.SetTouch(9, Px(150, 150), false);
    w.Step();
    EXPECT_EQ(TakeClicks(), Clicks{});

    // Two fingers tapping both buttons within one frame click both; the mouse meanwhile is its own.
    input.SetTouch(1, Px(150, 150), true);
    input.SetTouch(2, Px(450, 150), true);
    MouseDown(Px(450, 150));
    input.SetTouch(1, Px(150, 150), false);
    input.SetTouch(2, Px(450, 150), false);
    w.Step();
    EXPECT_EQ(TakeClicks(), (Clicks{"Play", "Quit"}));
    MouseUp(Px(150, 150));
    EXPECT_EQ(TakeClicks(), Clicks{});
}

class UiRouteKeys : public UiFixture {
protected:
    void Tap(std::string_view key) {
        input.SetKey(key, true);
        w.Step();
        input.SetKey(key, false);
        w.Step();
    }
    // A menu with Back on "Escape" and Start on "Return", and a dialogue drawn over it whose Close
    // also takes "Escape".
    static std::string MenuAndDialogue(const std::string& dialogueFields, const std::string& closeFields = "") {
        return CanvasObj("Canvas",
                         El("Back", 0, 0, 100, 50, R"({"type": "Image"}, {"type": "Button", "keys": ["Escape"]})") + "," +
                             El("Start", 200, 0, 100, 50, R"({"type": "Image"}, {"type": "Button", "keys": ["Return", "gamepad:A"]})") +
                             "," + R"({"name": "Dialogue")" + dialogueFields + R"(, "children": [)" +
                             El("Close", 500, 500, 100, 50,
                                R"({"type": "Image"}, {"type": "Button", "keys": ["Escape", "Return"])" + closeFields + "}") +
                             "]}");
    }
};

TEST_F(UiRouteKeys, ASharedKeyClicksOnlyTheTopmostButtonThatTakesIt) {
    struct Case {
        const char* what;
        std::string scene;
        Clicks escape;
    };
    const Case cases[] = {
        {"dialogue shown", MenuAndDialogue(""), {"Close"}},
        {"dialogue hidden", MenuAndDialogue(R"(, "active": false)"), {"Back"}},
        {"dialogue's button not interactable", MenuAndDialogue("", R"(, "interactable": false)"), {"Back"}},
        {"dialogue's button disabled", MenuAndDialogue("", R"(, "enabled": false)"), {"Back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(c.scene));
        Tap("Escape");
        EXPECT_EQ(TakeClicks(), c.escape);
        Tap("Space"); // bound to nothing
        EXPECT_EQ(TakeClicks(), Clicks{});
    }
}

TEST_F(UiRouteKeys, ClicksOncePerPressAndDecidesBeforeAnyClickRuns) {
    ASSERT_TRUE(Load(MenuAndDialogue("")));
    // Close hides its dialogue: the same Escape press must not then reach Back.
    ButtonAt("Canvas/Dialogue/Close")->AddListener([this] { w.world.Find("Canvas/Dialogue")->SetActive(false); });

    // Escape and Return in one frame are both Close's: one click. Return is then claimed, so
    // Start gets nothing either.
    input.SetKey("Escape", true);
    input.SetKey("Return", true);
    w.Step();
    EXPECT_EQ(TakeClicks(), Clicks{"Close"});
    w.Step(3); // held: no more clicks
    EXPECT_EQ(TakeClicks(), Clicks{});
    input.SetKey("Escape", false);
    input.SetKey("Return", false);
    Tap("Escape");
    EXPECT_EQ(TakeClicks(), Clicks{"Back"});

    // A gamepad button published as a virtual button clicks like a key.
    input.SetButton("gamepad:A", true);
    w.Step();
    input.SetButton("gamepad:A", false);
    w.Step();
    EXPECT_EQ(TakeClicks(), Clicks{"Start"});
}

TEST_F(UiRouteKeys, UnknownKeyNamesAreReportedAndDropped) {
    ASSERT_TRUE(Load(CanvasObj(
        "Canvas", El("Go", 0, 0, 10, 10, R"({"type": "Button", "keys": ["Return", "return", "gamepad:Z", "", "gamepad:Start"]})"))));
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "Canvas/Go: Button.keys: unknown key \"return\""));
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "unknown key \"gamepad:Z\""));
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "Canvas/Go: Button.keys: empty key name ignored"));
    EXPECT_EQ(ButtonAt("Canvas/Go")->keyIds().size(), 2u);
    Tap("Return");
    EXPECT_EQ(TakeClicks(), Clicks{"Go"});
}

namespace {
struct CountingSystem : WorldSystem {
    int begins = 0;
    void BeginFrame() override { ++begins; }
};
} // namespace

TEST(UiRouteOrder, AnInputAddedAfterTheUiStillSettlesFirstAndNoSystemMissesAFrame) {
    RegisterUiTypes();
    Display::Reset();
    VirtualInput input;
    CountingSystem before, between;
    TestWorld w;
    w.world.AddSystem(&before);
    ASSERT_TRUE(w.Load(SceneOf(CanvasObj("Canvas", El("Play", 100, 100, 200, 100, kButton)))));
    w.world.AddSystem(&between); // after the UI system the canvas made...
    w.world.AddSystem(&input);   // ...and the input later still
    int clicked = 0;
    w.world.Find("Canvas/Play")->GetComponent<Button>()->AddListener([&] { ++clicked; });

    input.SetMousePosition({150, 1080 - 150});
    input.SetMouseButton(true);
    input.SetMouseButton(false);
    w.Step();
    EXPECT_EQ(clicked, 1) << "the click is routed in the frame the input settled it";
    EXPECT_EQ(before.begins, 1);
    EXPECT_EQ(between.begins, 1);
    const auto& systems = w.world.systems();
    const auto at = [&](const WorldSystem* s) { return std::find(systems.begin(), systems.end(), s) - systems.begin(); };
    EXPECT_LT(at(&input), at(UiSystem::Find(w.world)));
    w.Step();
    EXPECT_EQ(between.begins, 2);
    EXPECT_EQ(clicked, 1);
    w.world.RemoveSystem(&input);
    w.world.RemoveSystem(&before);
    w.world.RemoveSystem(&between);
}
