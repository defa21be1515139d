/*
 * Takes the roster screen through browsing, buying, starting the game and going back. The record
 * is written to the save file first and read by the scene, after which tests change coins and
 * ownership directly in SaveData. The screen works out its buttons when an entry is displayed, so
 * a change made behind its back shows after the next move through the roster. Starting the game
 * hides the roster and runs a background load that the bar follows, and a failed load undoes both.
 */
#include <gtest/gtest.h>
#include <string>

#include "GameFixture.h"
#include "core/VLK_SaveLoad.h"
#include "frontend/ShowcaseSkin.h"
#include "frontend/VLK_PlayerSelection.h"
#include "platform/services/Application.h"
#include "platform/services/IconAd.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Reads the save file at the moment the buy button is hidden, which is the screen's refresh.
class DiskAtRefresh : public Component {
    TRIFORM_COMPONENT(DiskAtRefresh, Component)
public:
    std::filesystem::path file;
    Json seen;
    // Runs inside the call that deactivates the object, so it sees the file exactly as it stands
    // then. A missing file leaves seen as it was and unparsable text makes it null, so a test has
    // to check for an object first. Files over 1 MiB (1 << 20 bytes) are not read.
    void OnDisable() override {
        std::string why;
        if (auto text = ReadFileLimited(file, 1 << 20, &why)) seen = ParseJson(*text, &why).value_or(Json());
    }
};

// Writes a record with the given coins and drops it from memory, so that the scene reads it back
// from the file. The helpers need the PlayerSelection scene loaded.
struct RosterFixture : GameFixture {
    explicit RosterFixture(int coins = 0, bool withAds = true) : GameFixture(withAds) {
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Coins = coins;
        // EXPECT and not ASSERT, because a fatal assertion returns from its function in a way a
        // constructor does not allow.
        EXPECT_TRUE(VLK_SaveLoad::SaveProgress());
        SaveData::Instance.reset();
    }
    VLK_PlayerSelection& Selection() { return *w.world.FindObjectOfType<VLK_PlayerSelection>(); }
    SceneObject* Find(const char* path) { return w.world.Find(path); }
    // Works because Find returns null for an object that is inactive or has an inactive parent.
    bool Shown(const char* path) { return Find(path) != nullptr; }
    // Goes through the component's own reference, since Find could not reach the button while it
    // is hidden.
    Button& BuyButton() { return *Selection().BuyBtn->GetComponent<Button>(); }
    std::string PriceLabel() {
        return Selection().BuyBtn->transform().GetChild(0)->gameObject().GetComponent<Text>()->text;
    }
    std::string CoinLabel() { return Find("Canvas/TopBar/Coins")->GetComponent<Text>()->text; }
};

} // namespace

