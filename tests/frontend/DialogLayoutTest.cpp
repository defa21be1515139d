// Every dialog of the menus and the level keeps its content on its card, and the HUD stays on the
// screen, at a desktop, a small window and a 19.5:9 phone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/OptionsApplier.h"
#include "frontend/KeyBadge.h"
#include "platform/input/PlayerBindings.h"
#include "platform/services/Options.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

constexpr Vec2 kScreens[] = {{1920, 1080}, {1280, 720}, {2340, 1080}};
constexpr float kSlack = 0.5f; // canvas units, for rounding in the layout

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.xMax() <= outer.xMax() + kSlack &&
           inner.yMax() <= outer.yMax() + kSlack;
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.name();
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
    return path;
}

std::string Show(const Rect& r) {
    return "[" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + " .. " + std::to_string(int(r.xMax())) +
           ", " + std::to_string(int(r.yMax())) + "]";
}

// Every RectTransform below `root` (inactive ones too), `root` itself left out.
void Below(const Transform& root, std::vector<const RectTransform*>& out) {
    for (const Transform* child : root.children()) {
        if (const auto* rt = child->gameObject().GetComponent<RectTransform>()) out.push_back(rt);
        Below(*child, out);
    }
}

bool IsRootCanvas(const Transform& t) {
    const auto* c = t.gameObject().GetComponent<Canvas>();
    return c && c->renderMode != Canvas::RenderMode::WorldSpace;
}

void SetScreens(World& world, Vec2 size) {
    for (Canvas* c : world.FindObjectsOfType<Canvas>(true))
        if (c->renderMode != Canvas::RenderMode::WorldSpace) c->SetScreenSize(size);
}

// A dialog is what holds a "Card": its content is the card's subtree and, when the card lies in a
// panel rather than on the canvas itself, the panel's other children too.
int CheckCards(World& world, Vec2 screen) {
    int cards = 0;
    for (RectTransform* rt : world.FindObjectsOfType<RectTransform>(true)) {
        SceneObject& card = rt->gameObject();
        if (card.name() != "Card") continue;
        const Transform* parent = card.transform().parent();
        if (!parent) continue;
        ++cards;
        const Rect cardRect = rt->WorldRect();
        const Canvas* canvas = nullptr;
        for (const Transform* t = parent; t && !canvas; t = t->parent()) canvas = t->gameObject().GetComponent<Canvas>();
        if (!canvas) {
            ADD_FAILURE() << PathOf(card) << " is on no canvas";
            continue;
        }
        EXPECT_TRUE(Inside(cardRect, canvas->rect()))
            << PathOf(card) << " " << Show(cardRect) << " leaves the screen " << Show(canvas->rect()) << " at "
            << screen.x << "x" << screen.y;
        std::vector<const RectTransform*> content;
        if (IsRootCanvas(*parent)) Below(card.transform(), content);
        else Below(*parent, content);
        for (const RectTransform* item : content) {
            if (&item->gameObject() == &card) continue;
            const Rect r = item->WorldRect();
            EXPECT_TRUE(Inside(r, cardRect)) << PathOf(item->gameObject()) << " " << Show(r) << " spills out of its card "
                                             << Show(cardRect) << " at " << screen.x << "x" << screen.y;
        }
    }
    return cards;
}

} // namespace

TEST(DialogLayout, EveryDialogKeepsItsContentOnItsCardAtEveryScreen) {
    const struct {
        const char* scene;
        int cards; // at least: a dialog dropped from a scene fails here, not silently
    } scenes[] = {{"Consent", 1}, {"SplashScreen", 0}, {"MainMenu", 4}, {"LevelSelection", 0},
                  {"PlayerSelection", 1}, {"GamePlay", 8}};
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.scene);
        GameFixture f;
        ASSERT_TRUE(f.StartAt(s.scene));
        f.w.Step();
        for (Vec2 screen : kScreens) {
            SetScreens(f.w.world, screen);
            EXPECT_GE(CheckCards(f.w.world, screen), s.cards);
        }
    }
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() - kSlack && b.x < a.xMax() - kSlack && a.y < b.yMax() - kSlack && b.y < a.yMax() - kSlack;
}

