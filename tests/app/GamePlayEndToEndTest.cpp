// The gameplay scene as shipped: every career level starts whole, a lost level leaves progress
// alone, and the demo player wins level 1 from a fresh data directory in a whole process.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "GameFixture.h"
#include "RunTriform.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "core/VLK_SaveLoad.h"
#include "level/EnemyHealthManager.h"
#include "level/VLK_GameController.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Json.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/GamePlayManager.h"
#include "player/SpawnerFreeMode.h"

using namespace engine;

namespace {

// Runs the game's real scene in-process for one career level. Building it loads the scene and
// plays exactly one frame, so tests start from a level already under way. The raw pointers belong
// to the world inside `f` and are good only while that scene stays loaded; after a change of scene
// they must be looked up again.
struct Level {
    GameFixture f;
    VLK_GameController* controller = nullptr;
    SceneObject* player = nullptr;

    // Loads "GamePlay" for career level `n`; `tune` may change the level records before the
    // level starts (the first frame).
    // `prepare` runs in the test's data dir before the scene loads.
    explicit Level(int n, std::function<void(VLK_GameController&)> tune = {}, std::function<void()> prepare = {}) {
        // The fixture member is already built here, so whatever `prepare` writes to the global
        // game state stands when the scene loads. The level number is set after it and so cannot
        // be overridden by it.
        if (prepare) prepare();
        GameManager::Instance().CurrentLevel = n;
        // ASSERT macros cannot be used in a constructor, so a failed load is only recorded and
        // construction goes on; that is why `controller` is tested for null before `tune` gets it.
        EXPECT_TRUE(f.StartAt("GamePlay"));
        controller = f.w.world.FindObjectOfType<VLK_GameController>();
        player = f.w.world.Find("Player");
        if (controller && tune) tune(*controller);
        f.w.Step();
    }
    SceneObject* Find(const char* path) { return f.w.world.Find(path); }
    // False both for a hidden object and for a path that finds nothing. A test that expects false
    // therefore depends on the path being spelled right.
    bool Shown(const char* path) {
        SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // Sixty steps make a second. The added half rounds to the nearest step instead of cutting off:
    // 1.5 s gives 90.5, cut to 90 steps, and a product that lands just under a whole number loses
    // none.
    void Seconds(float s) { f.w.Step(static_cast<int>(s * 60 + 0.5f)); }
    std::vector<EnemyHealthManager*> LiveEnemies() {
        std::vector<EnemyHealthManager*> out;
        for (auto* e : f.w.world.FindObjectsOfType<EnemyHealthManager>())
            if (!e->dead) out.push_back(e);
        return out;
    }
    // Sets the transform and hands the body the same target, so that the physics step is not left
    // working from the old place. Objects without a body are moved by the transform alone.
    void Teleport(Vec3 to) {
        player->transform().SetPosition(to);
        if (auto* body = player->GetComponent<Rigidbody>()) body->MovePosition(to);
    }
};

// An object by path from a scene root, active or not.
SceneObject* Below(World& world, std::string_view path) {
    // Takes one name off the path per turn. For "Level1/Road1/Asphalt" the root is Level1, then
    // Road1 is looked up among its children, then Asphalt. A name that is not found makes `at`
    // null, which ends the loop and is returned. Among siblings of the same name the last one
    // wins, since the inner loop does not stop at a match.
    const auto slash = path.find('/');
    SceneObject* at = world.Find(path.substr(0, slash)); // the roots named here are active
    for (std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1); at && !rest.empty();) {
        const auto cut = rest.find('/');
        const std::string_view name = rest.substr(0, cut);
        SceneObject* next = nullptr;
        for (Transform* child : at->transform().children())
            if (child->gameObject().name() == name) next = &child->gameObject();
        at = next;
        rest = cut == std::string_view::npos ? "" : rest.substr(cut + 1);
    }
    return at;
}

// A button can hold several actions, so one match among them is enough; unbound entries are
// skipped before their name is asked for.
bool CallsAction(const Button& b, std::string_view call) {
    for (const BoundAction& a : b.onClick)
        if (a.IsBound() && a.CallName() == call) return true;
    return false;
}

} // namespace

class CareerLevel : public ::testing::TestWithParam<int> {};

