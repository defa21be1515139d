// The game's levels loaded in the background (parsed on a worker, built over frames, the static
// batches merged ahead) play exactly as loaded in one go: the same objects, in the same places,
// drawn from the same batches, after two seconds of the level running.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/StaticBatch.h"

using namespace engine;

namespace {

struct Seen {
    std::vector<std::string> objects; // path and whether it is on, in hierarchy order
    std::vector<Vec3> positions;
    std::vector<std::size_t> batchVertices;
    int batchesAhead = 0;
};

// The level from the menu, loaded either way; `frames` is the background load's frame count (a
// load in one go waits as many first, so both levels start at the same point of the fixed step).
Seen Play(int level, bool background, int& frames) {
    GameFixture f;
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().Initialized = true;
    SaveData::Instance = std::make_shared<SaveData>();
    EXPECT_TRUE(f.StartAt("MainMenu"));
    f.w.Step(3);
    if (background) {
        auto op = f.w.world.scenes().LoadSceneAsync("GamePlay");
        for (frames = 0; frames < 200 && !op->isDone; ++frames) f.w.Step();
        EXPECT_TRUE(op->isDone && !op->failed);
    } else {
        f.w.Step(frames - 1);
        f.w.world.scenes().LoadScene("GamePlay");
        f.w.Step();
    }
    EXPECT_EQ(f.w.world.activeScene().name(), "GamePlay");
    f.w.Step(120);
    Seen seen;
    const std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, const std::string& at) {
        const std::string path = at + "/" + o.name();
        seen.objects.push_back(path + (o.activeInHierarchy() ? " on" : " off"));
        seen.positions.push_back(o.transform().position());
        if (const auto* b = o.GetComponent<StaticBatch>(); b && o.activeInHierarchy()) seen.batchesAhead += b->tookPrepared();
        if (o.name().rfind("Batch", 0) == 0)
            if (const auto* filter = o.GetComponent<MeshFilter>()) seen.batchVertices.push_back(filter->mesh.mesh->positions.size());
        for (Transform* c : o.transform().children()) walk(c->gameObject(), path);
    };
    for (SceneObject* r : f.w.world.activeScene().rootObjects()) walk(*r, "");
    return seen;
}

} // namespace

class GamePlayBackgroundLoad : public ::testing::TestWithParam<int> {};

TEST_P(GamePlayBackgroundLoad, PlaysAsTheSameLevelLoadedInOneGo) {
    int frames = 0;
    const Seen background = Play(GetParam(), true, frames);
    const Seen atOnce = Play(GetParam(), false, frames);
    EXPECT_GT(frames, 2) << "built over several frames";
    EXPECT_EQ(background.batchesAhead, 1) << "the level's batch merged ahead";
    EXPECT_FALSE(background.batchVertices.empty());
    EXPECT_EQ(background.batchVertices, atOnce.batchVertices);
    ASSERT_EQ(background.objects, atOnce.objects);
    for (std::size_t i = 0; i < background.positions.size(); ++i)
        EXPECT_EQ(background.positions[i], atOnce.positions[i]) << background.objects[i];
}

INSTANTIATE_TEST_SUITE_P(Levels, GamePlayBackgroundLoad, ::testing::Values(1, 4));
