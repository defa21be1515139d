/*
 * Builds a complete little game on disk and runs the level controller in it, so that tests can
 * play a level through and look at the panels, texts and save file that result. The constructor
 * writes the scenes, points the resource root at them and sets the build list; Start then picks a
 * level and loads the gameplay scene. From there a test reports progress through GameManager, lets
 * time pass with Seconds and reads the result by object path. The resource root, the template
 * library and the sound pause are shared by the whole process, so the destructor puts them back
 * for the next test.
 */
#pragma once
// A small gameplay scene for the level controller: a robot form beside a lake, four levels (two objectives; one timed
// objective with reward windows; an unmarked objective and one without instruction; a broken
// level with no objectives), the panels, the labels and the sounds. The scene and a main menu are
// written into an assets folder of their own, so panel actions load real scenes by name and by
// build index.
#include <filesystem>
#include <fstream>
#include <string>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "level/VLK_GameController.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Template.h"
#include "platform/services/Json.h"
#include "platform/services/Resources.h"
#include "platform/time/Clock.h"

// Tests rely on these numbers. A win shows its panel after 2 s, a loss after 1 s. PlayableLevels
// is 3 with four levels listed, so level 3 is the last to be played and level 4 lies beyond it.
// States is indexed by loss reason: 0 destroyed, 1 drowned, 2 out of time. The lake covers x 27 to
// 33 and z -33 to -27, clear of the robot at (0, 0, -30), and the coins lie far off, so nothing is
// touched until a test moves it.
inline constexpr const char* kLevelScene = R"({"scene": "GamePlay", "objects": [
  {"name": "SFXController", "position": [1, 2, 3]},
  {"name": "Music", "components": [{"type": "AudioSource"}]},
  {"name": "CountDown", "active": false},
  {"name": "Hud", "children": [
    {"name": "Timer", "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
    {"name": "Instruction", "components": [{"type": "Text"}]},
    {"name": "Coins", "components": [{"type": "Text"}]},
    {"name": "Bonus", "components": [{"type": "Text"}]},
    {"name": "Reward", "components": [{"type": "Text"}]}]},
  {"name": "Panels", "children": [
    {"name": "LevelComplete"}, {"name": "FinalComplete"},
    {"name": "LevelFailed", "children": [{"name": "Reason", "active": false, "children": [
      {"name": "Logo", "components": [{"type": "Image"}]}, {"name": "Text", "components": [{"type": "Text"}]}]}]},
    {"name": "GameExit"}, {"name": "PauseMenu"}, {"name": "HelpScreen"}, {"name": "LoadingScreen"}]},
  {"name": "Level1", "active": false, "children": [{"name": "A"}, {"name": "B"}, {"name": "Crate"},
    {"name": "CrateSpot", "position": [5, 0, 6], "rotation": [0, 90, 0]}]},
  {"name": "Level2", "active": false, "children": [{"name": "Gate"}]},
  {"name": "Level3", "active": false, "children": [{"name": "Tower"}]},
  {"name": "Level4", "active": false},
  {"name": "Robot", "tag": "Player", "position": [0, 0, -30], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.5},
    {"type": "AudioSource"}, {"type": "HealthManager", "robot": true, "playerHealth": 100, "MaxHealth": 100},
    {"type": "WaterCollision"}]},
  {"name": "Coin1", "tag": "Coin", "position": [-60, 0, -60], "components": [{"type": "SphereCollider", "isTrigger": true}]},
  {"name": "Coin2", "tag": "Coin", "position": [-70, 0, -60], "components": [{"type": "SphereCollider", "isTrigger": true}]},
  {"name": "Lake", "tag": "Water", "position": [30, 0, -30], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6]}]},
  {"name": "GameController", "tag": "GameController", "components": [{"type": "VLK_GameController",
    "coinsTxt": "@Hud/Coins", "levelrwrdTxt": "@Hud/Bonus", "rewardtxt": "@Hud/Reward",
    "PreviousScene": "MainMenu", "NextScene": "GamePlay", "PlayableLevels": 3, "ReasonBased": true,
    "GameWinDelay": 2, "GameLooseDelay": 1, "SequenceID": 7,
    "States": [{"Icon": "ui/skull.png", "Reason": "You were destroyed"}, {"Icon": "ui/wave.png", "Reason": "You drowned"},
               {"Icon": "ui/clock.png", "Reason": "Time ran out"}],
    "Game_Elements": {"LevelComplete": "@Panels/LevelComplete", "FinalComplete": "@Panels/FinalComplete",
      "LevelFailed": "@Panels/LevelFailed", "ReasonObject": "@Panels/LevelFailed/Reason",
      "GameOverLogo": "@Panels/LevelFailed/Reason/Logo", "GameOverText": "@Panels/LevelFailed/Reason/Text",
      "GameExit": "@Panels/GameExit", "PauseMenu": "@Panels/PauseMenu", "HelpScreen": "@Panels/HelpScreen",
      "LoadingScreen": "@Panels/LoadingScreen", "Timer": "@Hud/Timer", "Timer_txt": "@Hud/Timer/Label",
      "InstructionText": "@Hud/Instruction"},
    "SFX_Elements": {"BGMusicLoops": ["@Music"], "LevelCompleteSFX": "gen:win", "LevelFailedSFX": "gen:fail",
      "CountDown": "@CountDown"},
    "Levels": [
      {"LevelObject": "@Level1", "Items": [{"Item": "@Level1/Crate", "SpawnPoint": "@Level1/CrateSpot"}],
       "Objectives": [{"FinishPoint": "@Level1/A", "Instruction": "Reach A"},
                      {"FinishPoint": "@Level1/B", "Instruction": "Reach B"}]},
      {"LevelObject": "@Level2", "isTimeBased": true, "Minutes": 0, "Seconds": 20, "GiveReward": true,
       "Objectives": [{"FinishPoint": "@Level2/Gate", "Instruction": "Beat the clock"}],
       "RewardLevels": [{"MinTime": 50, "MaxTime": 100, "RewardInfo": [
          {"RewardType": "Coins", "RewardAmount": 250}, {"RewardType": "Other", "RewardAmount": 3}]},
        {"MinTime": 0, "MaxTime": 49, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 50}]}]},
      {"LevelObject": "@Level3", "Objectives": [{"FinishPoint": null, "Instruction": "Defeat the guard"},
                                               {"FinishPoint": "@Level3/Tower", "Instruction": ""}]},
      {"LevelObject": "@Level4", "GiveReward": true}]}]}]})";