TEST_P(CareerLevel, StartsWithItsOwnEnemiesObjectivesAndSpawnPoint) {
    {
        const int n = GetParam();
        Level level(n);
        ASSERT_NE(level.controller, nullptr);
        EXPECT_EQ(level.controller->PlayableLevels, 6);
        // Six career levels; the other eight are drawn in free mode only.
        ASSERT_EQ(level.controller->Levels.size(), 14u);
        // Read before the next step, so this covers the load and the first frame. It is stricter
        // than the free mode test below, which lets warnings pass: here even one warning fails the
        // level.
        for (const LogLine& line : level.f.w.log.Lines())
            EXPECT_LT(static_cast<int>(line.level), static_cast<int>(LogLevel::Warning)) << line.text;

        // Only this level's subtree is left, and each of its enemies is one objective.
        level.f.w.Step();
        for (int other = 1; other <= 14; ++other)
            EXPECT_EQ(level.Find(("Level" + std::to_string(other)).c_str()) != nullptr, other == n) << "Level" << other;
        const auto enemies = level.LiveEnemies();
        ASSERT_FALSE(enemies.empty());
        // The win is counted in objectives, so an enemy left out of the count, or counted twice,
        // would end the level too early or never.
        EXPECT_EQ(GameManager::Instance().Objectives, static_cast<int>(enemies.size()));
        for (EnemyHealthManager* e : enemies) {
            const SceneObject& o = e->gameObject();
            EXPECT_TRUE(e->EnemyCar ? o.tag() == "EnemyCar" : o.tag() == "Enemy") << o.Path();
            EXPECT_EQ(o.layer(), 10) << o.Path();
            EXPECT_TRUE(e->EnemyCar || o.GetComponent<Animator>()) << o.Path();
            EXPECT_TRUE(e->HB) << o.Path();
        }
        // The first objective's marker is up, with its instruction; the timer only on timed levels.
        const Level_Data& data = level.controller->Levels[static_cast<std::size_t>(n - 1)];
        ASSERT_FALSE(data.Objectives.empty());
        EXPECT_TRUE(data.Objectives[0].FinishPoint->activeInHierarchy());
        EXPECT_EQ(level.controller->Game_Elements.InstructionText->text, data.Objectives[0].Instruction);
        EXPECT_EQ(level.Shown("Canvas/HUD/Timer"), data.isTimeBased);

        // The robot stands on this level's spawn point, the level line shows, the rest are hidden.
        const auto* spawner = level.f.w.world.FindObjectOfType<GamePlayManager>();
        const Vec3 spawn = spawner->SpawnPoints[static_cast<std::size_t>(n - 1)]->transform().position();
        // Two frames have run by now, so the robot may have settled a little; half a unit of slack
        // allows for that and still tells the spawn points apart from a robot left elsewhere.
        EXPECT_LT(glm::length(level.player->transform().position() - spawn), 0.5f);
        EXPECT_EQ(spawner->ins->text, spawner->LevelIns[static_cast<std::size_t>(n - 1)]);
        for (const char* hidden : {"Zebra", "Car", "FormulaCar", "RobotToCar", "RobotToZebra", "CarToZebra", "FormulaToRobot",
                                   "FormulaToZebra", "Canvas/LevelComplete", "Canvas/LevelFailed", "Canvas/PauseMenu",
                                   "FreeModeMap", "FreeModeSpawner", "Canvas/Fader", "Canvas/MissionDialog"})
            EXPECT_FALSE(level.Shown(hidden)) << hidden;
    }
}

// Reasons to change form: a road the car covers in seconds (long, dry, open to its far coins) and
// loose crates the robot's landing blast throws about.
TEST_P(CareerLevel, OffersARoadForTheCarAndCratesForTheLandingBlast) {
    const int n = GetParam();
    Level level(n);
    const std::string root = "Level" + std::to_string(n) + "/";
    SceneObject* road = level.Find((root + "Road1").c_str());
    ASSERT_NE(road, nullptr);
    SceneObject* asphalt = Below(level.f.w.world, root + "Road1/Asphalt");
    ASSERT_NE(asphalt, nullptr);
    // The length is read off the asphalt's z scale, which holds as long as the piece is one unit
    // long at scale 1 and its parents are not scaled.
    const float length = asphalt->transform().localScale().z;
    EXPECT_GE(length, 20.0f);
    const Vec3 along = road->transform().forward();
    std::vector<BoxCollider*> water;
    for (SceneObject* w : level.f.w.world.FindGameObjectsWithTag("Water"))
        for (BoxCollider* box : w->GetComponents<BoxCollider>()) water.push_back(box);
    // Samples the centre line at every unit from one end to the other: a road of 20 gives the 21
    // points from -10 to 10. The water boxes are gathered once beforehand, as each point is tested
    // against all of them.
    for (float d = -length / 2; d <= length / 2; d += 1) {
        const Vec3 p = road->transform().position() + along * d;
        for (BoxCollider* box : water) {
            // The point is taken into the box's own space, so a turned water area is measured
            // along its own sides. Both axes must be inside for a hit, with 3 units added on each
            // side: a box 10 wide is too close while |x| is under 8. Height is left out, so water
            // lying below the road counts as well.
            const Vec3 local = box->transform().InverseTransformPoint(p) - box->center;
            EXPECT_FALSE(std::fabs(local.x) < box->size.x / 2 + 3 && std::fabs(local.z) < box->size.z / 2 + 3)
                << "road point " << d << " by " << box->gameObject().Path();
        }
    }

    SceneObject* crate = level.Find((root + "LooseCrate1").c_str());
    SceneObject* onTop = level.Find((root + "LooseCrate2").c_str());
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(onTop, nullptr);
    EXPECT_EQ(crate->layer(), 8);
    ASSERT_NE(crate->GetComponent<Rigidbody>(), nullptr);
    // The stack may shift as it comes to rest. Measuring only after a second keeps that movement
    // out of the distance the blast is credited with.
    level.Seconds(1); // settled
    const Vec3 before = onTop->transform().position();
    // The robot drops beside the stack: its landing blast throws the crates.
    level.Teleport(crate->transform().position() + Vec3(0, 1.5f, -1.4f));
    level.Seconds(1.5f);
    EXPECT_GT(glm::length(onTop->transform().position() - before), 0.5f);
}

