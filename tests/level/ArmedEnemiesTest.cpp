// The armed enemies of the career levels as shipped: each kind really hurts a robot standing in
// its view, and a dead one stops firing.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/AILook.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/WeaponLauncher.h"
#include "level/EnemyHealthManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/World.h"
#include "player/Transformation.h"

using namespace engine;

namespace {

// Starts the GamePlay scene at a chosen career level and keeps the robot body at hand.
// CurrentLevel has to be set before StartAt, and two frames pass before the robot and the enemies
// are looked up.
struct ArmedLevel {
    GameFixture f;
    SceneObject* robot = nullptr;
    explicit ArmedLevel(int level) {
        GameManager::Instance().CurrentLevel = level;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step(2);
        robot = f.w.world.FindObjectOfType<Transformation>()->BodyOf(Transformation::Form::Robot);
        // The fists stay out of it: only the gunner is tested.
        for (EnemyMelee* m : f.w.world.FindObjectsOfType<EnemyMelee>()) m->SetEnabled(false);
    }
    // Enemies are found by path, so level 4 and "Turret2" give "Level4/Enemies/Turret2".
    SceneObject& Enemy(int level, std::string_view name) {
        SceneObject* e = f.w.world.Find("Level" + std::to_string(level) + "/Enemies/" + std::string(name));
        EXPECT_TRUE(e) << name;
        return *e;
    }
    // The robot put `distance` in front of the enemy, in the open.
    void RobotBefore(const SceneObject& enemy, float distance) {
        const Transform& t = enemy.transform();
        // The forward direction is flattened before it is normalised, so a tilted enemy still gets
        // the robot at the full distance and at its own height. It must not point straight up or
        // down, which would leave nothing to normalise.
        Vec3 ahead = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
        const Vec3 at = t.position() + ahead * distance;
        robot->transform().SetPosition(at);
        // The rigidbody is moved along with the transform so that physics and scene agree on where
        // the robot stands.
        if (auto* rb = robot->GetComponent<Rigidbody>()) rb->MovePosition(at);
    }
    // Every other gunner of the level holds its fire, so what the robot takes is this one's.
    void OnlyGunner(SceneObject& enemy) {
        for (AILook* look : f.w.world.FindObjectsOfType<AILook>()) {
            bool mine = false;
            // A look may sit on a child of the enemy, so the walk goes from the look up through
            // its parents and counts it as this enemy's if the enemy is met on the way.
            for (const Transform* t = &look->transform(); t; t = t->parent()) mine = mine || &t->gameObject() == &enemy;
            if (!mine) look->SetEnabled(false);
        }
    }
    float Health() { return robot->GetComponent<HealthManager>()->playerHealth; }
    // Sums over the launchers found below the enemy, as one enemy may carry more than one.
    int Shots(SceneObject& enemy) {
        int n = 0;
        for (WeaponLauncher* l : enemy.GetComponentsInChildren<WeaponLauncher>(true)) n += l->shotCount();
        return n;
    }
    // Turns seconds into 60 frames each and drops any part of a frame: 3.5 s is 210 frames.
    void Seconds(float s) { f.w.Step(static_cast<int>(s * 60)); }
};

struct Gunner {
    int level;
    const char* name;
    float distance;
};
// Each row puts the robot that far in front of one named enemy; the second, for example, 12 units
// ahead of Level4/Enemies/Turret2. The names must match the shipped levels.
constexpr Gunner kGunners[] = {{3, "Soldier1", 9}, {4, "Turret2", 12}, {4, "GunCar1", 7}, {6, "Soldier3", 10}};

} // namespace

TEST(ArmedEnemies, EachKindHurtsARobotInItsViewAndStopsWhenDead) {
    for (const Gunner& g : kGunners) {
        SCOPED_TRACE(g.name);
        ArmedLevel l(g.level);
        SceneObject& enemy = l.Enemy(g.level, g.name);
        l.OnlyGunner(enemy);
        l.RobotBefore(enemy, g.distance);
        const float before = l.Health();
        l.Seconds(6);
        EXPECT_GT(l.Shots(enemy), 1);
        // Together with the next check this sets a band: in 360 frames the robot must lose more
        // than 20 health but less than 400.
        EXPECT_LT(l.Health(), before - 20) << "hit more than once in 6 s";
        EXPECT_GT(l.Health(), before - 400) << "but a careful player has time to answer";

        enemy.SendMessage(Message{"ReceiveDamage"}, Arg::Float(10000));
        ASSERT_TRUE(enemy.GetComponent<EnemyHealthManager>()->dead);
        // Counted after the kill, so that only shots fired by a dead enemy can raise the number.
        const int shots = l.Shots(enemy);
        // This wait must stay shorter than the second after which a dead enemy is removed, because
        // the shots are then read from the enemy's own launchers.
        l.Seconds(0.9f); // still there, not yet removed
        EXPECT_EQ(l.Shots(enemy), shots) << "a dead enemy never fires";
        l.Seconds(1.5f); // rounds in flight have landed or ended
        // By now 2.4 s have passed since the death. Rounds fired before it may still have hurt the
        // robot, so health is compared only from here on.
        const float settled = l.Health();
        l.Seconds(1);
        EXPECT_EQ(l.Health(), settled);
    }
}