TEST(DialogLayout, TheHudStaysOnTheScreenAtEveryScreen) {
    GameFixture f;
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    SceneObject* hud = f.w.world.Find("Canvas/HUD");
    ASSERT_NE(hud, nullptr);
    const Canvas* canvas = f.w.world.Find("Canvas")->GetComponent<Canvas>();
    for (Vec2 screen : kScreens) {
        SetScreens(f.w.world, screen);
        std::vector<const RectTransform*> items;
        Below(hud->transform(), items);
        ASSERT_GT(items.size(), 20u);
        for (const RectTransform* item : items) {
            const Rect r = item->WorldRect();
            EXPECT_TRUE(Inside(r, canvas->rect())) << PathOf(item->gameObject()) << " " << Show(r) << " leaves the screen "
                                                   << Show(canvas->rect()) << " at " << screen.x << "x" << screen.y;
        }
        // No two widgets shown together cover each other: the shared ones, with each form's controls.
        std::vector<const RectTransform*> shared;
        std::vector<std::vector<const RectTransform*>> forms;
        std::vector<std::string> formNames;
        for (const Transform* child : hud->transform().children()) {
            const SceneObject& o = child->gameObject();
            // The invisible drag area under everything, and the lock-on marker's screen-wide layer.
            if (o.name() == "LookPanel" || o.name() == "LockOn") continue;
            if (o.name().ends_with("Controls")) {
                forms.emplace_back();
                formNames.push_back(o.name());
                // Hidden ones (the stance's FIRE and ROCKET, its crosshair) take the place of others.
                for (const Transform* c : child->children())
                    if (c->gameObject().activeSelf()) forms.back().push_back(c->gameObject().GetComponent<RectTransform>());
            } else {
                shared.push_back(o.GetComponent<RectTransform>());
            }
        }
        ASSERT_EQ(forms.size(), 3u);
        for (std::size_t f = 0; f < forms.size(); ++f) {
            auto& form = forms[f];
            for (const RectTransform* rt : shared)
                if (!(formNames[f] == "CarControls" && rt->gameObject().name() == "Joystick")) // the car hides the stick
                    form.push_back(rt);
            for (std::size_t i = 0; i < form.size(); ++i)
                for (std::size_t j = i + 1; j < form.size(); ++j) {
                    const Rect a = form[i]->WorldRect(), b = form[j]->WorldRect();
                    EXPECT_FALSE(Overlap(a, b)) << PathOf(form[i]->gameObject()) << " " << Show(a) << " covers "
                                                << PathOf(form[j]->gameObject()) << " " << Show(b) << " at " << screen.x
                                                << "x" << screen.y;
                }
        }
    }
}