// The end of the range is left out, so this runs levels 1 to 6, the same number as PlayableLevels;
// the two have to change together.
INSTANTIATE_TEST_SUITE_P(GamePlayScene, CareerLevel, ::testing::Range(1, 7));

TEST(GamePlayScene, HudAndPanelButtonsAreWiredToTheirActions) {
    Level level(1);
    // Special is listed twice because one click has to run both actions, the attack and its
    // countdown; losing either one would fail its own row.
    const std::pair<const char*, const char*> wiring[] = {
        {"Canvas/HUD/Pause", "VLK_GameController.PauseGame"},
        {"Canvas/HUD/RobotControls/Special", "PlayerController.SpecialAttack"},
        {"Canvas/HUD/RobotControls/Special", "CountDown.StartTimer"},
        {"Canvas/LevelComplete/Card/Next", "VLK_GameController.NextLevel"},
        {"Canvas/LevelComplete/Card/MainMenu", "VLK_GameController.MainMenu"},
        {"Canvas/FinalComplete/Card/MainMenu", "VLK_GameController.MainMenu"},
        {"Canvas/LevelFailed/Card/Retry", "VLK_GameController.RetryLevel"},
        {"Canvas/PauseMenu/Card/Resume", "VLK_GameController.ResumeGame"},
        {"Canvas/GameExit/Card/Leave", "VLK_GameController.MainMenu"},
    };
    for (const auto& [path, call] : wiring) {
        // Most of these panels are hidden while the level runs, so each path is walked child by
        // child from the active Canvas root.
        SceneObject* o = Below(level.f.w.world, path);
        ASSERT_NE(o, nullptr) << path;
        const auto* b = o->GetComponent<Button>();
        ASSERT_NE(b, nullptr) << path;
        EXPECT_TRUE(CallsAction(*b, call)) << path << " -> " << call;
    }

    // Escape pauses (time stops, the menu opens) and Escape again resumes.
    level.f.input.SetKey("Escape", true);
    // Every press is held for one frame and released for another, so that the second Escape
    // arrives as a new press and not as the first one still held. The steps go on reading input
    // although the pause has set the time scale to 0.
    level.f.w.Step();
    level.f.input.SetKey("Escape", false);
    level.f.w.Step();
    EXPECT_TRUE(level.Shown("Canvas/PauseMenu"));
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    level.f.input.SetKey("Escape", true);
    level.f.w.Step();
    level.f.input.SetKey("Escape", false);
    level.f.w.Step();
    EXPECT_FALSE(level.Shown("Canvas/PauseMenu"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

// The level is heard: its music, a coin, a swing, an enemy taking the blow, the win.
TEST(GamePlayScene, MusicPickupsBlowsAndTheOutcomeMakeTheirSounds) {
    Level level(1);
    auto* music = level.Find("GameMusic")->GetComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());
    auto* robotSound = level.player->GetComponent<AudioSource>();

    // The robot's source also plays other sounds, so each check compares with a count taken just
    // before the action and does not expect a fixed total.
    int before = robotSound->playCount();
    SceneObject* coin = level.Find("Level1/Coins/Coin1");
    ASSERT_NE(coin, nullptr);
    level.Teleport(coin->transform().position() - Vec3(0, 1, 0));
    level.Seconds(0.3f);
    EXPECT_GT(robotSound->playCount(), before) << "the coin pickup";

    // Up to the first enemy, fists flying.
    std::vector<EnemyHealthManager*> enemies = level.LiveEnemies();
    ASSERT_FALSE(enemies.empty());
    EnemyHealthManager* enemy = enemies.front();
    auto* enemySound = enemy->gameObject().GetComponent<AudioSource>();
    ASSERT_NE(enemySound, nullptr);
    enemy->gameObject().GetComponent<EnemyMelee>()->SetEnabled(false); // its own swings make sounds too
    const Vec3 at = enemy->transform().position();
    level.Teleport(at - Vec3(0, 0, 1.0f));
    before = robotSound->playCount();
    level.f.input.SetButton("FireBullets", true);
    // Gives the blow up to 240 frames, 4 seconds, and stops at the enemy's first sound. The robot
    // is turned to the enemy again on each frame, as either may have moved and a swing facing
    // elsewhere would miss.
    for (int frame = 0; frame < 240 && enemySound->playCount() == 0; ++frame) {
        level.player->transform().LookAt(enemy->transform().position());
        level.f.w.Step();
    }
    level.f.input.SetButton("FireBullets", false);
    EXPECT_GT(robotSound->playCount(), before) << "the swing";
    EXPECT_GT(enemySound->playCount(), 0) << "the enemy taking the blow";

    // The win: the music goes off and the outcome sound plays once.
    for (int k = GameManager::Instance().Objectives; k > 0; --k) GameManager::Instance().TaskComplete();
    level.f.w.Step();
    EXPECT_FALSE(music->isPlaying());
    SceneObject* fx = level.Find("SFXController/FX_AudioSource");
    ASSERT_NE(fx, nullptr);
    // Exactly one, not at least one: an outcome sound started again on each frame after the win
    // would show up here.
    EXPECT_EQ(fx->GetComponent<AudioSource>()->playCount(), 1);
}

// Each level plays its theme's loop (the last career level the boss's), and the robot's feet are
// heard as it runs.
TEST(GamePlayScene, EachLevelPlaysItsOwnMusicAndTheRobotsFeetAreHeard) {
    for (auto [n, clip] : {std::pair{1, "gen:theme_yard"}, {2, "gen:theme_ice"}, {6, "gen:boss_loop"}}) {
        SCOPED_TRACE(n);
        Level level(n);
        auto* music = level.Find("GameMusic")->GetComponent<AudioSource>();
        EXPECT_EQ(music->clip, clip);
        EXPECT_TRUE(music->isPlaying());
        EXPECT_TRUE(level.f.Sounding(clip));
        EXPECT_EQ(AudioClips::Get(clip)->bus, AudioBus::Music);
        // The footsteps and the change of music in mid-scene do not depend on the level, so they
        // are checked on level 1 alone.
        if (n != 1) continue;
        auto* robotSound = level.player->GetComponent<AudioSource>();
        const int before = robotSound->playCount();
        level.f.input.SetAxis("Vertical", 1);
        bool stepped = false;
        // The step sound is short and may be over again by the end of the run, so it is looked for
        // after each of the 90 frames and remembered once heard. The play count below must rise by
        // at least two, so a single footstep is not enough.
        for (int frame = 0; frame < 90; ++frame) {
            level.f.w.Step();
            stepped = stepped || level.f.Sounding("gen:step");
        }
        level.f.input.SetAxis("Vertical", 0);
        EXPECT_TRUE(stepped) << "footsteps while running";
        EXPECT_GT(robotSound->playCount(), before + 1) << "a step each foot";
        // Free mode draws its level mid-scene: the music follows; a level with no entry plays the
        // source's own loop.
        GameManager::Instance().CurrentLevel = 8;
        level.f.w.Step();
        EXPECT_EQ(music->clip, "gen:theme_desert");
        EXPECT_TRUE(level.f.Sounding("gen:theme_desert"));
        GameManager::Instance().CurrentLevel = 99;
        level.f.w.Step();
        EXPECT_EQ(music->clip, "gen:battle_loop");
        EXPECT_TRUE(level.f.Sounding("gen:battle_loop"));
        EXPECT_FALSE(level.f.Sounding("gen:theme_desert"));
        GameManager::Instance().CurrentLevel = 1;
    }
}

TEST(GamePlayScene, TheRobotsBodyPlatesTakeTheChosenCharactersSkin) {
    // The character is chosen before the scene loads, so the level dresses the robot from its
    // start. The number counts from 0 and picks RobotText[3], the fourth texture, hence the size
    // check that follows.
    Level level(1, {}, [] { GameManager::Instance().CurrentPlayer = 3; });
    const auto* spawner = level.f.w.world.FindObjectOfType<GamePlayManager>();
    ASSERT_GT(spawner->RobotText.size(), 3u);
    int plates = 0, others = 0;
    for (MeshRenderer* r : level.player->GetComponentsInChildren<MeshRenderer>()) {
        const Material* m = r->drawMaterial();
        ASSERT_NE(m, nullptr);
        // Material names carry the tag that decides which parts take the skin. Tagged parts must
        // wear it, and the other branch catches the opposite mistake, the skin spread to parts
        // without the tag.
        if (m->name.find("_robot") != std::string::npos) {
            ++plates;
            EXPECT_EQ(m->mainTexture, spawner->RobotText[3]) << r->gameObject().Path();
        } else if (m->mainTexture == spawner->RobotText[3]) {
            ++others;
        }
    }
    EXPECT_GE(plates, 6) << "the body plates carry the skin tag";
    EXPECT_EQ(others, 0) << "accents and joints keep their colours";
}

// What a robot wears, read off its drawn materials: plates (colour, skin), accents, joints.
struct RobotLook {
    Color steel, accent, joint;
    std::string skin;
    int plates = 0, accents = 0, joints = 0;
};
// Sorts the drawn materials by how their name begins and includes hidden children. When several
// parts share a prefix the last one sets the colour, so a look stands for robots whose plates,
// accents and joints are each of one colour. The counts tell a part that was found from one still
// at its default colour.
static RobotLook LookOf(SceneObject& robot) {
    RobotLook look;
    for (MeshRenderer* r : robot.GetComponentsInChildren<MeshRenderer>(true)) {
        const Material* m = r->drawMaterial();
        if (!m) continue;
        if (m->name.rfind("RobotSteel", 0) == 0) look.steel = m->color, look.skin = m->mainTexture, ++look.plates;
        else if (m->name.rfind("RobotAccent", 0) == 0) look.accent = m->color, ++look.accents;
        else if (m->name.rfind("RobotJoint", 0) == 0) look.joint = m->color, ++look.joints;
    }
    return look;
}

TEST(GamePlayScene, EachCharacterLooksInTheLevelAsTheRosterShowedIt) {
    for (int character : {0, 1, 3}) {
        SCOPED_TRACE(character);
        RobotLook shown;
        {
            // The menu's fixture lives only in this block, so it is gone before Level builds its
            // own; the look is copied out into `shown`, which holds values and no pointers into
            // the menu's world.
            GameFixture menu;
            ASSERT_TRUE(menu.StartAt("PlayerSelection"));
            menu.w.Step();
            SceneObject* players = menu.w.world.Find("Showcase/Players");
            ASSERT_NE(players, nullptr);
            ASSERT_GT(players->transform().childCount(), character);
            SceneObject* model = &players->transform().GetChild(character)->gameObject();
            model->SetActive(true); // as browsing to it shows it
            shown = LookOf(*model);
        }
        Level level(1, {}, [character] { GameManager::Instance().CurrentPlayer = character; });
        const RobotLook worn = LookOf(*level.player);
        // Without these counts two robots with no matching materials would both show default
        // colours and compare as equal.
        ASSERT_TRUE(shown.plates && shown.accents && shown.joints) << shown.plates << " " << shown.accents << " " << shown.joints;
        ASSERT_TRUE(worn.plates && worn.accents && worn.joints);
        EXPECT_EQ(worn.skin, shown.skin);
        for (auto [a, b, what] : {std::tuple{worn.steel, shown.steel, "plates"}, {worn.accent, shown.accent, "accents"},
                                  {worn.joint, shown.joint, "joints"}}) {
            EXPECT_FLOAT_EQ(a.r, b.r) << what;
            EXPECT_FLOAT_EQ(a.g, b.g) << what;
            EXPECT_FLOAT_EQ(a.b, b.b) << what;
        }
    }
}

TEST(GamePlayScene, TheHiddenFormsWearTheCharactersSkinAndAreHiddenBeforeTheyAreDrawn) {
    // Hidden from the load on: no form takes part in frame 1 (physics, health, input).
    std::vector<std::string> shownAtLoad;
    std::size_t healthAtLoad = 0;
    // Passed as `tune`, so it runs after the load and before the first frame; checked any later, a
    // form that is hidden only during frame 1 would go unnoticed. A failed ASSERT in here leaves
    // just this lambda, and the test goes on.
    auto atLoad = [&](VLK_GameController& controller) {
        World& world = controller.gameObject().world();
        const auto* manager = world.FindObjectOfType<GamePlayManager>();
        ASSERT_NE(manager, nullptr);
        for (const Ref<SceneObject>* form : {&manager->Zebra, &manager->Car, &manager->FormulaCar, &manager->RobotToCar,
                                             &manager->RobotToZebra, &manager->CarToZebra, &manager->FormulaToRobot,
                                             &manager->FormulaToZebra})
            if (!*form || (*form)->activeInHierarchy()) shownAtLoad.push_back(*form ? (*form)->name() : "<missing>");
        healthAtLoad = world.FindObjectsOfType<HealthManager>().size();
    };
    Level level(1, atLoad, [] { GameManager::Instance().CurrentPlayer = 3; });
    EXPECT_EQ(shownAtLoad, std::vector<std::string>{});
    EXPECT_EQ(healthAtLoad, 1u) << "only the robot's health runs";
    const auto* spawner = level.f.w.world.FindObjectOfType<GamePlayManager>();
    ASSERT_GT(spawner->ZebraText1.size(), 3u);
    ASSERT_GT(spawner->CarClr.size(), 3u);
    // Taken from the manager's own references, because the forms are hidden and a lookup by name
    // is not sure to reach them.
    SceneObject* zebra = spawner->Zebra.Get();
    SceneObject* car = spawner->Car.Get();
    ASSERT_TRUE(zebra && car);
    EXPECT_FALSE(zebra->activeSelf());
    EXPECT_FALSE(car->activeSelf());
    EXPECT_FALSE(spawner->RobotToZebra->activeSelf());
    int hides = 0, paint = 0;
    // The forms are inactive, so hidden children have to be asked for. The zebra shows its
    // character by texture and the car by paint colour, and both lists use the same index 3; the
    // counts afterwards make sure some part was really compared.
    for (MeshRenderer* r : zebra->GetComponentsInChildren<MeshRenderer>(true))
        if (const Material* m = r->drawMaterial(); m && m->name.find("_Zebra") != std::string::npos) {
            ++hides;
            EXPECT_EQ(m->mainTexture, spawner->ZebraText1[3]) << r->gameObject().Path();
        }
    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true))
        if (const Material* m = r->drawMaterial(); m && m->name.find("_car") != std::string::npos) {
            ++paint;
            EXPECT_EQ(m->color, spawner->CarClr[3]) << r->gameObject().Path();
        }
    EXPECT_GT(hides, 0);
    EXPECT_GT(paint, 0);
    // Shown again by a form change, it stays shown.
    zebra->SetActive(true);
    // Two more frames show that the hiding happens once and is not repeated on every frame, which
    // would undo each change of form.
    level.f.w.Step(2);
    EXPECT_TRUE(zebra->activeSelf());
}

