// What the level's HUD tells the player: the weapon in hand, a hit, the line once all is done.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// CurrentLevel is set before StartAt, so the scene starts with level 1 already chosen.
struct Hud {
    GameFixture f;
    Hud() {
        GameManager::Instance().CurrentLevel = 1;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
    }
    // An object that is missing or hidden by a parent counts as not shown. A mistyped path would
    // read as hidden too, so the weapon test expects each of its two paths to be shown at some
    // point.
    bool Shown(const char* path) {
        SceneObject* o = f.w.world.Find(path);
        return o && o->activeInHierarchy();
    }
    // One step down and one step up, so that the same key pressed twice in a row arrives as two
    // presses.
    void Press(const char* key) {
        f.input.SetKey(key, true);
        f.w.Step();
        f.input.SetKey(key, false);
        f.w.Step();
    }
};

int IndexIn(const Transform& parent, const char* name) {
    for (int i = 0; i < parent.childCount(); ++i)
        if (parent.GetChild(i)->gameObject().name() == name) return i;
    return -1;
}

} // namespace

TEST(HudFeedback, TheWeaponInHandIsTheLitOne) {
    Hud h;
    const char* fists = "Canvas/HUD/RobotControls/Fists/Chosen";
    const char* sword = "Canvas/HUD/RobotControls/Sword/Chosen";
    EXPECT_TRUE(h.Shown(fists)); // the robot starts with its fists
    EXPECT_FALSE(h.Shown(sword));
    // The second "2" presses the weapon already in hand: it must stay lit and not toggle back to
    // the fists.
    const struct {
        const char* key;
        bool fistsLit;
    } presses[] = {{"2", false}, {"2", false}, {"1", true}, {"2", false}};
    for (const auto& p : presses) {
        h.Press(p.key);
        EXPECT_EQ(h.Shown(fists), p.fistsLit) << p.key;
        EXPECT_EQ(h.Shown(sword), !p.fistsLit) << p.key;
    }
}

TEST(HudFeedback, TheHitFlashIsAnEdgeVignetteUnderTheHud) {
    Hud h;
    const Transform& canvas = h.f.w.world.Find("Canvas")->transform();
    const int flash = IndexIn(canvas, "DamageFlash"), hud = IndexIn(canvas, "HUD");
    ASSERT_GE(flash, 0);
    ASSERT_GE(hud, 0);
    // Siblings are drawn in child order, so the lower index lies underneath.
    EXPECT_LT(flash, hud) << "drawn over the HUD";
    const Image* image = canvas.GetChild(flash)->gameObject().GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    const TextureImage* tex = Textures::Get(image->sprite);
    ASSERT_FALSE(tex->fallback) << image->sprite;
    // Four bytes a pixel, row by row, alpha last: at width 8, pixel (2, 1) has its alpha at (1 * 8
    // + 2) * 4 + 3 = 43. The image's own alpha scales the byte.
    auto alpha = [&](int x, int y) {
        return tex->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(tex->width) + static_cast<std::size_t>(x)) * 4 + 3] *
               image->color.a;
    };
    const int w = tex->width, hgt = tex->height;
    EXPECT_LT(alpha(w / 2, hgt / 2), 1.0f) << "the middle stays clear";
    EXPECT_LT(alpha(w / 4, hgt / 2), 1.0f);
    for (auto [x, y] : {std::pair{0, hgt / 2}, {w - 1, hgt / 2}, {w / 2, 0}, {w / 2, hgt - 1}})
        EXPECT_GT(alpha(x, y), 120.0f) << "an edge at " << x << "," << y;
}

TEST(HudFeedback, TheLastKillClearsTheObjectiveLine) {
    Hud h;
    const Text& line = *h.f.w.world.Find("Canvas/HUD/Objective/Text")->GetComponent<Text>();
    EXPECT_EQ(line.text, "Defeat enemy 1 of 3");
    GameManager& gm = GameManager::Instance();
    // No step runs between a report and its check: the text must change within the call itself.
    gm.TaskComplete();
    EXPECT_EQ(line.text, "Defeat enemy 2 of 3");
    gm.TaskComplete();
    gm.TaskComplete();
    EXPECT_EQ(line.text, "");
}
