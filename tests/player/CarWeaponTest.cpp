// The cars' weapons as shipped: the FIRE control fires the shown car's gun through
// GamePlayManager.CarShoot, and what it fires hurts the enemy ahead.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/AmmoDisplay.h"
#include "combat/EnemyMelee.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "level/EnemyHealthManager.h"
#include "platform/scene/Template.h"
#include "platform/ui/Text.h"
#include "player/GamePlayManager.h"
#include "player/Transformation.h"

using namespace engine;
using Form = Transformation::Form;

namespace {

struct CarRange {
    GameFixture f;
    Transformation* forms = nullptr;
    explicit CarRange(bool formula) {
        GameManager::Instance().CurrentLevel = 1;
        GameManager::Instance().formulaPlayer = formula;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step(2);
        forms = f.w.world.FindObjectOfType<Transformation>();
        f.input.SetKey("Q", true); // robot -> car
        f.w.Step();
        f.input.SetKey("Q", false);
        f.w.Step(90);
    }
    SceneObject& Car() { return *forms->BodyOf(Form::Car); }
    // An enemy standing `distance` ahead of the car, its fighting off so it stays put.
    EnemyHealthManager* EnemyAhead(float distance) {
        const Transform& car = Car().transform();
        Vec3 ahead = car.position() + glm::normalize(Vec3(car.forward().x, 0, car.forward().z)) * distance;
        SceneObject* enemy = Instantiate("enemy", ahead, LookRotation(-car.forward()));
        if (auto* melee = enemy->GetComponent<EnemyMelee>()) melee->SetEnabled(false);
        return enemy->GetComponent<EnemyHealthManager>();
    }
    int Shots(SceneObject& car) {
        int n = 0;
        for (WeaponLauncher* l : car.GetComponentsInChildren<WeaponLauncher>(true)) n += l->shotCount();
        return n;
    }
};

} // namespace

TEST(CarWeapon, HoldingFireHurtsTheEnemyAhead) {
    for (bool formula : {false, true}) {
        CarRange r(formula);
        ASSERT_EQ(r.forms->ActiveForm(), Form::Car);
        SCOPED_TRACE(formula ? "formula car" : "regular car");
        // Held by handle: the fire may kill it and its fade remove it before the end.
        const Ref<EnemyHealthManager> enemy = r.EnemyAhead(14);
        r.f.w.Step(30); // the launcher's aiming ray and the lock find it
        const float before = enemy->Health;
        Text* ammo = r.f.w.world.FindObjectOfType<AmmoDisplay>()->gameObject().GetComponent<Text>();
        EXPECT_EQ(ammo->text, formula ? "4 / 4" : "40 / 40");
        r.f.input.SetButton("CarFire", true);
        r.f.w.Step(20);
        EXPECT_EQ(ammo->text, formula ? "3 / 4" : "37 / 40") << "in a third of a second: rounds at 0, 0.13, 0.27 s; one missile";
        r.f.w.Step(130);
        r.f.input.SetButton("CarFire", false);
        r.f.w.Step(60);
        EXPECT_GT(r.Shots(r.Car()), 1);
        EXPECT_LT(enemy ? enemy->Health : 0.0f, before);
    }
}

TEST(CarWeapon, CarShootFiresTheFormulaCarOnlyForAFormulaCharacter) {
    for (bool formula : {false, true}) {
        CarRange r(formula);
        auto* gameplay = r.f.w.world.FindObjectOfType<GamePlayManager>();
        SceneObject* car = gameplay->Car.Get();
        SceneObject* formulaCar = gameplay->FormulaCar.Get();
        ASSERT_TRUE(car->GetComponent<WeaponController>());
        ASSERT_TRUE(formulaCar->GetComponent<WeaponController>());
        const int carShots = r.Shots(*car), formulaShots = r.Shots(*formulaCar);
        gameplay->CarShoot();
        SCOPED_TRACE(formula);
        EXPECT_EQ(r.Shots(*car) - carShots, formula ? 0 : 1);
        EXPECT_EQ(r.Shots(*formulaCar) - formulaShots, formula ? 1 : 0);
    }
}