// Water in level 2, and level 3's clock cut to three seconds.
struct LossCase {
    const char* name;
    int level;
    bool water;
};

class GamePlayLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(GamePlayLoss, ShowsTheFailedPanelWithItsReasonAndChangesNoProgress) {
    const LossCase c = GetParam();
    std::string before;
    // Runs before the scene loads: a career part way through is put in memory and written to disk,
    // and its text is kept in `before`. The values differ from those of a fresh record, so a reset
    // would show as clearly as a reward.
    const auto partWayThrough = [&] {
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Level = 4;
        SaveData::Instance->Coins = 2300;
        SaveData::Instance->LevelReward[0] = SaveData::Instance->LevelReward[1] = true;
        EXPECT_TRUE(VLK_SaveLoad::SaveProgress());
        GameManager::Instance().Initialized = true;
        before = VLK_SaveLoad::SaveObjectJSON();
    };
    // Changes the level record before the first frame, so the level starts with 3 seconds on its
    // clock. The water case returns at once and keeps its level as shipped.
    const auto shortClock = [&](VLK_GameController& g) {
        if (c.water) return;
        Level_Data& data = g.Levels[static_cast<std::size_t>(c.level - 1)];
        ASSERT_TRUE(data.isTimeBased);
        data.Minutes = 0;
        data.Seconds = 3;
    };
    Level level(c.level, shortClock, partWayThrough);
    if (c.water) {
        SceneObject* water = level.Find("Level2/Water1");
        ASSERT_NE(water, nullptr);
        ASSERT_EQ(water->tag(), "Water");
        level.Teleport(water->transform().position() + Vec3(0, 0.2f, 0));
    }
    // GameStatus is empty until the level is decided. The limit of 300 frames is 5 seconds, which
    // leaves 2 to spare after the 3 second clock runs out.
    for (int frame = 0; frame < 5 * 60 && !GameManager::Instance().GameStatus; ++frame) level.f.w.Step();
    ASSERT_TRUE(GameManager::Instance().GameStatus.has_value());
    EXPECT_EQ(*GameManager::Instance().GameStatus, "Loose");
    EXPECT_FALSE(level.Shown("Canvas/LevelFailed")) << "the panel waits for the loss delay";

