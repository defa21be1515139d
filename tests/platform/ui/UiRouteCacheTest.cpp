// The routing keeps its last walk of the canvases while the scene's structure stays, and re-reads
// the plain layout fields every frame: every kind of change between two frames must reach it.
#include "UiRouteFixture.h"

#include <functional>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace uiroute;

namespace {

// Play at (100, 100) below Panel (0, 0, 800 x 600, an image and a group); Off is inactive.
const std::string kScene =
    CanvasObj("Canvas", El("Play", 100, 100, 200, 100, kButton) + "," +
                            El("Panel", 0, 0, 800, 600, R"({"type": "Image"}, {"type": "CanvasGroup"})") + "," +
                            R"({"name": "Off", "active": false})");

} // namespace

class UiRouteCache : public UiFixture {
protected:
    // Below the canvas, inactive objects too (World::Find sees active ones only).
    SceneObject& Obj(std::string_view path) {
        Transform& canvas = w.world.Find("Canvas")->transform();
        return path.empty() ? canvas.gameObject() : canvas.Find(path)->gameObject();
    }
    SceneObject& Panel() { return Obj("Panel"); }
    std::string HitName() {
        const SceneObject* hit = Ui().Raycast(Px(150, 150));
        return hit ? hit->name() : "";
    }
};

TEST_F(UiRouteCache, EveryChangeBetweenFramesReachesTheRouting) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* hit; // at Play's spot, the frame after the change
    };
    const Case cases[] = {
        {"panel switched off", [this] { Panel().SetActive(false); }, "Play"},
        {"its image disabled", [this] { Panel().GetComponent<Image>()->SetEnabled(false); }, "Play"},
        {"its image no raycast target (a plain field)",
         [this] { Panel().GetComponent<Image>()->raycastTarget = false; }, "Play"},
        {"its group lets pointers through (a plain field)",
         [this] { Panel().GetComponent<CanvasGroup>()->blocksRaycasts = false; }, "Play"},
        {"moved away (a plain field)",
         [this] { Panel().GetComponent<RectTransform>()->anchoredPosition = {1000, 700}; }, "Play"},
        {"anchored to the canvas's right half (a plain field)",
         [this] {
             auto* rt = Panel().GetComponent<RectTransform>();
             rt->anchorMin = {0.5f, 0};
             rt->anchorMax = {1, 1};
             rt->sizeDelta = {0, 0};
         },
         "Play"},
        {"destroyed", [this] { Destroy(&Panel()); }, "Play"},
        {"its image destroyed", [this] { Destroy(Panel().GetComponent<Image>()); }, "Play"},
        {"moved under an inactive object",
         [this] { Panel().transform().SetParent(&Obj("Off").transform(), false); }, "Play"},
        {"moved out of the canvas", [this] { Panel().transform().SetParent(nullptr, false); }, "Play"},
        {"moved below Play", [this] { Panel().transform().SetSiblingIndex(0); }, "Play"},
        {"a label made on the panel",
         [this] {
             SceneObject* label = w.world.CreateObject("Label", &Obj("Panel").transform());
             auto* rt = label->AddComponent<RectTransform>();
             rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
             rt->anchoredPosition = {100, 100};
             rt->sizeDelta = {200, 100};
             label->AddComponent<Text>()->raycastTarget = true;
         },
         "Label"},
        {"an image added to Off, switched on",
         [this] {
             SceneObject& off = Obj("Off");
             off.AddComponent<Image>();
             off.SetActive(true); // no rect of its own: the canvas's whole rect
         },
         "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(kScene));
        w.Step(2);
        ASSERT_EQ(HitName(), "Panel");
        c.change();
        w.Step();
        EXPECT_EQ(HitName(), c.hit);
    }
}

TEST_F(UiRouteCache, AGraphicMadeARaycastTargetLaterCatchesThePointer) {
    ASSERT_TRUE(Load(kScene));
    Image* image = Panel().GetComponent<Image>();
    image->raycastTarget = false;
    w.Step(2);
    ASSERT_EQ(HitName(), "Play");
    image->raycastTarget = true; // a plain field, no structure change
    w.Step();
    EXPECT_EQ(HitName(), "Panel");
}

TEST_F(UiRouteCache, SteadyFramesWalkNothingAndAChangeWalksOnce) {
    ASSERT_TRUE(Load(kScene));
    SceneObject* elsewhere = w.world.CreateObject("Elsewhere"); // no UI in its hierarchy
    w.Step();
    const std::size_t walks = Ui().WalkCount();
    Panel().GetComponent<RectTransform>()->anchoredPosition = {1000, 700}; // plain fields need no walk
    for (int i = 0; i < 10; ++i) {
        elsewhere->SetActive(i % 2 == 0); // nor changes in another hierarchy
        w.Step();
    }
    EXPECT_EQ(Ui().WalkCount(), walks);
    EXPECT_EQ(HitName(), "Play");
    Panel().SetActive(false);
    w.Step(10);
    EXPECT_EQ(Ui().WalkCount(), walks + 1);
    MouseClick(Px(150, 150));
    EXPECT_EQ(TakeClicks(), Clicks{"Play"});
}