// A key badge holds its key's name: a long one bound in the options widens the plate (shrinking the
// name only where the plate meets its neighbour), a short one keeps the scene's plate, at every
// screen and every controls size, and the plates stay on the screen and off each other.
TEST(DialogLayout, KeyBadgesFitTheirKeysNames) {
    const char* kBadges[] = {"Canvas/HUD/TransformOne/Key", "Canvas/HUD/TransformTwo/Key", "Canvas/HUD/RobotControls/Aim/Key"};
    struct Case { const char* one; const char* two; const char* stance; };
    for (const Case& c : {Case{nullptr, nullptr, nullptr}, Case{"LeftShift", "RightControl", "RightShift"}, Case{"Q", "E", "Backspace"}}) {
        SCOPED_TRACE(c.one ? c.one : "defaults");
        GameFixture f;
        Options::Reload(); // the fixture's fresh data dir: the defaults
        app::OptionsApplier applier(f.w.world);
        ASSERT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
        std::vector<Vec2> sceneSizes;
        for (const char* path : kBadges) {
            SceneObject* badge = f.w.world.Find(path);
            ASSERT_NE(badge, nullptr) << path;
            ASSERT_NE(badge->GetComponent<KeyBadge>(), nullptr) << path;
            sceneSizes.push_back(badge->GetComponent<RectTransform>()->sizeDelta);
        }
        for (int size : {100, kControlsSizeMin, kControlsSizeMax}) {
            PlayerOptions o = Options::Get();
            o.controlsSize = size;
            if (c.one) {
                for (auto [action, key] : {std::pair{"Transform1", c.one}, {"Transform2", c.two}, {"Stance", c.stance}})
                    ASSERT_TRUE(o.bindings.RebindKey(static_cast<std::size_t>(FindRebindableAction(action)), key)) << key;
            }
            ASSERT_TRUE(Options::Set(o));
            f.w.Step();
            for (Vec2 screen : kScreens) {
                SetScreens(f.w.world, screen);
                const Canvas* canvas = f.w.world.Find("Canvas")->GetComponent<Canvas>();
                // The plates and the robot's widgets beside them (the badges' own buttons among them).
                std::vector<Rect> plates;
                std::vector<Rect> widgets;
                for (const char* group : {"Canvas/HUD", "Canvas/HUD/RobotControls"})
                    for (const Transform* t : f.w.world.Find(group)->transform().children()) {
                        const SceneObject& o = t->gameObject();
                        if (!o.activeSelf() || o.name().ends_with("Controls") || o.name() == "LookPanel" || o.name() == "LockOn")
                            continue;
                        if (const auto* rt = o.GetComponent<RectTransform>()) widgets.push_back(rt->WorldRect());
                    }
                for (std::size_t i = 0; i < std::size(kBadges); ++i) {
                    SCOPED_TRACE(std::string(kBadges[i]) + " at " + std::to_string(size) + " %, " +
                                 std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
                    SceneObject* badge = f.w.world.Find(kBadges[i]);
                    const auto* rect = badge->GetComponent<RectTransform>();
                    const Text* label = f.w.world.Find(std::string(kBadges[i]) + "/Text")->GetComponent<Text>();
                    const float scale = size / 100.0f;
                    const float name = KeyBadge::BoldWidth(label->text, static_cast<float>(label->fontSize));
                    EXPECT_LE(name, rect->sizeDelta.x) << label->text << " spills out of its plate";
                    EXPECT_GE(rect->sizeDelta.x, sceneSizes[i].x * scale - 1) << "never narrower than the scene drew it";
                    EXPECT_NEAR(rect->sizeDelta.y, sceneSizes[i].y * scale, 1) << "only the width follows the name";
                    const bool shortName = label->text.size() == 1;
                    if (shortName) {
                        EXPECT_NEAR(rect->sizeDelta.x, sceneSizes[i].x * scale, 1) << label->text;
                    }
                    // The name keeps its size unless its plate is as wide as it may be.
                    const int sceneFont = static_cast<int>(std::lround(28 * scale));
                    if (label->fontSize != sceneFont) {
                        EXPECT_LT(label->fontSize, sceneFont);
                        EXPECT_GT(name, rect->sizeDelta.x * 0.6f) << "shrunk no more than it needs";
                    }
                    const Rect r = rect->WorldRect();
                    EXPECT_TRUE(Inside(r, canvas->rect())) << Show(r);
                    for (const Rect& other : plates) EXPECT_FALSE(Overlap(r, other)) << Show(r) << " covers " << Show(other);
                    // A widget the badge's own button already meets is that button's layout, not the plate's.
                    const Rect button = badge->transform().parent()->gameObject().GetComponent<RectTransform>()->WorldRect();
                    for (const Rect& other : widgets)
                        if (!Overlap(button, other)) EXPECT_FALSE(Overlap(r, other)) << Show(r) << " covers " << Show(other);
                    plates.push_back(r);
                }
            }
        }
        // A long name really widens its plate past what the scene drew (here at the largest size).
        for (std::size_t i = 0; i < std::size(kBadges); ++i)
            if (f.w.world.Find(std::string(kBadges[i]) + "/Text")->GetComponent<Text>()->text.size() > 5)
                EXPECT_GT(f.w.world.Find(kBadges[i])->GetComponent<RectTransform>()->sizeDelta.x,
                          sceneSizes[i].x * kControlsSizeMax / 100.0f * 1.5f) << kBadges[i];
        ASSERT_TRUE(Options::ResetToDefaults());
        f.w.Step();
        for (std::size_t i = 0; i < std::size(kBadges); ++i)
            EXPECT_NEAR(f.w.world.Find(kBadges[i])->GetComponent<RectTransform>()->sizeDelta.x, sceneSizes[i].x, 1)
                << "back to " << kBadges[i] << "'s own plate with the default keys";
    }
}