    // Waits out the configured delay, with 1.6 seconds more for the panel to come up. It reads the
    // delay from the controller, so retuning it does not break the test.
    level.Seconds(level.controller->GameLooseDelay + 1.6f);
    EXPECT_TRUE(level.Shown("Canvas/LevelFailed"));
    EXPECT_TRUE(level.Shown("Canvas/LevelFailed/Card/Reason"));
    const GameOver& why = level.controller->States.at(c.water ? kLostToWater : kLostToTime);
    EXPECT_EQ(level.controller->Game_Elements.GameOverText->text, why.Reason);
    EXPECT_EQ(level.controller->Game_Elements.GameOverLogo->sprite, why.Icon);
    EXPECT_FALSE(level.Shown("Canvas/LevelComplete"));
    EXPECT_EQ(Time::TimeScale(), 0.0f);

    // Nothing earned or lost, in memory and on disk.
    EXPECT_EQ(VLK_SaveLoad::SaveObjectJSON(), before);
    // The record in memory is replaced by a blank one first, so that the level and coins checked
    // next can only have come from the file.
    SaveData::Instance = std::make_shared<SaveData>();
    VLK_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance->Level, 4);
    EXPECT_EQ(SaveData::Instance->Coins, 2300);
    EXPECT_EQ(VLK_SaveLoad::SaveObjectJSON(), before);

    // Escape on the frozen panel leaves for the menu; it must not reach the pause (and its
    // resume) under the panel.
    level.f.input.SetKey("Escape", true);
    level.f.w.Step();
    level.f.input.SetKey("Escape", false);
    EXPECT_FALSE(level.Shown("Canvas/PauseMenu"));
    level.f.w.Step(3);
    EXPECT_EQ(level.f.w.world.scenes().active().name(), "MainMenu");
}

