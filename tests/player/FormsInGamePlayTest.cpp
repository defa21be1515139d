// The three forms as shipped in the gameplay scene: each one a whole player form, reached through
// the HUD's buttons and keys, hit by the enemies while it is the active one, and losing the level
// when it dies.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "level/EnemyHealthManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "player/Transformation.h"
#include "player/WaterCollision.h"
#include "player/ZebraController.h"

using namespace engine;
using Form = Transformation::Form;

namespace {

constexpr int kTransitFrames = 80; // 1.3 s and a frame

struct GamePlay {
    GameFixture f;
    Transformation* forms = nullptr;
    explicit GamePlay(bool formula = false) {
        GameManager::Instance().CurrentLevel = 1;
        GameManager::Instance().formulaPlayer = formula;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step(2);
        forms = f.w.world.FindObjectOfType<Transformation>();
    }
    // Presses a HUD control by its key, for one frame.
    void Key(const char* name) {
        f.input.SetKey(name, true);
        f.w.Step();
        f.input.SetKey(name, false);
    }
    // Option one or two until `form` is active (at most two changes).
    void ChangeTo(Form form) {
        for (int i = 0; i < 2 && forms->ActiveForm() != form; ++i) {
            const Form now = forms->ActiveForm();
            // Option one: robot → car → zebra → robot.
            const Form one = now == Form::Robot ? Form::Car : now == Form::Car ? Form::Zebra : Form::Robot;
            Key(one == form ? "Q" : "E");
            f.w.Step(kTransitFrames);
        }
        ASSERT_EQ(forms->ActiveForm(), form);
    }
    SceneObject& Active() { return *forms->BodyOf(forms->ActiveForm()); }
    EnemyHealthManager* AnEnemy() {
        for (auto* e : f.w.world.FindObjectsOfType<EnemyHealthManager>())
            if (!e->dead && !e->EnemyCar) return e;
        return nullptr;
    }
};

bool Calls(const Button& b, std::string_view call) {
    for (const BoundAction& a : b.onClick)
        if (a.IsBound() && a.CallName() == call) return true;
    return false;
}

bool HasKey(const Button& b, std::string_view key) {
    for (const std::string& k : b.keys)
        if (k == key) return true;
    return false;
}

struct FormCase {
    const char* name;
    Form form;
    bool formula;
    const char* body, *controls, *camera;
};

const FormCase kForms[] = {
    {"robot", Form::Robot, false, "Player", "Canvas/HUD/RobotControls", "CameraRig"},
    {"zebra", Form::Zebra, false, "Zebra", "Canvas/HUD/ZebraControls", "ZebraCamera"},
    {"car", Form::Car, false, "Car", "Canvas/HUD/CarControls", "CarCamera"},
    {"formula car", Form::Car, true, "FormulaCar", "Canvas/HUD/CarControls", "CarCamera"},
};

} // namespace

TEST(FormsInGamePlay, TransformButtonsAndZebraButtonsAreWiredWithKeysAndPads) {
    GamePlay g;
    const struct { const char* path; const char* call; const char* key; const char* pad; } wiring[] = {
        {"Canvas/HUD/TransformOne", "Transformation.TransformOptionOne", "Q", "gamepad:LeftShoulder"},
        {"Canvas/HUD/TransformTwo", "Transformation.TransformOptionTwo", "E", "gamepad:RightShoulder"},
        {"Canvas/HUD/ZebraControls/Run", "ZebraController.Run", "LeftShift", "gamepad:X"},
        {"Canvas/HUD/ZebraControls/Jump", "ZebraController.Jump", "Space", "gamepad:A"},
    };
    for (const auto& w : wiring) {
        SCOPED_TRACE(w.path);
        SceneObject* o = g.f.w.world.Find(w.path);
        if (!o) o = g.forms->ZebraControl->transform().Find(std::string_view(w.path).substr(25))
                        ? &g.forms->ZebraControl->transform().Find(std::string_view(w.path).substr(25))->gameObject()
                        : nullptr;
        ASSERT_NE(o, nullptr);
        const auto* b = o->GetComponent<Button>();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(Calls(*b, w.call));
        EXPECT_TRUE(HasKey(*b, w.key));
        EXPECT_TRUE(HasKey(*b, w.pad));
    }
    // The robot starts with the designer's icons: car on option one, zebra on option two.
    EXPECT_EQ(g.forms->TransformBtn1->sprite, g.forms->CarTrnsfrm);
    EXPECT_EQ(g.forms->TransformBtn2->sprite, g.forms->ZebraTrnsfrm);
    EXPECT_NE(g.forms->CarTrnsfrm, g.forms->ZebraTrnsfrm);
    EXPECT_GE(g.forms->Sound.size(), 1u);
}

TEST(FormsInGamePlay, EveryFormIsAWholePlayerFormThatEnemiesHitAndWhoseDeathLosesTheLevel) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        GamePlay g(c.formula);
        g.ChangeTo(c.form);
        g.f.w.Step(60); // past the robot's landing blast at the start, which would strike the enemy
        SceneObject& body = g.Active();
        EXPECT_EQ(body.name(), c.body);
        EXPECT_TRUE(body.activeInHierarchy());
        EXPECT_TRUE(body.CompareTag("Player"));
        EXPECT_EQ(g.f.w.world.FindWithTag("Player"), &body); // the only active player form
        EXPECT_NE(body.GetComponent<WaterCollision>(), nullptr);
        auto* health = body.GetComponent<HealthManager>();
        ASSERT_NE(health, nullptr);
        EXPECT_EQ(health->robot, c.form == Form::Robot);
        EXPECT_EQ(health->Zebra, c.form == Form::Zebra);
        EXPECT_EQ(health->Car, c.form == Form::Car);
        EXPECT_TRUE(g.f.w.world.Find(c.controls) != nullptr);
        SceneObject* cam = g.f.w.world.Find(c.camera);
        ASSERT_NE(cam, nullptr);
        EXPECT_NE(cam->GetComponentInChildren<Camera>(), nullptr);
        if (c.form == Form::Zebra) { EXPECT_NE(body.GetComponent<ZebraController>(), nullptr); }

        // An enemy put beside the form goes for it. A melee enemy's reach is measured to the form's
        // pivot, which a car's body keeps out of reach: the cars are only chased.
        EnemyHealthManager* enemy = g.AnEnemy();
        ASSERT_NE(enemy, nullptr);
        const Vec3 at = body.transform().position() + body.transform().right() * 2.5f;
        enemy->transform().SetPosition(at);
        if (auto* rb = enemy->gameObject().GetComponent<Rigidbody>()) rb->MovePosition(at);
        const float before = health->playerHealth;
        Ref<SceneObject> enemyObject(&enemy->gameObject());
        g.f.w.Step(240);
        ASSERT_TRUE(enemyObject);
        EXPECT_EQ(enemy->gameObject().GetComponent<EnemyMelee>()->player.Get(), &body);
        if (c.form != Form::Car) { EXPECT_LT(health->playerHealth, before); }

        // Its death loses the level.
        health->ApplyDamage(health->playerHealth + 1);
        g.f.w.Step();
        ASSERT_TRUE(GameManager::Instance().GameStatus.has_value());
        EXPECT_EQ(*GameManager::Instance().GameStatus, "Loose");
        EXPECT_FALSE(g.forms->TransformBtn1->gameObject().activeInHierarchy()); // a dead form cannot change
    }
}
