// The drawn parts of sliders and dropdowns: fill and handle follow the value, a pointer drags a
// slider, and a dropdown's open list is real UI the pointer and keys reach.
#include <gtest/gtest.h>

#include "UiRouteFixture.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace uiroute;

namespace {

class UiPaintControls : public UiFixture {
protected:
    Slider* LoadSlider() {
        const std::string fill = El("Fill", 0, 0, 0, 0, R"({"type": "Image"})");
        const std::string handle = El("Handle", 0, 0, 20, 40, R"({"type": "Image"})");
        EXPECT_TRUE(Load(CanvasObj("C", El("S", 100, 100, 400, 40,
                                           R"({"type": "Image"}, {"type": "Slider", "value": 0.25,
                                               "fillRect": "@C/S/Fill", "handleRect": "@C/S/Handle"})",
                                           fill + ", " + handle))));
        w.Step();
        return w.world.Find("C/S")->GetComponent<Slider>();
    }
    Dropdown* LoadDropdown() {
        EXPECT_TRUE(Load(CanvasObj("C", El("D", 100, 500, 400, 80,
                                           R"({"type": "Image"}, {"type": "Button"}, {"type": "Dropdown",
                                               "options": ["Low", "Mid", "High"], "captionText": "@C/D/Caption"})",
                                           El("Caption", 0, 0, 400, 80, R"({"type": "Text"})")))));
        w.Step();
        return w.world.Find("C/D")->GetComponent<Dropdown>();
    }
    std::string Caption() { return w.world.Find("C/D/Caption")->GetComponent<Text>()->text; }
};

} // namespace

TEST_F(UiPaintControls, SliderFillAndHandleFollowTheValue) {
    Slider* s = LoadSlider();
    RectTransform* fill = w.world.Find("C/S/Fill")->GetComponent<RectTransform>();
    RectTransform* handle = w.world.Find("C/S/Handle")->GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
    s->SetValueWithoutNotify(0.6f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.6f);
    EXPECT_FLOAT_EQ(handle->anchorMax.x, 0.6f);
    EXPECT_FLOAT_EQ(fill->WorldRect().width, 240); // 0.6 of the slider's 400
}

TEST_F(UiPaintControls, PointerDragsTheSliderUntilItGoesUp) {
    Slider* s = LoadSlider();
    std::vector<float> seen;
    s->AddListener([&](float v) { seen.push_back(v); });
    MouseDown(Px(400, 120)); // three quarters along
    EXPECT_FLOAT_EQ(s->value(), 0.75f);
    MouseTo(Px(900, 300)); // off the slider: still dragging, clamped
    w.Step();
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    MouseUp(Px(200, 120));
    EXPECT_FLOAT_EQ(s->value(), 0.25f); // the release point counts
    MouseTo(Px(450, 120));
    w.Step();
    EXPECT_FLOAT_EQ(s->value(), 0.25f); // hovering does nothing
    MouseDown(Px(450, 400));            // pressing elsewhere and sliding over does nothing
    MouseTo(Px(450, 120));
    w.Step();
    MouseUp(Px(450, 120));
    EXPECT_FLOAT_EQ(s->value(), 0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 1.0f, 0.25f}));
    s->interactable = false;
    MouseClick(Px(400, 120));
    EXPECT_FLOAT_EQ(s->value(), 0.25f);
}

TEST_F(UiPaintControls, DropdownListOpensOnTopAndChoosesWithThePointer) {
    Dropdown* d = LoadDropdown();
    EXPECT_EQ(Caption(), "Low");
    MouseClick(Px(300, 540));
    ASSERT_TRUE(d->expanded());
    ASSERT_NE(w.world.Find("C/Dropdown List"), nullptr);
    w.Step(); // the list's objects join the routing
    // Rows of 80 below the dropdown, from 8 under its bottom: "High" spans 252..332.
    MouseClick(Px(300, 290));
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(Caption(), "High");
    EXPECT_EQ(w.world.Find("C/Dropdown List"), nullptr);
    EXPECT_TRUE(TakeClicks().size() >= 1);

    // A click outside the list closes it and chooses nothing; so does Escape.
    MouseClick(Px(300, 540));
    w.Step();
    ASSERT_TRUE(d->expanded());
    MouseClick(Px(1500, 900));
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 2);
    MouseClick(Px(300, 540));
    w.Step();
    ASSERT_TRUE(d->expanded());
    input.SetKey("Escape", true);
    w.Step();
    input.SetKey("Escape", false);
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 2);
}

TEST_F(UiPaintControls, DropdownNearTheBottomOpensUpwardAndHidesWhenDisabled) {
    ASSERT_TRUE(Load(CanvasObj(
        "C", El("D", 100, 20, 400, 80, R"({"type": "Image"}, {"type": "Dropdown", "options": ["A", "B"]})"))));
    w.Step();
    Dropdown* d = w.world.Find("C/D")->GetComponent<Dropdown>();
    d->Show();
    SceneObject* list = w.world.Find("C/Dropdown List/List");
    ASSERT_NE(list, nullptr);
    const Rect r = list->GetComponent<RectTransform>()->WorldRect();
    EXPECT_FLOAT_EQ(r.y, 100); // from the dropdown's top up
    EXPECT_FLOAT_EQ(r.height, 176);
    w.world.Find("C/D")->SetActive(false);
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(w.world.Find("C/Dropdown List"), nullptr);
}

TEST_F(UiPaintControls, SliderAndDropdownTemplatesComeWired) {
    ASSERT_TRUE(Load(CanvasObj("C", R"({"template": "ui/slider", "name": "S", "overrides": {"Slider.value": 0.5}},
        {"template": "ui/dropdown", "name": "D", "overrides": {"Dropdown.options": ["One", "Two"], "Dropdown.value": 1}})")));
    w.Step();
    EXPECT_FLOAT_EQ(w.world.Find("C/S/Fill Area/Fill")->GetComponent<RectTransform>()->anchorMax.x, 0.5f);
    EXPECT_FLOAT_EQ(w.world.Find("C/S/Handle Area/Handle")->GetComponent<RectTransform>()->anchorMin.x, 0.5f);
    EXPECT_EQ(w.world.Find("C/D/Label")->GetComponent<Text>()->text, "Two");
    MouseClick(Px(960, 540)); // the dropdown sits in the middle; its own button opens it
    EXPECT_TRUE(w.world.Find("C/D")->GetComponent<Dropdown>()->expanded());
}
