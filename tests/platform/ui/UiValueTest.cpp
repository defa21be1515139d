// Sliders and dropdowns: values stay in range, and listeners hear only real changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestWorld.h"
#include "UiProbe.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"

using namespace engine;
using uitest::TakeCalls;
using Calls = std::vector<std::string>;

namespace {

class UiValue : public ::testing::Test {
protected:
    void SetUp() override { uitest::RegisterForTests(); }
    TestWorld w;
};

} // namespace

TEST_F(UiValue, SliderFitsValuesIntoItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float in, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f},
        {0, 1, false, -3, 0},
        {0, 1, false, 7, 1},
        {10, 2, false, 20, 10},   // bounds in either order
        {10, 2, false, 0, 2},
        {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},
        {0.5f, 3.5f, true, 3.6f, 3},  // rounding must not leave the range
        {0.5f, 3.5f, true, 0.2f, 1},
        {0.2f, 0.8f, true, 0.5f, 0.5f}, // no whole number in range: clamped only
        {0, 1, false, nan, 0.5f},       // ignored, the value stays
    };
    SceneObject* o = w.world.CreateObject("S");
    auto* s = o->AddComponent<Slider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in);
        s->minValue = 0, s->maxValue = 1, s->wholeNumbers = false;
        s->SetValueWithoutNotify(0.5f); // a known start, so an ignored input shows
        s->minValue = c.min, s->maxValue = c.max, s->wholeNumbers = c.whole;
        s->SetValue(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.expected);
    }
}

TEST_F(UiValue, SliderNotifiesOnlyOnChange) {
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Probe", "components": [{"type": "UiProbe"}]},
        {"name": "Volume", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10, "value": 42,
            "onValueChanged": [{"target": "@Probe", "call": "UiProbe.TakeFloat", "arg": 9}]}]}]})"));
    auto* s = w.world.Find("Volume")->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(s->value(), 10); // a loaded value is fitted too
    std::vector<float> heard;
    s->AddListener([&](float v) { heard.push_back(v); });

    s->SetValue(10); // the fitted value is already 10
    s->SetValue(99); // fits to 10 again
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_TRUE(heard.empty());

    s->SetValue(2.5f); // the bound call gets the value, not its stored argument
    EXPECT_EQ(TakeCalls(), Calls{"probe.Float 2.5"});
    EXPECT_EQ(heard, std::vector<float>{2.5f});

    s->SetValueWithoutNotify(4);
    EXPECT_FLOAT_EQ(s->value(), 4);
    s->SetValue(4);
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(heard.size(), 1u);

    s->RemoveAllListeners();
    s->SetValue(5);
    EXPECT_EQ(TakeCalls(), Calls{"probe.Float 5"});
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(UiValue, DropdownKeepsAValidIndex) {
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Probe", "components": [{"type": "UiProbe"}]},
        {"name": "Quality", "components": [{"type": "Dropdown", "options": ["Low", "Mid", "High"], "value": 7,
            "onValueChanged": [{"target": "@Probe", "call": "UiProbe.TakeInt"}]}]}]})"));
    auto* d = w.world.Find("Quality")->GetComponent<Dropdown>();
    EXPECT_EQ(d->value(), 2);
    std::vector<int> heard;
    d->AddListener([&](int v) { heard.push_back(v); });

    d->SetValue(5); // still the last option: no change
    EXPECT_EQ(TakeCalls(), Calls{});
    d->SetValue(-4);
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(TakeCalls(), Calls{"probe.Int 0"});
    d->SetValue(1);
    EXPECT_EQ(TakeCalls(), Calls{"probe.Int 1"});
    EXPECT_EQ(heard, (std::vector<int>{0, 1}));

    d->SetValueWithoutNotify(2);
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(heard.size(), 2u);

    d->options.pop_back(); // the selection follows the shrinking list
    EXPECT_EQ(d->value(), 1);
    d->options.clear();
    EXPECT_EQ(d->value(), 0);
    d->SetValue(3);
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(TakeCalls(), Calls{});
}
