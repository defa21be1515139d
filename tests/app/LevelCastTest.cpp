// Every level's cast and pickups as the scene generator makes them: each enemy wears the look of
// its role (what it does decides what it looks like), and the placed health packs rest on the
// ground where the robot walking over them takes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GameFixture.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/WeaponController.h"
#include "level/EnemyHealthManager.h"
#include "platform/addons/PathMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/FadeAway.h"
#include "platform/render/GLRenderer.h"
#include "platform/ui/Display.h"
#include "player/FollowCamera.h"

using namespace engine;

namespace {

constexpr int kLevels = 14; // six career levels and the free map's eight

struct Level {
    GameFixture f;
    std::string root;
    explicit Level(int n) : root("Level" + std::to_string(n)) {
        GameManager::Instance().CurrentLevel = n;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step();
    }
    Transform* Under(const char* group) {
        SceneObject* o = f.w.world.Find(root + "/" + group);
        return o ? &o->transform() : nullptr;
    }
};

// The object named `name` somewhere below `t`, or null.
const Transform* Part(const Transform& t, std::string_view name) {
    for (const Transform* c : t.children()) {
        if (c->gameObject().name() == name) return c;
        if (const Transform* deeper = Part(*c, name)) return deeper;
    }
    return nullptr;
}

bool Has(const Transform& t, std::string_view name) { return Part(t, name) != nullptr; }

// The part hangs from the bone named `bone` (so it moves with it), not from the body's root.
bool On(const Transform& t, std::string_view name, std::string_view bone) {
    const Transform* p = Part(t, name);
    return p && p->parent() && p->parent()->gameObject().name() == bone;
}

// Which look a fighter wears; empty when none.
std::string MeleeLook(const Transform& t) {
    if (On(t, "HornL", "Head")) return "boss";
    if (On(t, "Crest", "Head")) return "brawler";
    if (On(t, "Helmet", "Head") && On(t, "Pack", "Chest")) return "soldier";
    if (On(t, "ChestPlate", "Chest")) return "heavy";
    return "";
}

} // namespace

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, EachEnemyWearsTheLookOfItsRole) {
    Level level(GetParam());
    Transform* enemies = level.Under("Enemies");
    ASSERT_TRUE(enemies);
    ASSERT_FALSE(enemies->children().empty());
    for (const Transform* e : enemies->children()) {
        const SceneObject& o = e->gameObject();
        SCOPED_TRACE(o.name());
        const auto* health = o.GetComponent<EnemyHealthManager>();
        ASSERT_TRUE(health);
        EXPECT_TRUE(o.GetComponent<FadeAway>()) << "the body fades once beaten";
        const bool armed = o.GetComponentInChildren<WeaponController>(true) != nullptr;
        if (o.GetComponent<EnemyMelee>()) {
            EXPECT_FALSE(armed);
            EXPECT_NE(MeleeLook(*e), "");
        } else if (o.GetComponent<PathMover>()) { // a raider car, with or without a roof gun
            EXPECT_TRUE(health->EnemyCar);
            EXPECT_TRUE(Has(*e, "Ram") && Has(*e, "CageBar") && Has(*e, "Spike0"));
            EXPECT_TRUE(Has(*e, "Wreck"));
            EXPECT_EQ(Has(*e, "Barrel"), armed) << "the gunner car's roof gun";
        } else if (health->EnemyCar) { // the missile turret: a dome on a tripod, its missiles from its barrels
            ASSERT_TRUE(armed);
            EXPECT_FALSE(Has(*e, "Hips"));
            EXPECT_TRUE(Has(*e, "Dome") && Has(*e, "Leg2"));
            for (const char* mouth : {"OuterL", "OuterR"}) {
                const Transform* m = Part(*e, mouth);
                ASSERT_TRUE(m) << mouth;
                float nearest = 1e9f;
                for (const char* barrel : {"BarrelL", "BarrelR"}) {
                    const Transform* b = Part(*e, barrel);
                    ASSERT_TRUE(b) << barrel;
                    // A unit cylinder is 2 high about its centre: its mouth is one scaled half-height along its axis.
                    const Vec3 tip = b->position() + b->up() * b->lossyScale().y;
                    nearest = std::min(nearest, glm::length(m->position() - tip));
                }
                EXPECT_LT(nearest, 0.15f) << mouth;
            }
        } else { // the rifleman: the soldier's look on its bones, the rifle in its hands
            ASSERT_TRUE(armed);
            EXPECT_EQ(MeleeLook(*e), "soldier");
            EXPECT_TRUE(Has(*e, "Rifle"));
        }
    }
}