// Many images under a group that lets pointers through, over Play (the minimap's tiles): a walk
// made for a change elsewhere does not go down them again, and everything that does change still
// routes: a button shown on top, a button made among the tiles (its key), the group made to block.
TEST_F(UiRouteCache, TilesThatTakeNoPointersAreNotWalkedAgainButTheirChangesRoute) {
    std::string tiles;
    for (int i = 0; i < 12; ++i) tiles += (i ? "," : "") + El("T" + std::to_string(i), 0, 0, 800, 600, kImage);
    std::string go = El("Go", 100, 100, 200, 100, kButton);
    go.insert(go.find(','), R"(, "active": false)");
    ASSERT_TRUE(Load(CanvasObj("Canvas", El("Play", 100, 100, 200, 100, kButton) + "," +
                                             El("Tiles", 0, 0, 0, 0, R"({"type": "CanvasGroup", "blocksRaycasts": false})", tiles) +
                                             "," + go)));
    w.Step(2);
    EXPECT_EQ(HitName(), "Play");
    const std::size_t walks = Ui().WalkCount();

    Obj("Go").SetActive(true);
    w.Step();
    EXPECT_EQ(Ui().WalkCount(), walks + 1);
    MouseClick(Px(150, 150));
    EXPECT_EQ(TakeClicks(), Clicks{"Go"});
    Obj("Go").SetActive(false);
    w.Step();
    MouseClick(Px(150, 150));
    EXPECT_EQ(TakeClicks(), Clicks{"Play"}) << "the tiles still let the pointer through";

    // A button made among the tiles: the pointer passes it, its key clicks it.
    SceneObject* fire = w.world.CreateObject("Fire", &Obj("Tiles").transform());
    fire->AddComponent<RectTransform>();
    fire->AddComponent<Image>();
    auto* button = fire->AddComponent<Button>();
    button->SetKeys({"Space"});
    button->AddListener([this] { clicks.push_back("Fire"); });
    w.Step();
    input.SetKey("Space", true);
    w.Step();
    input.SetKey("Space", false);
    w.Step();
    EXPECT_EQ(TakeClicks(), Clicks{"Fire"});
    Destroy(fire);
    w.Step();

    // Without the group the tiles are watched one by one, also through walks made for changes
    // elsewhere: one made a raycast target (a plain field) takes the pointer.
    Obj("Tiles").GetComponent<CanvasGroup>()->SetEnabled(false);
    w.Step();
    for (int i = 0; i < 12; ++i) Obj("Tiles/T" + std::to_string(i)).GetComponent<Image>()->raycastTarget = false;
    w.Step();
    EXPECT_EQ(HitName(), "Play");
    Obj("Go").SetActive(true);
    w.Step();
    Obj("Go").SetActive(false);
    w.Step();
    Obj("Tiles/T3").GetComponent<Image>()->raycastTarget = true;
    w.Step();
    EXPECT_EQ(HitName(), "T3");
    for (int i = 0; i < 12; ++i) Obj("Tiles/T" + std::to_string(i)).GetComponent<Image>()->raycastTarget = true;
    Obj("Tiles").GetComponent<CanvasGroup>()->SetEnabled(true);
    w.Step();

    // The group made to block (a plain field): the topmost tile under the pointer takes it.
    Obj("Tiles").GetComponent<CanvasGroup>()->blocksRaycasts = true;
    w.Step();
    EXPECT_EQ(HitName(), "T11");
}

// With no pointer down, the layout is read only when something asks; what it answers must still
// be this frame's: the hover, a raycast, a control held by its key.
TEST_F(UiRouteCache, WithNoPointerActiveTheAnswersStillFollowTheLayout) {
    ASSERT_TRUE(Load(CanvasObj(
        "Canvas", El("Play", 100, 100, 200, 100, kButton) + "," +
                      El("Cover", 1000, 700, 300, 300, R"({"type": "Image"})") + "," +
                      R"({"name": "Group", "components": [{"type": "CanvasGroup"}], "children": [)" +
                      El("Fire", 1500, 100, 100, 100, R"({"type": "Image"}, {"type": "HoldButton", "button": "FireBullets", "keys": ["F"]})") +
                      "]}")));
    Button* play = ButtonAt("Canvas/Play");
    using S = Button::State;
    MouseTo(Px(150, 150));
    w.Step(2);
    EXPECT_EQ(play->state(), S::Highlighted);
    EXPECT_EQ(HitName(), "Play");

    // Moved over Play (a plain field) while the mouse stands still: it takes the hover.
    Obj("Cover").GetComponent<RectTransform>()->anchoredPosition = {50, 50};
    w.Step();
    EXPECT_EQ(play->state(), S::Normal);
    EXPECT_EQ(HitName(), "Cover");
    // Switched off between frames: a raycast before the next frame walks again first.
    Obj("Cover").SetActive(false);
    EXPECT_EQ(HitName(), "Play");
    Obj("Cover").SetActive(true);
    Obj("Cover").GetComponent<RectTransform>()->anchoredPosition = {1000, 700};
    w.Step();
    EXPECT_EQ(HitName(), "Play");
    EXPECT_EQ(play->state(), S::Highlighted);

    // Its key holds the control while its group lets it be used (a plain field).
    input.SetKey("F", true);
    w.Step();
    EXPECT_TRUE(input.GetButton("FireBullets"));
    Obj("Group").GetComponent<CanvasGroup>()->interactable = false;
    w.Step();
    EXPECT_FALSE(input.GetButton("FireBullets"));
    Obj("Group").GetComponent<CanvasGroup>()->interactable = true;
    w.Step();
    EXPECT_TRUE(input.GetButton("FireBullets"));
    input.SetKey("F", false);
    w.Step();
    EXPECT_FALSE(input.GetButton("FireBullets"));
}
