// A scene loaded in the background makes its physics world while it builds, so the frame that
// activates it does not; the level must play the same as one loaded at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "platform/PlatformTypes.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/services/Resources.h"

using namespace engine;

namespace {

bool HasPhysics(const World& world) {
    for (const WorldSystem* s : world.systems())
        if (dynamic_cast<const PhysicsSystem*>(s)) return true;
    return false;
}

class StagedPhysics : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlatformTypes();
        root_ = std::filesystem::temp_directory_path() / ("triform-stagedphysics-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        std::ofstream(root_ / "menu.json") << R"({"scene": "Menu", "objects": [{"name": "Title"}]})";
        std::ofstream(root_ / "level.json") << R"({"scene": "Level", "objects": [
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
          {"name": "Crate", "position": [0, 3, 0], "rotation": [20, 0, 10],
           "components": [{"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "Rigidbody", "mass": 2}]}]})";
        std::ofstream(root_ / "drift.json") << R"({"scene": "Drift", "objects": [
          {"name": "Probe", "components": [{"type": "Rigidbody", "useGravity": false}]}]})";
        Resources::SetRoot(root_);
    }
    void TearDown() override {
        Resources::SetRoot({});
        std::filesystem::remove_all(root_);
    }
    // The crate's height for the level's first 40 frames, loaded either way; `frames` counts the
    // frames from the request to the level (a load at once waits as many, so both start the
    // level at the same point of the fixed-step clock).
    std::vector<float> Play(bool background, int& frames) {
        TestWorld w;
        w.world.scenes().SetBuildList({{"Menu", "menu.json"}, {"Level", "level.json"}, {"Drift", "drift.json"}});
        EXPECT_TRUE(w.world.scenes().LoadNow("Menu"));
        w.Step(2);
        EXPECT_FALSE(HasPhysics(w.world));
        if (background) {
            auto op = w.world.scenes().LoadSceneAsync("Level");
            w.Step(); // parsed and built: one frame of building for two objects
            frames = 1;
            EXPECT_FALSE(op->isDone);
            EXPECT_EQ(w.world.activeScene().name(), "Menu");
            EXPECT_TRUE(HasPhysics(w.world)) << "made while the level builds";
            for (; frames < 6 && !op->isDone; ++frames) w.Step();
            EXPECT_TRUE(op->isDone);
        } else {
            w.Step(frames - 1);
            EXPECT_FALSE(HasPhysics(w.world));
            w.world.scenes().LoadScene("Level");
            w.Step();
        }
        EXPECT_EQ(w.world.activeScene().name(), "Level");
        std::vector<float> heights;
        for (int f = 0; f < 40; ++f) {
            w.Step();
            heights.push_back(w.world.Find("Crate")->transform().position().y);
        }
        return heights;
    }
    std::filesystem::path root_;
};

} // namespace

TEST_F(StagedPhysics, ABackgroundLoadMakesThePhysicsWorldAheadAndPlaysTheSame) {
    int frames = 0;
    const std::vector<float> inBackground = Play(true, frames);
    const std::vector<float> atOnce = Play(false, frames);
    ASSERT_EQ(atOnce.size(), inBackground.size());
    EXPECT_LT(atOnce.back(), 2.9f) << "the crate fell";
    for (std::size_t i = 0; i < atOnce.size(); ++i) EXPECT_FLOAT_EQ(atOnce[i], inBackground[i]) << "frame " << i;
}

TEST_F(StagedPhysics, ABodyWithoutAColliderMakesItToo) {
    TestWorld w;
    w.world.scenes().SetBuildList({{"Menu", "menu.json"}, {"Drift", "drift.json"}});
    ASSERT_TRUE(w.world.scenes().LoadNow("Menu"));
    auto op = w.world.scenes().LoadSceneAsync("Drift");
    w.Step();
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(HasPhysics(w.world));
}