INSTANTIATE_TEST_SUITE_P(Career, GamePlayLoss,
                         ::testing::Values(LossCase{"Water", 2, true}, LossCase{"TimeUp", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GamePlayEndToEnd, DemoFromAFreshDataDirWinsLevelOneAndQuitsInTheMainMenu) {
    TempDir dir;
    const auto data = dir / "data";
    const auto dump = dir / "dump.json";
    const auto run = apptest::RunTriform({"--headless", "--demo", "--data-dir", data.string(), "--dump", dump.string()},
                                         dir.Path(), 60);
    // A run that was stopped at the time limit is ruled out first, as its exit code would say
    // nothing about the game.
    ASSERT_FALSE(run.killed) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("demo: won 1 of 1"), std::string::npos) << run.out;

    std::string why;
    const auto state = ParseJson(apptest::ReadAll(dump), &why);
    ASSERT_TRUE(state) << why;
    EXPECT_EQ((*state)["scene"], "MainMenu");
    const Json& save = (*state)["SaveData"];
    const int picked = (*state)["GameManager"]["CoinsCount"].get<int>();
    EXPECT_GT(picked, 0) << "level 1 has coins on the way";
    EXPECT_EQ(save["Level"], 2);
    // Each coin picked up pays 100 and the win adds 1000, so 7 coins would leave 1700. The number
    // of coins is read from the dump because it depends on the way the demo player took.
    EXPECT_EQ(save["Coins"].get<int>(), picked * 100 + 1000);
    EXPECT_EQ(save["LevelReward"][0], true);
    EXPECT_EQ(save["LevelReward"][1], false);

    const auto onDisk = ParseJson(apptest::ReadAll(data / "SavedGame.json"), &why);
    ASSERT_TRUE(onDisk) << why;
    // Compares the whole record, so a field that changed in memory after the last save fails here
    // even if no line above names it.
    EXPECT_EQ(*onDisk, save);
}

// Free mode on the shipped scene: each of the 14 levels, handed over from the open checkpoint,
// runs in the scene beside the others and, once won, brings the robot back to the open map.
class FreeModeLevel : public ::testing::TestWithParam<int> {};

TEST_P(FreeModeLevel, IsHandedOverAtTheCheckpointAndItsWinReloadsTheMap) {
    const int n = GetParam();
    GameFixture f;
    GameManager& gm = GameManager::Instance();
    // Both flags are set before the scene starts, so the robot begins on the open map and no level
    // is running until a checkpoint hands one over.
    gm.FreeMode = true;
    gm.Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    auto* manager = f.w.world.FindObjectOfType<GamePlayManager>();
    auto* controller = f.w.world.FindObjectOfType<VLK_GameController>();
    ASSERT_NE(manager, nullptr);
    SceneObject* robot = f.w.world.Find("Player");
    EXPECT_LT(glm::length(robot->transform().position() - manager->FreeModeSpawn->transform().position()), 0.5f);
    EXPECT_EQ(manager->ins->text, manager->freeModeText);
    // The bar under it tells what roaming pays, not the same line again.
    EXPECT_EQ(controller->Game_Elements.InstructionText->text, "Each level won here pays 800 coins");
    EXPECT_FLOAT_EQ(robot->GetComponent<HealthManager>()->MaxHealth, 1000);
    ASSERT_EQ(manager->LevelIns.size(), 14u);
    ASSERT_EQ(controller->Levels.size(), 14u);
    ASSERT_EQ(manager->FreeModeSpawner->transform().childCount(), 15);
    EXPECT_EQ(controller->PlayableLevels, 6);
    EXPECT_TRUE(f.w.world.Find("FreeModeMap"));

    // Walk into the open checkpoint: its trigger fires through the physics step.
    SceneObject& open = manager->FreeModeSpawner->transform().GetChild(manager->RandChkPoint)->gameObject();
    const Vec3 at = open.transform().position() + Vec3(0, 0.1f, 0);
    robot->transform().SetPosition(at);
    if (auto* body = robot->GetComponent<Rigidbody>()) body->MovePosition(at);
    // The contact needs physics steps to be noticed. The level may be replaced only after it,
    // since the contact makes the draw and would overwrite an earlier value, and before the wait
    // ends, when the draw is read. The 62 steps below are a little over a second and outlast that
    // wait.
    f.w.Step(3);
    ASSERT_TRUE(open.GetComponent<SpawnerFreeMode>()->trigd);
    EXPECT_TRUE(f.w.world.Find("Canvas/Fader"));
    manager->RandLevel = n; // the level under test in place of the draw
    f.w.Step(62);
    ASSERT_EQ(controller->currentLevel, n);
    EXPECT_FALSE(f.w.world.Find("Canvas/Fader"));
    EXPECT_FALSE(f.w.world.Find("FreeModeSpawner"));
    EXPECT_EQ(f.w.world.Find("Canvas/MissionDialog/Card/Text")->GetComponent<Text>()->text,
              manager->LevelIns[static_cast<std::size_t>(n - 1)]);
    for (int other = 1; other <= 14; ++other) {
        // Unlike in a career level, the other levels stay in the scene and are only switched off,
        // so each reference must still be filled and just one of them active.
        SceneObject* root = controller->Levels[static_cast<std::size_t>(other - 1)].LevelObject.Get();
        ASSERT_NE(root, nullptr) << other;
        EXPECT_EQ(root->activeSelf(), other == n) << other;
    }
    std::vector<EnemyHealthManager*> enemies;
    for (auto* e : f.w.world.FindObjectsOfType<EnemyHealthManager>())
        if (!e->dead) enemies.push_back(e);
    ASSERT_FALSE(enemies.empty());
    EXPECT_EQ(gm.Objectives, static_cast<int>(enemies.size()));

    // Out of harm's way, the robot watches its level's enemies fall one by one.
    for (EnemyHealthManager* e : enemies) {
        e->ReceiveDamage(10000);
        f.w.Step();
    }
    EXPECT_TRUE(gm.SpawnNow);
    EXPECT_EQ(gm.levelPlayed, 1);
    EXPECT_FALSE(f.w.world.Find("Canvas/LevelComplete"));
    f.w.Step(60);
    // The win has reloaded the scene, so the manager is looked up again. The old `controller` is
    // used only to compare addresses from here on and must not be read through; `robot`, `open`
    // and the enemies are gone with the old scene too.
    manager = f.w.world.FindObjectOfType<GamePlayManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(f.w.world.FindObjectOfType<VLK_GameController>(), controller);
    EXPECT_EQ(f.w.world.FindObjectOfType<VLK_GameController>()->currentLevel, 0);
    EXPECT_EQ(manager->ins->text, manager->freeModeText);
    EXPECT_EQ(f.w.world.FindObjectOfType<VLK_GameController>()->Game_Elements.InstructionText->text,
              "Levels won: 1 (800 coins at the menu)");
    EXPECT_TRUE(f.w.world.Find("FreeModeSpawner"));
    for (const LogLine& line : f.w.log.Lines())
        EXPECT_LT(static_cast<int>(line.level), static_cast<int>(LogLevel::Error)) << line.text;
}

// Levels 1 to 14, the end left out: all that free mode can draw, including the eight that the
// career never reaches.
INSTANTIATE_TEST_SUITE_P(GamePlayScene, FreeModeLevel, ::testing::Range(1, 15));