TEST(PlayerSelection, FreshRecordOwnsOnlyTheFirstAndBrowsingFollowsTheDisplayedEntry) {
    RosterFixture f(0);
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    VLK_PlayerSelection& s = f.Selection();
    ASSERT_EQ(s.Players.size(), 6u);
    EXPECT_TRUE(s.Selection_UI.PlayBtn->interactable);
    EXPECT_FALSE(f.Shown("Canvas/Buy"));
    EXPECT_FALSE(f.Shown("Canvas/Prev"));
    EXPECT_TRUE(f.Shown("Canvas/Next"));
    EXPECT_EQ(f.CoinLabel(), "0");
    EXPECT_FLOAT_EQ(s.Selection_UI.FillBar->value(), 0.0f);
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Info, "Hide Banner Called ---------->"));
    EXPECT_EQ(f.analytics.Events().back()["screen"], "PlayerSelection");

    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        s.Next();
        const PlayerAttributes& e = s.Players[static_cast<std::size_t>(i)];
        // Exactly one showcase may be active, the displayed one, so the check covers those before
        // and after it too.
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(s.Players[static_cast<std::size_t>(m)].PlayerObject->activeSelf(), m == i);
        EXPECT_FALSE(s.Selection_UI.PlayBtn->interactable);
        EXPECT_TRUE(f.Shown("Canvas/Buy"));
        EXPECT_GT(e.Price, 0);
        // The record has 0 coins and the price is above 0, so the button is shown but cannot be
        // pressed.
        EXPECT_FALSE(f.BuyButton().interactable);
        EXPECT_EQ(f.PriceLabel(), std::to_string(e.Price));
        // Attributes run on a scale of 100 and the bars from 0 to 1, so a strength of 75 fills
        // 0.75.
        EXPECT_FLOAT_EQ(s.Selection_UI.Strength_Bar->fillAmount(), e.Strength / 100.0f);
        EXPECT_FLOAT_EQ(s.Selection_UI.Speed_Bar->fillAmount(), e.Speed / 100.0f);
        EXPECT_FLOAT_EQ(s.Selection_UI.Combo_Bar->fillAmount(), e.Combo / 100.0f);
        EXPECT_FLOAT_EQ(s.Selection_UI.Stamina_Bar->fillAmount(), e.Stamina / 100.0f);
        // Not owned, still what gameplay would spawn.
        EXPECT_EQ(GameManager::Instance().CurrentPlayer, e.index);
        EXPECT_EQ(GameManager::Instance().formulaPlayer, e.formulaPlayer);
        EXPECT_EQ(GameManager::Instance().CurrentPlayerFormula, e.formulaIndex);
        EXPECT_TRUE(f.Shown("Canvas/Prev"));
        // Next disappears on entry 5, the last of six, while Prev is there from entry 1 on.
        EXPECT_EQ(f.Shown("Canvas/Next"), i != 5);
    }
    s.Next(); // past the end: stays on the last entry
    EXPECT_EQ(s.current, 5);
}

TEST(PlayerSelection, RosterHasPricesRisingAndTwoFormulaDrivers) {
    RosterFixture f;
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    const auto& players = f.Selection().Players;
    int formula = 0;
    for (std::size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(players[i].index, static_cast<int>(i));
        if (i > 0) {
            // Strictly rising from 0, so the first entry is the one free robot.
            EXPECT_GT(players[i].Price, players[i - 1].Price);
        }
        formula += players[i].formulaPlayer;
    }
    EXPECT_EQ(players[0].Price, 0);
    EXPECT_EQ(formula, 2);
}

TEST(PlayerSelection, BuyingWritesTheDiskBeforeTheScreenRefreshes) {
    TypeRegistry::Register<DiskAtRefresh>();
    RosterFixture f(6000);
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    EXPECT_EQ(f.CoinLabel(), "6000");
    VLK_PlayerSelection& s = f.Selection();
    s.Next();
    s.Next(); // entry 2
    const int price = s.Players[2].Price;
    ASSERT_LE(price, 6000);
    ASSERT_TRUE(f.BuyButton().interactable);
    // Added while the button is still active, so that hiding it triggers the probe. The click must
    // take the coins, write the file and then refresh. If the refresh came before the write, the
    // probe would read 6000 coins and no robot 2.
    auto* probe = s.BuyBtn->AddComponent<DiskAtRefresh>();
    probe->file = f.dir / "SavedGame.json";
    ASSERT_TRUE(f.BuyButton().Click());

    // Fatal, because the fields below mean nothing if the probe did not run or the file could not
    // be read.
    ASSERT_TRUE(probe->seen.is_object()) << "the refresh did not hide the buy button";
    EXPECT_EQ(probe->seen["Coins"], 6000 - price);
    EXPECT_EQ(probe->seen["Robots"][2], true);
    EXPECT_EQ(SaveData::Instance->Coins, 6000 - price);
    EXPECT_TRUE(s.Selection_UI.PlayBtn->interactable);
    EXPECT_FALSE(f.Shown("Canvas/Buy"));
    EXPECT_EQ(f.CoinLabel(), std::to_string(6000 - price));
}

