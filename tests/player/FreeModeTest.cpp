/*
 * Builds a small game scene as JSON text and plays the free-roaming loop in it: draw a checkpoint,
 * enter it, wait a second, play the drawn level, then reload the scene or leave for the menu. The
 * fixture loads the scene in Start and not in its constructor, so a test can first fill the
 * GameManager singleton that the load reads. That singleton carries pose, health and levels won
 * from one load to the next, while scene objects are replaced and have to be looked up again.
 * Contacts and finished objectives are direct calls, and time passes by stepping frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <string>

#include "GameFixture.h"
#include "combat/HealthManager.h"
#include "core/VLK_SaveLoad.h"
#include "level/VLK_GameController.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Template.h"
#include "platform/services/Json.h"
#include "platform/services/Resources.h"
#include "platform/time/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/GamePlayManager.h"
#include "player/SpawnerFreeMode.h"
#include "player/Transformation.h"

using namespace engine;

namespace {

// The open map in small: 15 checkpoints (child 0 the never-drawn placeholder), 14 levels of one
// objective each (level 14 timed, 20 s), four forms with their bars, the fader and a dialog box, a
// main menu to leave to.
std::string FreeModeScene(int checkpointCount = 15) {
    std::string checkpoints, levelObjects, levels, lines;
    // Only items after the first put a comma in front, because the result is pasted into a JSON
    // array and a trailing comma would spoil it. Each checkpoint starts switched off, so one that
    // is found on later was opened by the code under test.
    for (int i = 0; i < checkpointCount; ++i)
        checkpoints += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) +
                       R"(", "active": false, "components": [{"type": "SphereCollider", "isTrigger": true},
            {"type": "MinimapMarker"}, {"type": "SpawnerFreeMode", "GP": "@GameController"}]})";
    for (int n = 1; n <= 14; ++n) {
        const std::string l = "Level" + std::to_string(n);
        // Unlike the other lists, every entry here ends in a comma: the player forms always follow
        // it in the object array.
        levelObjects += R"({"name": ")" + l + R"(", "active": false, "children": [{"name": "Goal", "active": false}]},)";
        // The string after the level's name is left open for the conditional to close. Levels 1 to
        // 13 add just the closing quote, while level 14 closes it and appends the time fields,
        // giving "@Level14", "isTimeBased": true, "Minutes": 0, "Seconds": 20.
        levels += std::string(n > 1 ? ", " : "") + R"({"LevelObject": "@)" + l +
                  (n == 14 ? R"(", "isTimeBased": true, "Minutes": 0, "Seconds": 20)" : "\"") + R"(, "Objectives": [{"FinishPoint": "@)" +
                  l + R"(/Goal", "Instruction": "Go"}]})";
        lines += std::string(n > 1 ? ", " : "") + "\"line " + std::to_string(n) + "\"";
    }
    // The name does double duty: it names the body and, with "Bar" added, the image under Hud that
    // shows its health, so a new form needs a matching bar there. Health starts at 100 of 100,
    // which lets a test tell the scene's own values from the 1000 that placement sets.
    auto form = [](const char* name, const char* flag, int x) {
        return std::string(R"({"name": ")") + name + R"(", "tag": "Player", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [{"type": "SphereCollider"}, {"type": "HealthManager", ")" + flag +
               R"(": true, "playerHealth": 100, "MaxHealth": 100, "playerHealthSlider": "@Hud/)" + name + R"(Bar"}]},)";
    };
    // All four bodies are left active, unlike the levels, the checkpoints, the fader and the
    // panels. The helpers look bodies up by path and could not reach a switched-off one.
    return R"({"scene": "GamePlay", "objects": [
  {"name": "Hud", "children": [{"name": "Ins", "components": [{"type": "Text"}]},
    {"name": "Objective", "components": [{"type": "Text"}]}, {"name": "Timer", "active": false},
    {"name": "PlayerBar", "components": [{"type": "Image"}]}, {"name": "ZebraBar", "components": [{"type": "Image"}]},
    {"name": "CarBar", "components": [{"type": "Image"}]}, {"name": "FormulaCarBar", "components": [{"type": "Image"}]}]},
  {"name": "Fader", "active": false},
  {"name": "Map", "active": false},
  {"name": "Dialog", "active": false, "children": [{"name": "Box", "children": [
    {"name": "Title", "components": [{"type": "Text"}]}, {"name": "Body", "components": [{"type": "Text"}]}]}]},
  {"name": "Spawn", "position": [4, 1, -9], "rotation": [0, 30, 0]},
  {"name": "Checkpoints", "active": false, "children": [)" +
           checkpoints + "]}," + levelObjects + form("Player", "robot", 0) + form("Zebra", "Zebra", 10) +
           form("Car", "Car", 20) + form("FormulaCar", "Car", 30) + R"(
  {"name": "Stranger", "tag": "Enemy", "components": [{"type": "SphereCollider"}]},
  {"name": "Panels", "children": [{"name": "LevelFailed", "active": false}, {"name": "LevelComplete", "active": false},
    {"name": "LoadingScreen", "active": false},
    {"name": "GameExit", "active": false, "children": [{"name": "Text", "components": [{"type": "Text", "text": "Coins will be lost"}]}]}]},
  {"name": "GameController", "tag": "GameController", "components": [
    {"type": "GamePlayManager", "Player": "@Player", "Zebra": "@Zebra", "Car": "@Car", "FormulaCar": "@FormulaCar",
     "ins": "@Hud/Ins", "LevelIns": [)" +
           lines + R"(], "freeModeText": "Find the checkpoint",
     "exitText": "@Panels/GameExit/Text", "freeModeExitText": "Paid at the menu",
     "FreeModeSpawner": "@Checkpoints", "FreeModeMap": "@Map", "FreeModeSpawn": "@Spawn", "Fader": "@Fader",
     "RobotText": ["r.png"], "ZebraText1": ["z.png"], "ZebraText2": ["a.png"], "FormulaTexture": ["f.png"],
     "CarClr": [[1, 0, 0]]},
    {"type": "Transformation"},
    {"type": "VLK_GameController", "dialogBox": "@Dialog", "PreviousScene": "MainMenu", "PlayableLevels": 6,
     "Game_Elements": {"LevelFailed": "@Panels/LevelFailed", "LevelComplete": "@Panels/LevelComplete",
       "LoadingScreen": "@Panels/LoadingScreen", "InstructionText": "@Hud/Objective", "Timer": "@Hud/Timer"},
     "Levels": [)" +
           levels + "]}]}]}";
}

// Member order matters: members are destroyed in reverse, so the world in f goes away before the
// temporary folder its scenes were read from.
struct FreeMode {
    TempDir assets;
    GameFixture f;

    // Prepares files and global state but loads nothing. Values such as SpawnNow, formulaPlayer or
    // the random seed must be set between this and Start, because placement and the first draw
    // happen during the load.
    explicit FreeMode(int checkpoints = 15) {
        Write("scenes/GamePlay.json", FreeModeScene(checkpoints));
        Write("scenes/MainMenu.json", R"({"scene": "MainMenu", "objects": [{"name": "MenuRoot"}]})");
        Resources::SetRoot(assets.Path());
        TemplateLibrary::Clear();
        f.w.world.scenes().SetBuildList({{"MainMenu", "scenes/MainMenu.json"}, {"GamePlay", "scenes/GamePlay.json"}});
        GameManager::Instance().FreeMode = true;
        GameManager::Instance().Initialized = true;
        // A fresh save gives each test a balance of 0 coins, which the payout checks count from.
        SaveData::Instance = std::make_shared<SaveData>();
    }
    // Puts back the global state a test may leave changed. Some tests stop time and a failed
    // ASSERT returns early, so the time scale is restored here and not at the end of each test.
    ~FreeMode() {
        AudioSource::SetPausedAll(false);
        Time::SetTimeScale(1);
        Resources::SetRoot({});
        TemplateLibrary::Clear();
    }
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((assets / path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a scene load reads it.
        std::ofstream(assets / path) << text;
    }
    // Loads the scene and runs one frame, and is false when the load fails or no manager is found.
    // It can be called again on the same fixture to get a newly loaded scene with a new draw.
    bool Start() {
        if (!f.w.world.scenes().LoadNow("GamePlay")) return false;
        f.w.Step();
        return Manager() != nullptr;
    }
    // Converts seconds to whole frames at 60 a second, rounding to the nearest: 0.95 s is 57
    // frames and 1.05 s is 63. The number of frames does not depend on the time scale, so a paused
    // game still gets its real time.
    void Seconds(float s) { f.w.Step(static_cast<int>(s * 60.0f + 0.5f)); }

    // Searched for on every call, as are the two below, because a reload replaces these objects
    // and a pointer kept from before it would be stale.
    GamePlayManager* Manager() const { return f.w.world.FindObjectOfType<GamePlayManager>(); }
    VLK_GameController* Controller() const { return f.w.world.FindObjectOfType<VLK_GameController>(); }
    Transformation* Forms() const { return f.w.world.FindObjectOfType<Transformation>(); }
    SceneObject* Find(std::string_view path) const { return f.w.world.Find(path); }
    // Works because the world's path lookup passes over switched-off objects: the fader is in the
    // scene from the start, yet counts as not active until something turns it on. An object under
    // a switched-off parent is not found either.
    bool Active(std::string_view path) const { return Find(path) != nullptr; }
    std::string TextOf(std::string_view path) const {
        SceneObject* o = Find(path);
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        // The marker text keeps a missing or switched-off label apart from one that is there but
        // blank, as the dialog title is expected to be.
        return t ? t->text : "<missing>";
    }
    // There is no null check, so the body has to be active and carry a HealthManager.
    HealthManager* Health(std::string_view body) const { return Find(body)->GetComponent<HealthManager>(); }
    float Bar(std::string_view body) const {
        return Find(std::string("Hud/") + std::string(body) + "Bar")->GetComponent<Image>()->fillAmount();
    }
    // The checkpoint children that are switched on, by index.
    std::vector<int> OpenCheckpoints() const {
        // Walks the parent's children and reads each one's own switch. The answer therefore does
        // not depend on whether the parent is on, and closed checkpoints can be told from open
        // ones.
        std::vector<int> open;
        Transform& parent = Manager()->FreeModeSpawner->transform();
        for (int i = 0; i < parent.childCount(); ++i)
            if (parent.GetChild(i)->gameObject().activeSelf()) open.push_back(i);
        return open;
    }
    SceneObject* Checkpoint(int index) const {
        return &Manager()->FreeModeSpawner->transform().GetChild(index)->gameObject();
    }
    // Levels are numbered from 1 but stored from 0, so level 14 is element 13. Going through the
    // controller's reference also reaches levels that are switched off, which a lookup by path
    // would not.
    SceneObject* LevelRoot(int level) const { return Controller()->Levels[static_cast<std::size_t>(level - 1)].LevelObject.Get(); }
    // Calls the trigger handler directly with the body's collider, without moving anything or
    // running physics. The contact takes effect before this returns, and even a closed checkpoint
    // can be entered.
    void Enter(SceneObject* checkpoint, std::string_view body) {
        checkpoint->GetComponent<SpawnerFreeMode>()->OnTriggerEnter(*Find(body)->GetComponent<Collider>());
    }
    void EnterOpenCheckpoint(std::string_view body = "Player") { Enter(Checkpoint(Manager()->RandChkPoint), body); }
    // Enters the open checkpoint, waits out the hand-over and finishes the drawn level's one objective.
    void WinDrawnLevel() {
        EnterOpenCheckpoint();
        // 63 frames, just past the one-second wait. Finishing the objective earlier would come
        // before the drawn level is in.
        Seconds(1.05f);
        GameManager::Instance().TaskComplete();
    }
};

} // namespace

// Checks both ways into the scene. A first entry takes the Spawn object's pose and full health,
// while a load with SpawnNow set takes the pose and health held in GameManager.
TEST(FreeMode, PlacementOnFirstEntryAndAfterAReload) {
    struct Case {
        const char* name;
        bool spawnNow;
        bool formula;
        float carried; // health carried into all three forms (after a reload)
        Vec3 expectedPosition;
        float expectedHealth;
        float expectedBar; // the robot's; bars are not redrawn on first entry
    };
    const Case cases[] = {
        {"first entry", false, false, 0, {4, 1, -9}, 1000, 1.0f},
        {"first entry, formula car", false, true, 0, {4, 1, -9}, 1000, 1.0f},
        {"reload with 430", true, false, 430, {-3, 2, 15}, 430, 0.43f},
        {"reload with 430, formula car", true, true, 430, {-3, 2, 15}, 430, 0.43f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeMode m;
        GameManager& gm = GameManager::Instance();
        gm.formulaPlayer = c.formula;
        gm.SpawnNow = c.spawnNow;
        // The carried pose is filled in for the first-entry cases too, so those also show that it
        // is ignored while SpawnNow is false.
        gm.currenPos = {-3, 2, 15};
        const Quat turned = QuatFromEuler({0, 90, 0});
        // The rotation is carried as a plain vector in x, y, z, w order.
        gm.currentRot = Vec4(turned.x, turned.y, turned.z, turned.w);
        gm.playerHealth = gm.zebraHealth = gm.carHealth = c.carried;
        ASSERT_TRUE(m.Start());

        const Transform& robot = m.Find("Player")->transform();
        EXPECT_NEAR(glm::length(robot.position() - c.expectedPosition), 0.0f, 1e-4f);
        // 90 degrees is the carried turn and 30 is the yaw of the Spawn object.
        EXPECT_NEAR(robot.eulerAngles().y, c.spawnNow ? 90.0f : 30.0f, 1e-3f);
        const char* car = c.formula ? "FormulaCar" : "Car";
        for (const char* body : {"Player", "Zebra", car}) {
            SCOPED_TRACE(body);
            EXPECT_FLOAT_EQ(m.Health(body)->MaxHealth, 1000);
            EXPECT_FLOAT_EQ(m.Health(body)->playerHealth, c.expectedHealth);
        }
        // The car the player does not drive keeps the scene's values.
        EXPECT_FLOAT_EQ(m.Health(c.formula ? "Car" : "FormulaCar")->MaxHealth, 100);
        // After a reload the robot's bar is 430 / 1000 = 0.43. The zebra has the same 430 but its
        // bar stays at 1, since only the robot's is redrawn at placement.
        EXPECT_FLOAT_EQ(m.Bar("Player"), c.expectedBar);
        EXPECT_FLOAT_EQ(m.Bar("Zebra"), 1.0f);
        EXPECT_TRUE(gm.SpawnNow == c.spawnNow); // the return to the menu clears it, not the placement
        EXPECT_EQ(m.TextOf("Hud/Ins"), "Find the checkpoint");
        EXPECT_TRUE(m.Active("Checkpoints"));
        EXPECT_TRUE(m.Active("Map"));
        // Exactly the drawn checkpoint is open, and never the placeholder.
        const int drawn = m.Manager()->RandChkPoint;
        EXPECT_GE(drawn, 1);
        EXPECT_LE(drawn, 14);
        EXPECT_EQ(m.OpenCheckpoints(), std::vector<int>{drawn});
        // No level runs before a checkpoint is entered.
        EXPECT_EQ(m.Controller()->currentLevel, 0);
        EXPECT_FALSE(m.Active("Level1"));
    }
}

// Loads the scene once for each of 100 fixed seeds and collects what was drawn. Comparing with the
// full set 1 to 14 proves two things at once: every number turns up, and neither 0 nor 15 ever
// does.
TEST(FreeMode, TheDrawsCoverOneToFourteenAndNeverThePlaceholder) {
    FreeMode m;
    std::set<int> checkpoints, levels;
    for (unsigned seed = 0; seed < 100; ++seed) {
        // Seeding has to come before Start, which already draws the checkpoint. The level is drawn
        // separately by RandSelect, called here without any contact.
        m.f.w.world.random().Seed(seed);
        ASSERT_TRUE(m.Start());
        checkpoints.insert(m.Manager()->RandChkPoint);
        ASSERT_EQ(m.OpenCheckpoints().size(), 1u);
        m.Manager()->RandSelect();
        levels.insert(m.Manager()->RandLevel);
    }
    std::set<int> all;
    for (int i = 1; i <= 14; ++i) all.insert(i);
    EXPECT_EQ(checkpoints, all);
    EXPECT_EQ(levels, all);
}

TEST(FreeMode, EnteringTheCheckpointHandsOverToTheDrawnLevelAfterOneSecond) {
    FreeMode m;
    ASSERT_TRUE(m.Start());
    SceneObject* open = m.Checkpoint(m.Manager()->RandChkPoint);
    auto* marker = open->GetComponent<MinimapMarker>();
    m.Enter(open, "Stranger"); // not a player body: nothing
    EXPECT_FALSE(m.Active("Fader"));
    EXPECT_TRUE(marker->enabled());

    m.Enter(open, "Player");
    // The level is drawn at the contact itself, so its number can be read now, although the level
    // comes in a second later.
    const int drawn = m.Manager()->RandLevel;
    const std::string level = "Level" + std::to_string(drawn);
    EXPECT_TRUE(open->GetComponent<SpawnerFreeMode>()->trigd);
    EXPECT_FALSE(marker->enabled()); // the mark goes at once, not after a fade
    EXPECT_FALSE(marker->fading());
    struct Step {
        float wait; // seconds waited before this check
        bool levelOn;
    };
    // The waits add up: the checks fall at 0, 0.95 and 1.05 seconds after the contact, on both
    // sides of the one-second mark.
    for (const Step& step : {Step{0.0f, false}, Step{0.95f, false}, Step{0.1f, true}}) {
        SCOPED_TRACE(step.wait);
        m.Seconds(step.wait);
        EXPECT_EQ(m.Active("Fader"), !step.levelOn);
        EXPECT_EQ(m.Active(level), step.levelOn);
        EXPECT_EQ(m.Active("Dialog"), step.levelOn);
        EXPECT_EQ(m.Active("Checkpoints"), !step.levelOn);
        // Compares two truth values: CurrentLevel must equal the drawn level once it is on, and
        // must differ from it before that.
        EXPECT_EQ(GameManager::Instance().CurrentLevel == drawn, step.levelOn);
    }
    EXPECT_EQ(m.TextOf("Dialog/Box/Body"), "line " + std::to_string(drawn));
    EXPECT_EQ(m.TextOf("Dialog/Box/Title"), "");
    EXPECT_EQ(m.TextOf("Hud/Ins"), "line " + std::to_string(drawn));
    EXPECT_EQ(m.Controller()->currentLevel, drawn);
    EXPECT_EQ(GameManager::Instance().Objectives, 1);
    // The other levels stay in the scene, switched off.
    for (int n = 1; n <= 14; ++n)
        if (n != drawn) {
            SceneObject* root = m.LevelRoot(n);
            ASSERT_NE(root, nullptr) << n;
            EXPECT_FALSE(root->IsDestroyed()) << n;
            EXPECT_FALSE(root->activeSelf()) << n;
        }

    // A second player body in the fired checkpoint changes nothing.
    m.Manager()->FreeModeSpawner->SetActive(true);
    // The hand-over switched the checkpoints' parent off, hence the line above. The checkpoint's
    // trigd flag is still set, and that is what stops a second draw.
    m.Enter(open, "Zebra");
    EXPECT_EQ(m.Manager()->RandLevel, drawn);
    EXPECT_FALSE(m.Active("Fader"));
}

// The wait before a level stands still while the game is paused: 120 frames at time scale 0 bring
// it no nearer, and it then needs its full second. The reload after a win behaves the other way
// and runs on real time.
TEST(FreeMode, TheHandOverWaitsOnScaledTime) {
    FreeMode m;
    ASSERT_TRUE(m.Start());
    m.EnterOpenCheckpoint();
    Time::SetTimeScale(0); // paused right after the contact
    m.Seconds(2);
    EXPECT_TRUE(m.Active("Fader"));
    EXPECT_EQ(m.Controller()->currentLevel, 0);
    Time::SetTimeScale(1);
    m.Seconds(1.05f);
    EXPECT_FALSE(m.Active("Fader"));
    EXPECT_NE(m.Controller()->currentLevel, 0);
}

TEST(FreeMode, ASecondContactDuringTheWaitStartsASecondHandOver) {
    FreeMode m;
    // A fixed seed makes the draws below the same on every run.
    m.f.w.world.random().Seed(7);
    ASSERT_TRUE(m.Start());
    m.EnterOpenCheckpoint();
    const int first = m.Manager()->RandLevel;
    m.Seconds(0.5f);
    // Another checkpoint entered during the wait draws again until the draw differs.
    int second = first;
    // A new draw may repeat the first level, so checkpoints are entered one after another until it
    // differs. Clearing trigd lets each fire, including the one already used. Every pass starts
    // one more wait, all of them at 0.5 s.
    for (int i = 1; i <= 14 && second == first; ++i) {
        m.Checkpoint(i)->GetComponent<SpawnerFreeMode>()->trigd = false;
        m.Enter(m.Checkpoint(i), "Zebra");
        second = m.Manager()->RandLevel;
    }
    ASSERT_NE(second, first);
    // 0.5 + 0.55 = 1.05 s after the first contact. The first wait is over but the later ones are
    // only 0.55 s old, so the level number must be read when a wait ends and not when it starts.
    m.Seconds(0.55f); // the first wait ends: it takes the level drawn last
    EXPECT_EQ(GameManager::Instance().CurrentLevel, second);
    EXPECT_TRUE(m.Active("Level" + std::to_string(second)));
    EXPECT_FALSE(m.Active("Level" + std::to_string(first)));
    EXPECT_FALSE(m.Active("Fader"));
    // Now at 1.55 s, past the 1.5 s at which the later waits end. Bringing the same level in again
    // must leave the fader and the checkpoints off.
    m.Seconds(0.5f); // the later waits end too and bring the same level in again
    EXPECT_EQ(m.Controller()->currentLevel, second);
    EXPECT_FALSE(m.Active("Fader"));
    EXPECT_FALSE(m.Active("Checkpoints"));
}

// Wins a level as each form in turn and follows the result through the reload: first what is
// stored in GameManager, then what the new scene makes of it.
TEST(FreeMode, AWonLevelCarriesTheActiveFormsPoseAndHealthIntoTheReload) {
    struct Case {
        const char* name;
        Transformation::Form form;
        bool formula;
        const char* body; // where the carried pose and health come from
    };
    const Case cases[] = {
        {"robot", Transformation::Form::Robot, false, "Player"},
        {"zebra with 620", Transformation::Form::Zebra, false, "Zebra"},
        {"regular car", Transformation::Form::Car, false, "Car"},
        {"formula car", Transformation::Form::Car, true, "FormulaCar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeMode m;
        GameManager& gm = GameManager::Instance();
        gm.formulaPlayer = c.formula;
        ASSERT_TRUE(m.Start());
        Transformation* forms = m.Forms();
        // Sets the form flags directly, exactly one of them true, instead of pressing the
        // transform buttons and waiting for the change.
        forms->RobotPlayer = c.form == Transformation::Form::Robot;
        forms->ZebraPlayer = c.form == Transformation::Form::Zebra;
        forms->CarPlayer = c.form == Transformation::Form::Car;
        // Every body elsewhere with its own health: only the active one may be carried.
        int k = 0;
        for (const char* body : {"Player", "Zebra", "Car", "FormulaCar"}) {
            m.Health(body)->playerHealth = 500 + 40 * ++k;
            // With k running from 1 to 4, the robot stands at x 11 turned 20 degrees and the
            // formula car at x 44 turned 80. No two poses match, so the pose found after the
            // reload tells which body it came from.
            m.Find(body)->transform().SetPositionAndRotation({k * 11.0f, 0.5f, -k * 3.0f}, QuatFromEuler({0, k * 20.0f, 0}));
        }
        m.Health(c.body)->playerHealth = 620;
        gm.CoinsCount = 2; // picked up on the way and in the level
        // Noted before the win, because the reload replaces the body it is read from.
        const Vec3 winningSpot = m.Find(c.body)->transform().position();
        const float winningYaw = m.Find(c.body)->transform().eulerAngles().y;

        m.WinDrawnLevel();
        EXPECT_TRUE(gm.SpawnNow);
        EXPECT_EQ(gm.levelPlayed, 1);
        // The active form's health goes to all three stored values, so changing form after the
        // reload does not bring back a different health.
        EXPECT_FLOAT_EQ(gm.playerHealth, 620);
        EXPECT_FLOAT_EQ(gm.zebraHealth, 620);
        EXPECT_FLOAT_EQ(gm.carHealth, 620);
        EXPECT_TRUE(m.Active("Fader"));
        EXPECT_FALSE(m.Active("Panels/LevelComplete")); // no panel for a free-mode win
        EXPECT_EQ(SaveData::Instance->Coins, 0);
        // A loss reported during the wait does not fail the won level.
        gm.GameLoose(0);
        EXPECT_FALSE(gm.GameStatus.has_value());

        // The reload comes after 0.8 s of real time, paused or not.
        Time::SetTimeScale(0);
        // 45 frames, short of the 48 that make up 0.8 s. The 6 frames further down bring it to 51,
        // past the reload.
        m.Seconds(0.75f);
        VLK_GameController* before = m.Controller();
        EXPECT_EQ(m.Controller(), before);
        m.Seconds(0.1f);
        m.f.w.Step();
        ASSERT_NE(m.Manager(), nullptr);
        EXPECT_NE(m.Controller(), before);
        // It is the robot that appears on the winning spot, even when the level was won as the
        // zebra or a car.
        const Transform& robot = m.Find("Player")->transform();
        EXPECT_NEAR(glm::length(robot.position() - winningSpot), 0.0f, 1e-4f);
        EXPECT_NEAR(robot.eulerAngles().y, winningYaw, 1e-3f);
        const char* car = c.formula ? "FormulaCar" : "Car";
        for (const char* body : {"Player", "Zebra", car}) {
            SCOPED_TRACE(body);
            EXPECT_FLOAT_EQ(m.Health(body)->playerHealth, 620);
            EXPECT_FLOAT_EQ(m.Health(body)->MaxHealth, 1000);
        }
        EXPECT_FLOAT_EQ(m.Bar("Player"), 0.62f);
        EXPECT_EQ(gm.levelPlayed, 1);
        EXPECT_EQ(gm.CoinsCount, 2) << "the coins of the won level wait for the menu's payout";
        EXPECT_EQ(m.OpenCheckpoints().size(), 1u);
        EXPECT_FALSE(m.Active("Fader"));
    }
}

// Wins twice with a reload in between, then leaves, to show that won levels add up across scene
// loads and are paid once at the menu.
TEST(FreeMode, TheMainMenuPaysTheWonLevelsAndTheCoinsAndEndsTheLoop) {
    FreeMode m;
    ASSERT_TRUE(m.Start());
    m.WinDrawnLevel();
    // 0.9 s outlasts the 0.8 s reload wait. The next win then works on the new scene's manager and
    // its newly opened checkpoint.
    m.Seconds(0.9f);
    m.f.w.Step();
    m.WinDrawnLevel();
    m.Seconds(0.9f);
    m.f.w.Step();
    GameManager& gm = GameManager::Instance();
    ASSERT_EQ(gm.levelPlayed, 2);
    SaveData::Instance->Coins = 50;
    gm.CoinsCount = 3; // picked up in free mode
    m.Controller()->MainMenu();
    // 50 already saved, 2 levels at 800 and 3 coins at 100 make 1950, the figure looked for in the
    // save file below.
    EXPECT_EQ(SaveData::Instance->Coins, 50 + 2 * 800 + 3 * 100);
    EXPECT_FALSE(gm.FreeMode);
    EXPECT_FALSE(gm.SpawnNow);
    EXPECT_EQ(gm.levelPlayed, 0);
    // The file is opened only after this returns, so the test does not read it while a save is
    // still being written.
    VLK_SaveLoad::WaitForSaves();
    std::ifstream saved(VLK_SaveLoad::GetSavePath());
    std::string text((std::istreambuf_iterator<char>(saved)), {});
    auto json = ParseJson(text, nullptr);
    ASSERT_TRUE(json.has_value()) << text;
    EXPECT_EQ((*json)["Coins"], 1950);
    m.f.w.Step(2);
    EXPECT_TRUE(m.Active("MenuRoot"));
}

// Leaves while the reload is still pending. One level is paid, 800 coins, and the further second
// runs past the 0.8 s mark to show that the menu stays and the game scene does not come back over
// it.
TEST(FreeMode, AMainMenuPressDuringTheReloadWaitLeavesOnceAndPays) {
    FreeMode m;
    ASSERT_TRUE(m.Start());
    m.WinDrawnLevel();
    m.Controller()->MainMenu();
    EXPECT_EQ(SaveData::Instance->Coins, 800);
    m.Seconds(1);
    EXPECT_TRUE(m.Active("MenuRoot"));
    EXPECT_FALSE(GameManager::Instance().SpawnNow);
}

TEST(FreeMode, ALossShowsTheFailurePanel) {
    struct Case {
        const char* name;
        bool levelRunning;
    };
    for (const Case& c : {Case{"while roaming", false}, Case{"in a drawn level", true}}) {
        SCOPED_TRACE(c.name);
        FreeMode m;
        ASSERT_TRUE(m.Start());
        if (c.levelRunning) {
            m.EnterOpenCheckpoint();
            m.Seconds(1.05f);
        }
        GameManager::Instance().GameLoose(0);
        m.Seconds(0.1f);
        EXPECT_TRUE(m.Active("Panels/LevelFailed"));
        EXPECT_EQ(GameManager::Instance().levelPlayed, 0);
        EXPECT_FALSE(GameManager::Instance().SpawnNow);
        // The level is decided: finishing the objective now wins nothing.
        GameManager::Instance().TaskComplete();
        // Longer than the 0.8 s a win takes to reload, so a win counted by mistake would have had
        // time to show.
        m.Seconds(1);
        EXPECT_EQ(GameManager::Instance().levelPlayed, 0);
    }
}

TEST(FreeMode, TheObjectiveBarTellsWhatRoamingPaysAndATimedLevelRunsItsClock) {
    struct Case {
        int level;
        bool timed;
    };
    for (const Case& c : {Case{3, false}, Case{14, true}}) {
        SCOPED_TRACE(c.level);
        FreeMode m;
        ASSERT_TRUE(m.Start());
        // Not an empty bar while roaming, nor the instruction line again.
        EXPECT_EQ(m.TextOf("Hud/Objective"), "Each level won here pays 800 coins");
        // Leaving pays here, so the leave dialog must not say the coins are lost.
        EXPECT_EQ(m.Find("Panels")->transform().Find("GameExit/Text")->gameObject().GetComponent<Text>()->text,
                  "Paid at the menu");
        m.EnterOpenCheckpoint();
        // Replaces the drawn level after the contact. This works because the hand-over reads
        // RandLevel when its wait ends, and it lets the test pick an untimed and a timed level
        // without searching for a seed.
        m.Manager()->RandLevel = c.level;
        m.Seconds(0.9f);
        EXPECT_EQ(m.TextOf("Hud/Objective"), "Each level won here pays 800 coins");
        EXPECT_FALSE(m.Active("Hud/Timer")) << "no clock before the level is in";
        // 54 + 9 = 63 frames since the contact, so the hand-over has just happened.
        m.Seconds(0.15f);
        // The first objective is under way: its line on the bar, its marker out.
        EXPECT_EQ(m.TextOf("Hud/Objective"), "Go");
        EXPECT_TRUE(m.Active("Level" + std::to_string(c.level) + "/Goal"));
        EXPECT_EQ(m.Active("Hud/Timer"), c.timed);
        // Once a second, from the hand-over on, and out at 00:00 like a career run.
        m.Seconds(10);
        // The clock starts at 20 and has already counted down once by the time ten full seconds
        // have gone by, which leaves 9 and not 10. An untimed level's clock stays at 0.
        EXPECT_NEAR(m.Controller()->LevelTime, c.timed ? 9 : 0, 0.5f);
        // 21 seconds in all, past the 20 the timed level allows, so that one fails while the
        // untimed level goes on.
        m.Seconds(11);
        EXPECT_EQ(m.Active("Panels/LevelFailed"), c.timed);
        EXPECT_EQ(GameManager::Instance().levelPlayed, 0);
    }
}

TEST(FreeMode, AMapWithTooFewCheckpointsIsReportedAndNothingBreaks) {
    // Child 0 and one checkpoint: most draws name a child that is not there.
    FreeMode m(2);
    m.f.w.world.random().Seed(3);
    ASSERT_TRUE(m.Start());
    // Guards the seed: a draw of 1 would name the one checkpoint that exists, and the test would
    // then show nothing. Any draw from 2 to 14 names a missing child.
    ASSERT_NE(m.Manager()->RandChkPoint, 1);
    EXPECT_TRUE(m.f.w.log.Contains(LogLevel::Error,
                                   "GamePlayManager.FreeModeSpawner has no checkpoint " + std::to_string(m.Manager()->RandChkPoint)));
    EXPECT_TRUE(m.OpenCheckpoints().empty());
    EXPECT_EQ(m.TextOf("Hud/Ins"), "Find the checkpoint");
}
