/*
 * Checks the level record types on their own, before a real controller is involved. A
 * default-constructed record is inspected first, then a scene written as JSON fills the same types
 * through a small holder component. The holder has to be registered before a scene names it,
 * because the loader builds components from the type name in the data. Last comes a load that must
 * fail because a reference points at an object lacking the needed component.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "level/LevelRecords.h"

using namespace engine;

namespace {

// Stands in for the level controller: the records as the controller will hold them.
class LevelHolder : public Component {
    TRIFORM_COMPONENT(LevelHolder, Component)
public:
    std::vector<Level_Data> Levels;
    std::vector<GameOver> States;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    static void Describe(TypeBuilder<LevelHolder>& t) {
        // The quoted names are the keys the JSON in the test uses, so a renamed key has to change
        // in both places.
        t.Field("Levels", &LevelHolder::Levels)
            .Field("States", &LevelHolder::States)
            .Field("Game_Elements", &LevelHolder::Game_Elements)
            .Field("SFX_Elements", &LevelHolder::SFX_Elements);
    }
};

struct Registered {
    // Runs while the program's static objects are built, so the type is known before a test body
    // calls Load.
    Registered() { TypeRegistry::Register<LevelHolder>(); }
} registered;

} // namespace

TEST(LevelRecords, StartEmptyAndLoadFromSceneData) {
    const Level_Data blank;
    EXPECT_FALSE(blank.LevelObject);
    EXPECT_TRUE(blank.Items.empty() && blank.Objectives.empty() && blank.RewardLevels.empty());
    EXPECT_FALSE(blank.isTimeBased || blank.GiveReward);
    EXPECT_EQ(blank.LevelTimeSeconds(), 0);

    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "GamePlay", "objects": [
        {"name": "Level1", "children": [{"name": "Finish"}, {"name": "Spawn", "position": [3, 0, 4]}, {"name": "Pack"}]},
        {"name": "Hud", "children": [{"name": "Timer", "components": [{"type": "Text"}]},
                                     {"name": "Logo", "components": [{"type": "Image"}]}]},
        {"name": "Controller", "components": [{"type": "LevelHolder",
          "Levels": [{"LevelObject": "@Level1", "isTimeBased": true, "Minutes": 1, "Seconds": 30, "GiveReward": true,
                      "Items": [{"Item": "@Level1/Pack", "SpawnPoint": "@Level1/Spawn"}],
                      "Objectives": [{"FinishPoint": "@Level1/Finish", "Instruction": "Reach the gate"},
                                     {"FinishPoint": null, "Instruction": ""}],
                      "RewardLevels": [{"MinTime": 0, "MaxTime": 100,
                                        "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 250}, {"RewardType": 1, "RewardAmount": 3}]}]}],
          "States": [{"Icon": "ui/skull.png", "Reason": "You were destroyed"}],
          "Game_Elements": {"Timer_txt": "@Hud/Timer", "GameOverLogo": "@Hud/Logo", "Timer": "@Hud/Timer"},
          "SFX_Elements": {"BGMusicLoops": ["@Level1"], "LevelCompleteSFX": "sfx/win"}}]}]})"));
    const auto* h = f.w.world.FindObjectOfType<LevelHolder>();
    ASSERT_EQ(h->Levels.size(), 1u);
    const Level_Data& l = h->Levels[0];
    // One minute and 30 seconds: 1 * 60 + 30 = 90.
    EXPECT_EQ(l.LevelTimeSeconds(), 90);
    // Level1 has no position of its own, so the child's local x of 3 is also its world x.
    EXPECT_EQ(l.Items.at(0).SpawnPoint->transform().position().x, 3.0f);
    EXPECT_EQ(l.Objectives.at(0).FinishPoint->name(), "Finish");
    // A null in the data loads as an empty reference and does not fail the scene.
    EXPECT_FALSE(l.Objectives.at(1).FinishPoint);
    // The second reward gives its type as the number 1, the first as the name "Coins"; both forms
    // load.
    EXPECT_EQ(l.RewardLevels.at(0).RewardInfo.at(1).RewardType, RewardTypes::Other);
    EXPECT_EQ(h->States.at(0).Reason, "You were destroyed");
    EXPECT_TRUE(h->Game_Elements.Timer_txt);
    // LevelComplete is not mentioned in the JSON, and a key left out leaves its reference empty.
    EXPECT_FALSE(h->Game_Elements.LevelComplete);
    EXPECT_EQ(h->SFX_Elements.BGMusicLoops.size(), 1u);

    // A text field pointing at an object without a Text fails the load.
    GameFixture g;
    EXPECT_FALSE(g.w.Load(R"({"scene": "S", "objects": [{"name": "Plain"},
        {"name": "C", "components": [{"type": "LevelHolder", "Game_Elements": {"InstructionText": "@Plain"}}]}]})"));
    // The message names the object, the component, the field and the target, so a scene author can
    // find the bad reference.
    EXPECT_TRUE(g.w.log.Contains(LogLevel::Error, "C: LevelHolder.Game_Elements: \"Plain\" has no Text"));
}