TEST(PlayerSelection, ExactBalanceBuysAndADirectBuyCannotOverspendOrBuyTwice) {
    RosterFixture f;
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    VLK_PlayerSelection& s = f.Selection();
    s.Next();
    const int price = s.Players[1].Price;
    // One coin short. The direct call skips the button, so Buy has to compare the balance itself.
    SaveData::Instance->Coins = price - 1;
    s.Buy(); // not through the button: refused
    EXPECT_EQ(SaveData::Instance->Coins, price - 1);
    EXPECT_FALSE(SaveData::Instance->Robots[1]);
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Warning, "Buy refused"));

    SaveData::Instance->Coins = price;
    // The button was worked out before the coins changed. Leaving the entry and coming back makes
    // the screen work it out again.
    s.Previous();
    s.Next();
    ASSERT_TRUE(f.BuyButton().interactable);
    ASSERT_TRUE(f.BuyButton().Click());
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_TRUE(SaveData::Instance->Robots[1]);
    // More than enough for this entry, so the unchanged balance can be due only to the robot being
    // owned.
    SaveData::Instance->Coins = 50000;
    s.Buy(); // owned already
    EXPECT_EQ(SaveData::Instance->Coins, 50000);
}

TEST(PlayerSelection, ARecordShorterThanTheRosterOwnsNothingPastItsEnd) {
    RosterFixture f;
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    VLK_PlayerSelection& s = f.Selection();
    // Leaves flags for entries 0 and 1 in a roster of six. Entry 5 then lies past the end and must
    // count as not owned instead of being read.
    SaveData::Instance->Robots.resize(2);
    SaveData::Instance->Coins = 100000;
    for (int i = 0; i < 5; ++i) s.Next();
    EXPECT_FALSE(s.Selection_UI.PlayBtn->interactable);
    s.Buy();
    // Buying has to grow the list before it sets the flag: from 2 entries to 6, so that index 5
    // exists.
    ASSERT_EQ(SaveData::Instance->Robots.size(), 6u);
    EXPECT_TRUE(SaveData::Instance->Robots[5]);
}

TEST(PlayerSelection, PlayLoadsGamePlayBehindTheBarWithOrWithoutTheLoadingAd) {
    for (const bool loadingAd : {false, true}) {
        SCOPED_TRACE(loadingAd ? "with the loading ad" : "without");
        RosterFixture f(0, false);
        ASSERT_TRUE(f.StartAt("PlayerSelection"));
        f.w.Step();
        VLK_PlayerSelection& s = f.Selection();
        s.LoadingSequence = loadingAd;
        // Opening the screen may already have logged this warning, so the difference is compared
        // and not the total.
        const int warningsBefore = f.w.log.Count(LogLevel::Warning, "AdService instance not found");
        s.PlayLevel();
        EXPECT_FALSE(f.Shown("Showcase/Players"));
        EXPECT_TRUE(f.Shown("Canvas/LoadingScreen"));
        EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "AdService instance not found") - warningsBefore, loadingAd ? 1 : 0);
        // Without the ad the load starts within the call; with it the load waits.
        EXPECT_EQ(static_cast<bool>(s.async), !loadingAd);
        if (loadingAd) {
            f.w.Step(170); // under 3 s
            EXPECT_FALSE(s.async);
            // Together with the steps above, the load must start after frame 170 and by frame 200.
            for (int i = 0; i < 30 && !s.async; ++i) f.w.Step();
            ASSERT_TRUE(s.async);
        }
        const Slider& bar = *s.Selection_UI.FillBar;
        const Image& fill = *f.Find("Canvas/LoadingScreen/Bar/Fill")->GetComponent<Image>();
        const auto op = s.async;
        bool sawFull = false;
        for (int i = 0; i < 200 && !sawFull; ++i) {
            const float p = op->progress;        // shown in the next frame
            // At 0.4 the slider must show 0.4 after the step. From 0.9 on it must show 1, with the
            // scene held so that slider and image can still be read.
            op->allowSceneActivation = p < 0.9f; // hold the switch for one look at the full bar
            f.w.Step();
            ASSERT_FALSE(op->isDone);
            EXPECT_FLOAT_EQ(bar.value(), p >= 0.9f ? 1.0f : p);
            sawFull |= p >= 0.9f;
            EXPECT_FLOAT_EQ(fill.fillAmount(), bar.value()); // the bar's drawing follows the slider
        }
        EXPECT_TRUE(sawFull);
        op->allowSceneActivation = true;
        f.w.Step();
        EXPECT_EQ(f.w.world.scenes().active().name(), "GamePlay");
    }
}

