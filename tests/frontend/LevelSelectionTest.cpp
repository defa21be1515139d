/*
 * Drives the level grid through scene loads and frame steps and checks what the player would meet:
 * which buttons open, which badges show, how the loading bar moves and which scene comes next.
 * Most tests build a small scene from JSON text, while the last two load the game's own
 * LevelSelection scene. Saved progress reaches the screen through the save file, so a test that
 * needs a record writes it before it loads the scene. Choices made on the screen are read back
 * from the GameManager instance, which outlives a scene load. After a load the world has to step
 * once before the grid is read.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/VLK_SaveLoad.h"
#include "frontend/VLK_LevelSelection.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

using namespace engine;

namespace {

// Matched against the log, so it has to stay in step with the text logged when an ad is asked for
// without a service.
constexpr const char* kNoService = "AdService instance not found";

// A small grid: buttons named as given under LevelsPanel, each with a badge child.
std::string GridScene(const std::vector<std::string>& names, bool locked, int playable = 6,
                      const std::string& inactive = "") {
    // The comma goes in front of each button but the first, so an empty list still gives a valid
    // empty array. Names are pasted in unescaped, so a quote or a backslash in one would break the
    // scene text.
    std::string buttons;
    for (const std::string& n : names) {
        if (!buttons.empty()) buttons += ",";
        buttons += R"({"name": ")" + n + R"(", "active": )" + (n == inactive ? "false" : "true") +
                   R"(, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
                      "children": [{"name": "Badge"}]})";
    }
    // Values that start with "@" refer to other objects by path: "@Loading/Fill" is the Fill child
    // of Loading. Loading is left active here, so a test that finds it hidden knows the screen did
    // that.
    return R"({"scene": "LevelSelection", "objects": [
      {"name": "Level", "components": [{"type": "VLK_LevelSelection", "Locked": )" +
           std::string(locked ? "true" : "false") + R"(, "PlayableLevels": )" + std::to_string(playable) + R"(,
        "PreviousScene": "MainMenu", "NextScene": "PlayerSelection", "SequenceID": 4,
        "LoadingScreen": "@Loading", "LevelsPanel": "@Panel", "FillBar": "@Loading/Fill", "ButtonClick": "@Click"}]},
      {"name": "Click", "components": [{"type": "AudioSource", "clip": "gen:click"}]},
      {"name": "Panel", "children": [)" +
           buttons + R"(]},
      {"name": "Loading", "children": [{"name": "Fill", "components": [{"type": "RectTransform"},
        {"type": "Image", "fillMethod": "Horizontal"}]}]}]})";
}

// Loads the build list up front, because the screen asks for its next and previous scenes by name
// and the list maps those names to files. A test may replace the list afterwards to make a load
// fail.
struct GridFixture : GameFixture {
    explicit GridFixture(bool withAds = true) : GameFixture(withAds) { w.world.scenes().LoadBuildList(); }
    // A saved record that has reached `level`, read when the scene starts.
    void SaveReached(int level) {
        // The record is written to the file and then dropped from memory, so the scene has to read
        // it back. Without the reset the screen could use the copy in memory and the file would go
        // untested.
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Level = level;
        ASSERT_TRUE(VLK_SaveLoad::SaveProgress());
        SaveData::Instance.reset();
    }
    // The lookups below dereference what they find, so the scene must be loaded and the wanted
    // object active before they are used.
    VLK_LevelSelection& Selection() { return *w.world.FindObjectOfType<VLK_LevelSelection>(); }
    Button& At(const std::string& path) { return *w.world.Find(path)->GetComponent<Button>(); }
    // Relies on the badge being the first child. It reads the badge's own flag, so an inactive
    // parent would not change the answer.
    bool BadgeShown(Button& b) { return b.transform().GetChild(0)->gameObject().activeSelf(); }
};

} // namespace

// Under the lock the open levels run up to the smaller of reached and playable, otherwise up to
// playable alone. Reached 7 with 6 playable opens 6 under the lock; reached 9 with 3 playable
// opens 3 without it.
TEST(LevelSelection, GridOpensLevelsByModeAndProgress) {
    struct Case {
        bool locked;
        int reached;
        int playable;
        int open; // levels 1..open are interactable
    };
    const Case cases[] = {
        {true, 1, 6, 1},                   // fresh record
        {true, 4, 6, 4},  {true, 7, 6, 6}, // beyond the playable levels
        {false, 1, 6, 6},                  // open mode ignores the record
        {false, 9, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("locked " + std::to_string(c.locked) + " reached " + std::to_string(c.reached));
        GridFixture f;
        f.SaveReached(c.reached);
        std::vector<std::string> names;
        for (int i = 1; i <= 14; ++i) names.push_back(std::to_string(i));
        ASSERT_TRUE(f.w.Load(GridScene(names, c.locked, c.playable)));
        f.w.Step();
        ASSERT_EQ(f.Selection().LevelButtons.size(), 14u);
        for (int level = 1; level <= 14; ++level) {
            Button& b = f.At("Panel/" + std::to_string(level));
            // With the lock on and 4 levels reached, level 4 is interactable and wears its badge
            // while level 5 has neither. With the lock off and 3 playable, level 3 has no badge
            // and level 4 has one.
            const bool open = level <= c.open;
            EXPECT_EQ(b.interactable, open) << "level " << level;
            // Locked mode marks the open levels, open mode the closed ones.
            EXPECT_EQ(f.BadgeShown(b), c.locked ? open : !open) << "level " << level;
        }
    }
}

TEST(LevelSelection, ButtonsSortByNumberAndUnnumberedOnesGoLastWithOneWarning) {
    GridFixture f;
    f.SaveReached(20);
    ASSERT_TRUE(f.w.Load(GridScene({"10", "Bonus", "2", "Hidden", "1", "x3"}, false, 6, "Hidden")));
    f.w.Step();
    std::vector<std::string> order;
    for (const auto& b : f.Selection().LevelButtons) order.push_back(b->gameObject().name());
    // Sorted as numbers, 2 comes before 10; sorted as text it would come after. The two names
    // without a number follow in the order the scene gave them.
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "10", "Bonus", "x3"}));
    // One warning for Bonus and one for x3, whose digit does not make the name a number.
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "is not named by a level number"), 2);
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Warning, "\"Panel/Bonus\""));
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "Hidden"), 0); // inactive: never collected

    // The level is the position, not the name: the third button starts level 3.
    ASSERT_TRUE(f.At("Panel/10").Click());
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
    EXPECT_EQ(f.w.world.Find("Click")->GetComponent<AudioSource>()->playCount(), 1);
    // Find passes over inactive objects, so a result here means the loading screen has been
    // switched on.
    EXPECT_TRUE(f.w.world.Find("Loading") != nullptr);
}

TEST(LevelSelection, EntryInterstitialOnlyOnTheFirstVisitAfterTheMenu) {
    GridFixture f(false); // no service: every request shows as one warning
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, kNoService), 1);
    // The first visit leaves this flag set and it survives the next load, which then asks for no
    // further ad. The main menu clears it again.
    EXPECT_TRUE(GameManager::Instance().inLevel);
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, kNoService), 1);
    // Fatal on purpose: back() on an empty list is undefined.
    ASSERT_FALSE(f.analytics.Events().empty());
    EXPECT_EQ(f.analytics.Events().back()["screen"], "LevelSelection");
}

TEST(LevelSelection, BarFollowsTheBackgroundLoadAndShowsFullFromNineTenths) {
    GridFixture f;
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    // Eight objects a frame spread the load out, which gives the loop below progress values
    // between 0 and 0.9 to look at.
    f.w.world.scenes().objectsPerFrame = 8; // the real next scene, built over several frames
    VLK_LevelSelection& s = f.Selection();
    const Image& fill = *s.FillBar;
    EXPECT_FLOAT_EQ(fill.fillAmount(), 0.0f); // an image starts full
    EXPECT_EQ(f.w.world.Find("Loading"), nullptr);
    ASSERT_TRUE(f.At("Panel/1").Click());
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 1);
    ASSERT_NE(f.w.world.Find("Loading"), nullptr);
    ASSERT_TRUE(s.async);
    const auto op = s.async;
    bool sawPart = false, sawFull = false;
    // The limit turns a load that gets stuck into a failed check on sawFull instead of an endless
    // loop.
    for (int frame = 0; frame < 200 && !sawFull; ++frame) {
        // The load advances at the end of a frame; the bar shows it in the next one.
        const float p = op->progress;
        // With p at 0.45 the step must leave the bar at 0.45. Once p reaches 0.9 the switch is
        // held back for that step and the bar must read 1.
        op->allowSceneActivation = p < 0.9f; // hold the switch for one look at the built scene
        f.w.Step();
        // A finished load would have replaced the scene that fill belongs to, so the test stops
        // before reading it.
        ASSERT_FALSE(op->isDone);
        EXPECT_FLOAT_EQ(fill.fillAmount(), p >= 0.9f ? 1.0f : p);
        sawPart |= p > 0 && p < 0.9f;
        sawFull |= p >= 0.9f;
    }
    // Without this the comparison could pass on an empty and a full bar alone.
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(sawFull);
    // Once the switch is allowed the old scene goes, so s and fill are not read after this.
    op->allowSceneActivation = true;
    f.w.Step();
    EXPECT_EQ(f.w.world.scenes().active().name(), "PlayerSelection");
}

TEST(LevelSelection, FreeModeStaysSetUntilCareerClearsIt) {
    GridFixture f;
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    // A marker value: FreeMode must leave the chosen level as it was.
    GameManager::Instance().CurrentLevel = 5;
    f.Selection().FreeMode();
    EXPECT_TRUE(GameManager::Instance().FreeMode);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 5);
    f.w.Step(3);

    // A later visit without CareerMode keeps free roam on.
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    f.Selection().PlayLevel(2);
    EXPECT_TRUE(GameManager::Instance().FreeMode);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
    // No step lies between the two calls, so the load begun by PlayLevel(2) is still pending.
    // CareerMode clears the flag all the same, whereas FreeMode is ignored during a load.
    f.Selection().CareerMode();
    EXPECT_FALSE(GameManager::Instance().FreeMode);
}

TEST(LevelSelection, ASecondPressWhileLoadingStartsNoSecondLoad) {
    GridFixture f;
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    f.w.world.scenes().objectsPerFrame = 8;
    f.Selection().PlayLevel(1);
    const auto first = f.Selection().async;
    f.w.Step();
    f.Selection().PlayLevel(2);
    f.Selection().FreeMode();
    // The check for a running load has to come before the writes to GameManager. Otherwise a late
    // press would change the level or the mode of a load already begun for level 1.
    EXPECT_EQ(f.Selection().async, first);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 1);
    EXPECT_FALSE(GameManager::Instance().FreeMode);
    for (int i = 0; i < 200 && !first->isDone; ++i) f.w.Step();
    EXPECT_FALSE(first->failed);
}

TEST(LevelSelection, AFailedLoadGivesTheGridBack) {
    GridFixture f;
    // Replaces the list loaded by the fixture with one whose next scene has no file behind it.
    f.w.world.scenes().SetBuildList({{"PlayerSelection", "scenes/NoSuchScene.json"}});
    ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
    f.w.Step();
    // The bar is moved off 0 first, so that reading 0 afterwards proves it was reset.
    f.Selection().FillBar->SetFillAmount(0.3f);
    f.Selection().PlayLevel(1);
    f.w.Step(3);
    EXPECT_EQ(f.w.world.Find("Loading"), nullptr);
    // The operation must be let go, since a press is ignored while one is held.
    EXPECT_FALSE(f.Selection().async);
    EXPECT_FLOAT_EQ(f.Selection().FillBar->fillAmount(), 0.0f);
    // And the player may choose again.
    f.Selection().PlayLevel(2);
    EXPECT_NE(f.w.world.Find("Loading"), nullptr);
}

TEST(LevelSelection, BackKeyLoadsThePreviousSceneOnlyOnAndroidEvenWhileLoading) {
    for (const auto platform : {Application::Platform::Desktop, Application::Platform::Android}) {
        GridFixture f;
        Application::SetPlatform(platform);
        ASSERT_TRUE(f.w.Load(GridScene({"1", "2"}, true)));
        f.w.Step();
        // Slow enough that two steps cannot finish loading PlayerSelection, so on desktop the grid
        // is still the active scene. On Android the back key wins over the load under way.
        f.w.world.scenes().objectsPerFrame = 8;
        f.Selection().PlayLevel(1);
        f.input.SetKey("Escape", true);
        f.w.Step(2);
        const bool android = platform == Application::Platform::Android;
        EXPECT_EQ(f.w.world.scenes().active().name(), android ? "MainMenu" : "LevelSelection");
    }
}

TEST(LevelSelection, TheSceneHasFourteenButtonsAndSixPlayableInCareer) {
    GridFixture f;
    // Far beyond both the fourteen buttons and the six playable levels, so the cut at six must
    // come from the scene's own limit.
    f.SaveReached(99);
    ASSERT_TRUE(f.StartAt("LevelSelection"));
    f.w.Step();
    VLK_LevelSelection& s = f.Selection();
    ASSERT_EQ(s.LevelButtons.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(s.LevelButtons[i]->gameObject().name(), std::to_string(i + 1));
        EXPECT_EQ(s.LevelButtons[i]->interactable, i < 6);
        // The badge is the first child; the number stays on every button.
        const Transform& t = s.LevelButtons[i]->transform();
        EXPECT_EQ(t.GetChild(0)->gameObject().name(), "Badge");
        EXPECT_EQ(t.GetChild(0)->gameObject().activeSelf(), i < 6);
        ASSERT_NE(t.Find("Label"), nullptr);
        EXPECT_TRUE(t.Find("Label")->gameObject().activeSelf());
    }
    EXPECT_EQ(f.w.world.Find("Canvas/LoadingScreen"), nullptr);
}

TEST(LevelSelection, FreeRoamByClickOrKeySetsFreeModeAndLoadsOnce) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "key F" : "click");
        GridFixture f;
        ASSERT_TRUE(f.StartAt("LevelSelection"));
        f.w.Step();
        Button& freeRoam = f.At("Canvas/Modes/FreeMode");
        EXPECT_TRUE(freeRoam.gameObject().activeInHierarchy());
        EXPECT_TRUE(freeRoam.interactable);
        if (byKey) {
            // The key needs a step to be noticed, whereas Click acts at once.
            f.input.SetKey("F", true);
            f.w.Step();
            f.input.SetKey("F", false);
        } else {
            EXPECT_TRUE(freeRoam.Click());
        }
        EXPECT_TRUE(GameManager::Instance().FreeMode);
        EXPECT_NE(f.w.world.Find("Canvas/LoadingScreen"), nullptr);
        // A second press while loading starts nothing more.
        f.Selection().FreeMode();
        // Stops at the scene change, because the grid and its component are gone after it.
        for (int frame = 0; frame < 300 && f.w.world.scenes().active().name() == "LevelSelection"; ++frame) f.w.Step();
        EXPECT_EQ(f.w.world.scenes().active().name(), "PlayerSelection");
        EXPECT_TRUE(GameManager::Instance().FreeMode);
    }
}