TEST(ArmedEnemies, ASoldiersShotDrawsItsTracerFromTheMuzzleToTheRobot) {
    ArmedLevel l(3);
    SceneObject& soldier = l.Enemy(3, "Soldier1");
    l.RobotBefore(soldier, 9);
    bool seen = false;
    // The lines are looked at after every frame, for at most 240 frames or 4 s, so a tracer that
    // shows only briefly is still caught.
    for (int frame = 0; frame < 240 && !seen; ++frame) {
        l.f.w.Step();
        for (LineRenderer* line : l.f.w.world.FindObjectsOfType<LineRenderer>()) {
            if (line->gameObject().name() != "EnemyRay" || line->positions.size() != 2) continue;
            const Vec3 end = line->positions[1];
            const Vec3 robotAt = l.robot->transform().position();
            // The end point must lie within 0.8 of the robot measured flat, and above a height of
            // 0.3. Height is kept out of the distance because the robot's position is not the
            // middle of its body.
            seen = glm::length(Vec3(end.x - robotAt.x, 0, end.z - robotAt.z)) < 0.8f && end.y > 0.3f;
        }
    }
    EXPECT_TRUE(seen) << "a tracer ending on the robot's body, not at its feet";
}

TEST(ArmedEnemies, ARiflemanRaisesItsRifleAtATargetAndLowersItWhenNoneIsLeft) {
    ArmedLevel l(3);
    SceneObject& soldier = l.Enemy(3, "Soldier1");
    l.OnlyGunner(soldier);
    auto* anim = soldier.GetComponent<Animator>();
    ASSERT_TRUE(anim);
    l.RobotBefore(soldier, 9);
    l.Seconds(1);
    EXPECT_TRUE(anim->GetBool("Shoot"));
    EXPECT_FALSE(anim->GetBool("Idle"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Aim")) << "the rifle raised";
    l.RobotBefore(soldier, 60); // out of its reach; the held target lapses within 3 s
    l.Seconds(3.5f);
    EXPECT_FALSE(anim->GetBool("Shoot"));
    EXPECT_TRUE(anim->GetBool("Idle"));
    // The y of the up vector is the cosine of the tilt, so 0.999 allows about 2.5 degrees.
    EXPECT_GT(soldier.transform().up().y, 0.999f) << "it stood upright throughout";
}

// The shipped zebra has a flinch: a rifleman's shot plays it, and the zebra goes back to its
// locomotion afterwards.
TEST(ArmedEnemies, ARiflemanFlinchesTheShippedZebra) {
    ArmedLevel l(3);
    SceneObject& enemy = l.Enemy(3, "Soldier1");
    l.OnlyGunner(enemy);
    auto* forms = l.f.w.world.FindObjectOfType<Transformation>();
    forms->TransformOptionTwo(); // robot → zebra
    // The change of form takes time; the zebra's body is used only once it is the active form.
    l.Seconds(1.5f);
    ASSERT_EQ(forms->ActiveForm(), Transformation::Form::Zebra);
    SceneObject* zebra = forms->BodyOf(Transformation::Form::Zebra);
    const Transform& t = enemy.transform();
    // RobotBefore moves only the robot's body, so the zebra is placed here by the same steps, 9
    // units ahead of the soldier.
    const Vec3 at = t.position() + glm::normalize(Vec3(t.forward().x, 0, t.forward().z)) * 9.0f;
    zebra->transform().SetPosition(at);
    if (auto* rb = zebra->GetComponent<Rigidbody>()) rb->MovePosition(at);
    auto state = [&] { return std::string(NameOf(zebra->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).name)); };
    bool flinched = false;
    for (int i = 0; i < 6 * 60 && !flinched; ++i) {
        l.f.w.Step();
        // Sampled every frame because the flinch passes by itself and a single look at the end
        // could miss it.
        flinched = state() == "Hit";
    }
    EXPECT_TRUE(flinched) << "no flinch in 6 s of fire";
    for (const auto& line : l.f.w.log.Lines()) EXPECT_EQ(line.text.find("\"Hit\""), std::string::npos) << line.text;
    // Another hit could start the flinch again, so the shooting stops before the test waits for it
    // to end.
    for (AILook* look : enemy.GetComponentsInChildren<AILook>(true)) look->SetEnabled(false); // no more shots
    l.Seconds(1);
    EXPECT_NE(state(), "Hit") << "the flinch ends";
}