TEST(PlayerSelection, AFailedLoadGivesTheRosterBack) {
    RosterFixture f;
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    f.w.world.scenes().SetBuildList({{"GamePlay", "scenes/NoSuchScene.json"}});
    VLK_PlayerSelection& s = f.Selection();
    // Moved off 0 so that the reset after the failure can be seen.
    s.Selection_UI.FillBar->SetValue(0.3f);
    s.PlayLevel();
    f.w.Step(3);
    // Letting go of the operation is what allows the second attempt below.
    EXPECT_FALSE(s.async);
    EXPECT_FALSE(f.Shown("Canvas/LoadingScreen"));
    EXPECT_TRUE(f.Shown("Showcase/Players"));
    EXPECT_FLOAT_EQ(s.Selection_UI.FillBar->value(), 0.0f);
    s.PlayLevel(); // and the player may try again
    EXPECT_TRUE(f.Shown("Canvas/LoadingScreen"));
}

TEST(PlayerSelection, EachShowcaseWearsItsOwnSkinAndPutsItsNameOnTheCard) {
    RosterFixture f;
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    VLK_PlayerSelection& s = f.Selection();
    auto steel = [&](int i) -> const Material* {
        // Inactive children are included, since entry 0 is hidden once the roster has moved on.
        // The part is picked by its shared material's name, but the material it is drawn with is
        // returned, as that one carries the paint.
        for (auto* r : s.Players[static_cast<std::size_t>(i)].PlayerObject->GetComponentsInChildren<MeshRenderer>(true))
            if (r->sharedMaterial() && r->sharedMaterial()->name == "RobotSteel") return r->drawMaterial();
        return nullptr;
    };
    const Text& name = *f.Find("Canvas/Card/Name")->GetComponent<Text>();
    // A copy, because name is a reference to the label and its text changes with the next entry.
    const std::string first = name.text;
    EXPECT_FALSE(first.empty());
    s.Next();
    EXPECT_NE(name.text, first);
    // Both lookups may return null, and the checks below dereference them.
    ASSERT_TRUE(steel(0) && steel(1));
    // Painted on each model's own materials, not on the shared ones the other models use.
    const ShowcaseSkin& skin1 = *s.Players[1].PlayerObject->GetComponent<ShowcaseSkin>();
    EXPECT_FLOAT_EQ(steel(1)->color.b, skin1.bodyColor.b);
    EXPECT_EQ(steel(1)->mainTexture, skin1.bodyTexture);
    EXPECT_NE(steel(0)->color.b, steel(1)->color.b);
    EXPECT_EQ(name.text, skin1.displayName);
}

// One back press walks back one scene: the press that left the roster is not a new press in level
// selection, nor in the main menu after it, whatever scenes check the held key.
TEST(PlayerSelection, OneBackPressGoesBackOneScene) {
    RosterFixture f(0);
    Application::SetPlatform(Application::Platform::Android);
    ASSERT_TRUE(f.StartAt("PlayerSelection"));
    f.w.Step();
    // Holds the key for the given number of frames, releases it, and gives the world three more
    // before naming the active scene. The release matters: without it the next call would carry on
    // the same press.
    const auto press = [&](int frames) {
        f.input.SetKey("Escape", true);
        f.w.Step(frames);
        f.input.SetKey("Escape", false);
        f.w.Step(3);
        return std::string(f.w.world.scenes().active().name());
    };
    // The key stays down for eight frames, across the change of scene. Were it taken as a new
    // press there, one call would end in the main menu.
    EXPECT_EQ(press(8), "LevelSelection");
    EXPECT_EQ(press(8), "MainMenu");
    // Fetched before the press that closes it, as Find would not return it afterwards.
    SceneObject* icon = f.Find("Canvas/IconAd");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(f.Shown("Canvas/ExitDialogue")) << "the press that came back to the menu";
    // This press begins in the menu itself, so it opens the exit dialogue and the scene stays.
    EXPECT_EQ(press(2), "MainMenu");
    EXPECT_TRUE(f.Shown("Canvas/ExitDialogue"));
    EXPECT_TRUE(icon->GetComponent<IconAd>()->closed());
    EXPECT_FALSE(icon->activeSelf()) << "a closed icon ad leaves the screen";
}