// Only the name matters: tests check that this scene became the active one.
inline constexpr const char* kMenuScene = R"({"scene": "MainMenu", "objects": [{"name": "MenuRoot"}]})";

struct LevelFixture {
    // Declared before f, so it is destroyed after it: the folder outlives the world that loads
    // from it.
    TempDir assets;
    GameFixture f;

    // The files must be there before the root points at them. The build list puts MainMenu at
    // index 0 and GamePlay at 1.
    LevelFixture() {
        WriteAsset("scenes/GamePlay.json", kLevelScene);
        WriteAsset("scenes/MainMenu.json", kMenuScene);
        std::filesystem::create_directories(assets / "templates");
        // With the root moved to the temporary folder, the project's own templates are out of
        // reach, so these two are copied in. copy_file throws when a source file is missing, which
        // ends the test here and not later at a spawn.
        for (const char* name : {"healthPack", "coinPack"})
            std::filesystem::copy_file(std::filesystem::path(TRIFORM_SOURCE_DIR) / "assets/templates" /
                                           (std::string(name) + ".json"),
                                       assets / "templates" / (std::string(name) + ".json"));
        engine::Resources::SetRoot(assets.Path());
        // The library is shared too: templates kept from an earlier test would hide the ones in
        // this folder.
        engine::TemplateLibrary::Clear();
        f.w.world.scenes().SetBuildList({{"MainMenu", "scenes/MainMenu.json"}, {"GamePlay", "scenes/GamePlay.json"}});
    }
    // The body runs before the members are destroyed, so the root no longer names the folder when
    // it goes away.
    ~LevelFixture() {
        // An outcome pauses all sound for the process; later tests start with it playing.
        engine::AudioSource::SetPausedAll(false);
        engine::Resources::SetRoot({});
        engine::TemplateLibrary::Clear();
    }

    void WriteAsset(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((assets / path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be loaded right after.
        std::ofstream(assets / path) << text;
    }

    // Loads the gameplay scene for this level and runs its first frame.
    bool Start(int level) {
        // Set before the load, because the controller takes its level from here when the scene
        // starts.
        GameManager::Instance().CurrentLevel = level;
        if (!f.w.world.scenes().LoadNow("GamePlay")) return false;
        f.w.Step();
        return Controller() != nullptr;
    }

    // Null when the scene has no active controller. The world owns it and a reload makes a new
    // one, so ask again after each load and do not keep the pointer.
    VLK_GameController* Controller() const { return f.w.world.FindObjectOfType<VLK_GameController>(); }
    engine::SceneObject* Find(std::string_view path) const { return f.w.world.Find(path); }
    // Find sees active objects only.
    bool Active(std::string_view path) const { return Find(path) != nullptr; }
    // "<missing>" keeps an absent or hidden label apart from one that is there but empty, which
    // several tests expect.
    std::string TextOf(std::string_view path) const {
        engine::SceneObject* o = Find(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<missing>";
    }
    // Sixty frames a second; the added half rounds to the nearest frame, so 2.1 s is 126 frames
    // even if the float product falls just below. Frames go on while the time scale is 0, so a
    // test can wait through a pause.
    void Seconds(float seconds) { f.w.Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // What is on disk once the saves asked for so far are written.
    engine::Json SavedFile() const {
        // Saves are written in the background, so reading without this wait could find the file
        // old or half done.
        VLK_SaveLoad::WaitForSaves();
        std::ifstream in(VLK_SaveLoad::GetSavePath());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto json = engine::ParseJson(text, nullptr);
        // A file that does not parse gives an empty Json, not a failure here; the caller's own
        // check has to notice it.
        return json ? *json : engine::Json();
    }
};
