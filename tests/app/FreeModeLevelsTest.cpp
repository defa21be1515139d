// Free mode can draw any of the fourteen levels: the demo player walks into the open checkpoint
// and wins whichever it is handed, through the same buttons and stick a person uses.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/DemoBot.h"
#include "level/VLK_GameController.h"
#include "player/GamePlayManager.h"
#include "player/SpawnerFreeMode.h"

using namespace engine;

namespace {

class FreeModeLevels : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(FreeModeLevels, TheDemoPlayerWinsTheDrawnLevel) {
    const int level = GetParam();
    GameFixture f(false);
    GameManager& gm = GameManager::Instance();
    gm.FreeMode = true;
    gm.Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    f.w.world.random().Seed(static_cast<unsigned>(level)); // a checkpoint of its own for each level
    ASSERT_TRUE(f.StartAt("GamePlay"));
    f.w.Step();
    auto* manager = f.w.world.FindObjectOfType<GamePlayManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->Fader.Get(), nullptr);

    // A few steps short of the open checkpoint, on the side of the map's middle.
    SceneObject* robot = f.w.world.Find("Player");
    SceneObject* open = nullptr;
    for (SpawnerFreeMode* c : f.w.world.FindObjectsOfType<SpawnerFreeMode>())
        if (c->gameObject().activeInHierarchy()) open = &c->gameObject();
    ASSERT_NE(open, nullptr);
    const Vec3 at = open->transform().position();
    robot->transform().SetPosition(at - glm::normalize(Vec3(at.x, 0, at.z)) * 4.0f + Vec3(0, 0.1f, 0));

    app::DemoBot bot(f.w.world, f.input, 0, 1);
    bool handedOver = false;
    int frame = 0;
    for (; frame < 60 * 150 && gm.levelPlayed == 0; ++frame) {
        bot.BeforeFrame();
        f.w.Step();
        // The contact drew a level; the wait takes the draw current when it ends, so this level.
        if (!handedOver && manager->Fader->activeInHierarchy()) {
            manager->RandLevel = level;
            handedOver = true;
        }
        ASSERT_FALSE(gm.GameStatus.has_value()) << "level " << level << " lost after " << frame << " frames";
        ASSERT_FALSE(bot.gaveUp()) << bot.whyGaveUp();
    }
    ASSERT_TRUE(handedOver) << "it never reached the checkpoint";
    EXPECT_EQ(gm.CurrentLevel, level);
    const Vec3 end = robot->transform().position();
    EXPECT_EQ(gm.levelPlayed, 1) << "level " << level << " not won in " << frame << " frames; " << gm.Objectives
                                 << " objectives left, the robot at " << end.x << ", " << end.y << ", " << end.z;
    EXPECT_TRUE(gm.SpawnNow);
    // A timed run kept its clock going all the way.
    const auto* controller = f.w.world.FindObjectOfType<VLK_GameController>();
    ASSERT_NE(controller, nullptr);
    const SceneObject* timer = controller->Game_Elements.Timer.Get();
    EXPECT_EQ(timer && timer->activeInHierarchy(), controller->Levels[static_cast<std::size_t>(level - 1)].isTimeBased);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, FreeModeLevels, ::testing::Range(1, 15),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });
