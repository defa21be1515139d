// The career levels as dressed by the scene generator: each has its forty-odd props of at least
// eight kinds standing on the ground clear of the fight, merged at load into a few batches, and
// a frame of it stays within its draw calls.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "GameFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/StaticBatch.h"
#include "platform/ui/Display.h"

using namespace engine;

namespace {

struct DressedLevel {
    GameFixture f;
    explicit DressedLevel(int n) {
        GameManager::Instance().CurrentLevel = n;
        EXPECT_TRUE(f.StartAt("GamePlay"));
    }
    SceneObject* Find(const std::string& path) { return f.w.world.Find(path); }
};

std::string Kind(const std::string& name) {
    std::string k = name;
    while (!k.empty() && std::isdigit(static_cast<unsigned char>(k.back()))) k.pop_back();
    return k;
}

} // namespace

class CareerDressing : public ::testing::TestWithParam<int> {};

TEST_P(CareerDressing, FortyPropsOfEightKindsStandOnTheGroundClearOfTheFight) {
    const int n = GetParam();
    DressedLevel level(n);
    const std::string root = "Level" + std::to_string(n);
    level.f.w.Step();
    SceneObject* dressing = level.Find(root + "/Dressing");
    ASSERT_TRUE(dressing);
    // Where the fight happens at the start: the robot's spawn and every enemy.
    std::vector<Vec3> fight{level.Find(root + "/SpawnPoint")->transform().position()};
    for (Transform* e : level.Find(root + "/Enemies")->transform().children()) fight.push_back(e->position());
    std::set<std::string> kinds;
    int props = 0;
    for (Transform* t : dressing->transform().children()) {
        ++props;
        kinds.insert(Kind(t->gameObject().name()));
        const auto* box = t->gameObject().GetComponent<BoxCollider>();
        ASSERT_TRUE(box) << t->gameObject().name();
        EXPECT_FLOAT_EQ(t->position().y, 0.0f) << t->gameObject().name();
        EXPECT_NEAR(box->center.y - box->size.y / 2, 0.0f, 1e-5f) << t->gameObject().name();
        for (const Vec3& p : fight)
            EXPECT_GT(glm::length(Vec3(p.x - t->position().x, 0, p.z - t->position().z)), 3.0f) << t->gameObject().name();
    }
    EXPECT_GE(props, 40);
    EXPECT_GE(kinds.size(), 8u);
    const auto* batch = level.Find(root)->GetComponent<StaticBatch>();
    ASSERT_TRUE(batch);
    EXPECT_GE(batch->mergedRenderers(), props * 3); // every prop is several parts
    EXPECT_LE(batch->batchCount(), 10);
    EXPECT_TRUE(batch->isActiveAndEnabled());
}

TEST_P(CareerDressing, AFrameStaysWithinItsDrawCalls) {
    const int n = GetParam();
    DressedLevel level(n);
    WindowOptions options;
    options.width = 320;
    options.height = 180;
    if (const char* size = std::getenv("TRIFORM_LEVEL_SHOT_SIZE"); size && std::sscanf(size, "%dx%d", &options.width, &options.height) != 2)
        options.width = 320, options.height = 180;
    options.offscreen = true;
    GLRenderer gl(level.f.w.world, options);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context on this machine: " << gl.why();
    level.f.w.world.AddSystem(&gl);
    level.f.w.Step(3);
    EXPECT_GT(gl.stats().objectsDrawn, 20);
    // Every enemy look, car, rifleman and turret in its own paints: the colours travel with the
    // instances, so a level's characters take a call per mesh kind, not per paint.
    EXPECT_LE(gl.stats().drawCalls, 40) << "level " << n;
    std::printf("level %d: %d draw calls, %d drawn\n", n, gl.stats().drawCalls, gl.stats().objectsDrawn);
    // TRIFORM_LEVEL_SHOTS=DIR: the pictures for docs/screenshots (one wide, one in the fight) and
    // the frame time, at the window size asked for (TRIFORM_LEVEL_SHOT_SIZE=1280x720).
    if (const char* dir = std::getenv("TRIFORM_LEVEL_SHOTS"); dir && *dir) {
        const std::string base = std::string(dir) + "/level" + std::to_string(n);
        EXPECT_TRUE(gl.SaveScreenshot(base + "-wide.png"));
        const auto start = std::chrono::steady_clock::now();
        level.f.w.Step(20);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 20;
        std::printf("level %d: %.1f ms a frame\n", n, ms);
        // Walk up to the first enemy and swing: the fight.
        level.f.input.SetAxis("Vertical", 1);
        level.f.w.Step(n == 6 ? 200 : 80);
        level.f.input.SetAxis("Vertical", 0);
        level.f.input.SetKey("J", true);
        level.f.w.Step(50);
        level.f.input.SetKey("J", false);
        level.f.w.Step(25);
        EXPECT_TRUE(gl.SaveScreenshot(base + "-fight.png"));
    }
    level.f.w.world.RemoveSystem(&gl);
    Display::Reset();
}

INSTANTIATE_TEST_SUITE_P(GamePlayScene, CareerDressing, ::testing::Range(1, 7));