TEST_P(EveryLevel, HealthPacksRestOnTheGroundWhereTheRobotTakesThem) {
    Level level(GetParam());
    Transform* pickups = level.Under("Pickups");
    ASSERT_TRUE(pickups);
    ASSERT_FALSE(pickups->children().empty());
    std::vector<Transform*> packs(pickups->children().begin(), pickups->children().end());
    for (const Transform* pack : packs) {
        SCOPED_TRACE(pack->gameObject().name());
        const auto* box = pack->gameObject().GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        const Transform* shown = Part(*pack, "Box");
        ASSERT_TRUE(shown);
        const float bottom = shown->position().y - 0.5f * shown->lossyScale().y;
        // The first solid surface under it (the pack's own box is a trigger).
        RaycastHit ground;
        ASSERT_TRUE(Physics::Raycast(pack->position() + Vec3(0, 1, 0), {0, -1, 0}, ground, 20, kAllLayers,
                                     QueryTriggerInteraction::Ignore));
        EXPECT_NEAR(bottom, ground.point.y, 0.05f) << "its box rests on " << ground.collider->gameObject().name();
    }
    // Hurt, the robot walks over each one in turn and is healed by it.
    SceneObject* robot = level.f.w.world.Find("Player");
    auto* health = robot->GetComponent<HealthManager>();
    for (Transform* pack : packs) {
        const std::string name = pack->gameObject().name();
        health->playerHealth = 100;
        const Vec3 at = pack->position();
        robot->transform().SetPosition({at.x, at.y - 0.3f, at.z - 0.25f});
        level.f.w.Step(3);
        EXPECT_GT(health->playerHealth, 100) << name;
        EXPECT_FALSE(level.f.w.world.Find(level.root + "/Pickups/" + name)) << name << " is used up";
    }
}

INSTANTIATE_TEST_SUITE_P(GamePlayScene, EveryLevel, ::testing::Range(1, kLevels + 1));

// TRIFORM_CAST_SHOTS=DIR: a picture of every enemy of levels 3 to 6 from 5 m in front, at
// TRIFORM_LEVEL_SHOT_SIZE (default 1280x720), to look the looks over. Draws nothing otherwise.
TEST(EveryLevelShots, EachEnemyFromTheFront) {
    const char* dir = std::getenv("TRIFORM_CAST_SHOTS");
    if (!dir || !*dir) GTEST_SKIP() << "set TRIFORM_CAST_SHOTS to a folder for the pictures";
    for (int n = 3; n <= 6; ++n) {
        Level level(n);
        WindowOptions options;
        options.width = 1280;
        options.height = 720;
        if (const char* size = std::getenv("TRIFORM_LEVEL_SHOT_SIZE"))
            std::sscanf(size, "%dx%d", &options.width, &options.height);
        options.offscreen = true;
        GLRenderer gl(level.f.w.world, options);
        if (!gl.ok()) GTEST_SKIP() << gl.why();
        level.f.w.world.AddSystem(&gl);
        Camera* cam = nullptr;
        for (Camera* c : level.f.w.world.FindObjectsOfType<Camera>())
            if (c->isActiveAndEnabled() && (!cam || c->depth < cam->depth)) cam = c;
        ASSERT_TRUE(cam);
        for (FollowCamera* follow : level.f.w.world.FindObjectsOfType<FollowCamera>()) follow->SetEnabled(false);
        level.f.w.world.Find("Player")->SetActive(false);
        for (const Transform* e : level.Under("Enemies")->children()) {
            const Vec3 at = e->position();
            cam->transform().SetPosition(at + e->forward() * 5.0f + Vec3(1.2f, 1.8f, 0));
            cam->transform().LookAt(at + Vec3(0, 0.9f, 0));
            level.f.w.Step();
            EXPECT_TRUE(gl.SaveScreenshot(std::string(dir) + "/level" + std::to_string(n) + "-" + e->gameObject().name() + ".png"));
        }
        level.f.w.world.RemoveSystem(&gl);
        Display::Reset();
    }
}
