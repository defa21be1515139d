#include "frontend/KeyBadge.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>

#include <string>

#include "TestWorld.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

// The width the plate is sized by is the HUD's bold face's own: every key-name character, and
// whole names, as SDL_ttf lays them out.
TEST(KeyBadge, TheNameWidthIsTheBoldFacesOwn) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 1000);
    if (!font) {
        TTF_Quit();
        GTEST_SKIP() << "no DejaVu Sans Bold";
    }
    std::string all;
    for (char c = ' '; c <= '~'; ++c) all += c;
    for (const std::string& name : {all, std::string("Left Shift"), std::string("Right Control"), std::string("F")}) {
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, name.c_str(), &w, &h), 0);
        EXPECT_FLOAT_EQ(KeyBadge::BoldWidth(name, 1000), static_cast<float>(w)) << name;
    }
    for (char c = ' '; c <= '~'; ++c) {
        const char one[2] = {c, 0};
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, one, &w, &h), 0);
        EXPECT_FLOAT_EQ(KeyBadge::BoldWidth(one, 1000), static_cast<float>(w)) << one;
    }
    TTF_CloseFont(font);
    TTF_Quit();
    // Anything else counts an em a character, never less than it may need.
    EXPECT_FLOAT_EQ(KeyBadge::BoldWidth("\xc3\x84", 20), 20.0f) << "one character, two bytes";
    EXPECT_FLOAT_EQ(KeyBadge::BoldWidth("", 20), 0.0f);
}

// A plate with its name: wider for a long name, back to the scene's width for a short one, the
// font shrunk only past maxEms, and whatever someone else sets (a font, a width) taken as the
// new starting point.
TEST(KeyBadge, ThePlateFitsItsNameWithinItsLimit) {
    TestWorld w;
    SceneObject* plate = w.world.CreateObject("Key");
    auto* rect = plate->AddComponent<RectTransform>();
    rect->sizeDelta = {50, 40};
    SceneObject* name = w.world.CreateObject("Text", &plate->transform());
    name->AddComponent<RectTransform>();
    auto* text = name->AddComponent<Text>();
    text->text = "F";
    text->fontSize = 28;
    text->bold = true;
    auto* badge = plate->AddComponent<KeyBadge>();
    w.Step();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 50) << "a short name keeps the scene's plate";
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 40);

    const float pad = 2 * badge->padding;
    text->text = "Left Shift";
    badge->TextChanged();
    w.Step();
    EXPECT_NEAR(rect->sizeDelta.x, KeyBadge::BoldWidth("Left Shift", 28) + pad * 28, 0.01f);
    EXPECT_EQ(text->fontSize, 28);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 40) << "only the width follows the name";

    // The font alone changed by someone else: the plate follows it.
    text->fontSize = 14;
    w.Step();
    EXPECT_NEAR(rect->sizeDelta.x, KeyBadge::BoldWidth("Left Shift", 14) + pad * 14, 0.01f);
    text->fontSize = 28;
    w.Step();

    // At most maxEms: the plate stops there and the name's font shrinks just enough.
    badge->maxEms = 4;
    badge->TextChanged();
    w.Step();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 4 * 28);
    EXPECT_LT(text->fontSize, 28);
    EXPECT_LE(KeyBadge::BoldWidth("Left Shift", text->fontSize) + pad * 28, rect->sizeDelta.x);
    EXPECT_GT(KeyBadge::BoldWidth("Left Shift", text->fontSize + 1) + pad * 28, rect->sizeDelta.x) << "no smaller than needed";

    // The width alone set anew (the controls' size): the scene's plate is that now.
    text->text = "F";
    badge->TextChanged();
    w.Step();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 50);
    EXPECT_EQ(text->fontSize, 28) << "a name that fits gets its font back";
    rect->sizeDelta.x = 70;
    w.Step();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 70);
}
