#include "combat/HealthManager.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"
#include "core/LevelControllerBase.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/Animator.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// Writes calls down and ends nothing. Level checks are stored by their reason and GameFail as -1,
// so a list of just {0} proves one check and no direct fail.
class LossRecorder : public LevelControllerBase {
    TRIFORM_COMPONENT(LossRecorder, LevelControllerBase)
public:
    std::vector<int> checks;
    void OnLevelCheck(int reasonIndex) override { checks.push_back(reasonIndex); }
    void GameFail() override { checks.push_back(-1); }
    // Claims that no outcome has begun, even after a loss, so a second report would not be held
    // back on its account and would show in `checks`.
    bool OutcomeBegun() const override { return false; }
};

// A player at 100 of 100 health with the flash and the blast hidden, the joystick and the muzzle
// effect showing. The form flags are left for each test to set.
struct Form {
    GameFixture f;
    LossRecorder* level = nullptr;
    SceneObject* body = nullptr;
    HealthManager* health = nullptr;
    SceneObject* flash = nullptr;
    SceneObject* stick = nullptr;
    SceneObject* blast = nullptr;
    SceneObject* gunFx = nullptr;
    Image* bar = nullptr;

    Form() {
        TypeRegistry::Register<LossRecorder>();
        SceneObject* controller = f.w.world.CreateObject("GameController");
        controller->SetTag("GameController");
        level = controller->AddComponent<LossRecorder>();

        flash = f.w.world.CreateObject("DamageFlash");
        flash->SetActive(false);
        stick = f.w.world.CreateObject("Joystick");
        blast = f.w.world.CreateObject("Blast");
        blast->SetActive(false);
        gunFx = f.w.world.CreateObject("Muzzle");
        bar = f.w.world.CreateObject("HealthBar")->AddComponent<Image>();

        body = f.w.world.CreateObject("Player");
        body->SetTag("Player");
        health = body->AddComponent<HealthManager>();
        health->playerHealth = 100;
        health->MaxHealth = 100;
        health->DamagImg = flash;
        health->playerHealthSlider = bar;
        health->disableControlles = {stick};
        health->blast = blast;
        health->bulletParticles = {gunFx};
        // Runs only after all references are filled in, so whatever the component does on its
        // first step finds them.
        f.w.Step();
    }
    // Sends the damage by message name, so the test also covers the component answering to
    // "ApplyDamage".
    void Hit(float amount) { body->SendMessage("ApplyDamage", Arg::Float(amount)); }
};

} // namespace

TEST(PlayerHealth, HitLowersHealthAndBarAndFlashesForAFixedRealTime) {
    Form r;
    r.Hit(25);
    EXPECT_FLOAT_EQ(r.health->playerHealth, 75);
    EXPECT_FLOAT_EQ(r.bar->fillAmount(), 0.75f);
    EXPECT_TRUE(r.flash->activeSelf());

    // The flash runs on real time: a frozen game still hides it. A second hit 0.2 s later does
    // not push the hide back.
    r.f.w.world.clock().timeScale = 0;
    r.f.w.world.Step(0.2f);
    r.Hit(10);
    // 0.32 s after the first hit but only 0.12 s after the second. Had the second restarted the
    // wait, the flash would still be showing.
    r.f.w.world.Step(0.12f);
    EXPECT_FALSE(r.flash->activeSelf());
    r.f.w.world.Step(0.2f);
    EXPECT_FALSE(r.flash->activeSelf());
    EXPECT_FLOAT_EQ(r.health->playerHealth, 65);
    EXPECT_FALSE(r.health->PlayerDead);
    EXPECT_TRUE(r.level->checks.empty());
}

TEST(PlayerHealth, NegativeDamageHealsAndAZeroMaxShowsAnEmptyBar) {
    Form r;
    r.Hit(-20);
    // Health is not held at the maximum: 100 - (-20) gives 120 although MaxHealth is 100. The
    // flash shows for this hit as well.
    EXPECT_FLOAT_EQ(r.health->playerHealth, 120);
    EXPECT_TRUE(r.flash->activeSelf());
    // A maximum of zero would mean dividing by zero for the fill; the bar has to come out empty.
    r.health->MaxHealth = 0;
    r.health->UpdateSlider();
    EXPECT_FLOAT_EQ(r.bar->fillAmount(), 0.0f);
}

TEST(PlayerHealth, RobotDiesOnceAtZeroLosingTheLevelAndItsControls) {
    Form r;
    r.health->robot = true;
    auto* control = r.body->AddComponent<ThirdPersonUserControl>();
    auto* character = r.body->AddComponent<ThirdPersonCharacter>();
    r.Hit(60);
    EXPECT_FALSE(r.health->PlayerDead);
    r.Hit(40); // exactly zero kills
    EXPECT_TRUE(r.health->PlayerDead);
    // The flag reads false once the death has been dealt with, the opposite of what its name
    // suggests.
    EXPECT_FALSE(r.health->deadOnce);
    EXPECT_FALSE(r.stick->activeSelf());
    EXPECT_FALSE(r.gunFx->activeSelf());
    EXPECT_FALSE(control->enabled());
    EXPECT_FALSE(character->enabled());
    EXPECT_EQ(r.level->checks, std::vector<int>{0});
    EXPECT_EQ(GameManager::Instance().GameStatus, std::optional<std::string>("Loose"));

    // A dead form still takes hits, but loses the level only once.
    r.Hit(50);
    // Nothing stops health at zero: 0 - 50 gives -50.
    EXPECT_FLOAT_EQ(r.health->playerHealth, -50);
    EXPECT_TRUE(r.flash->activeSelf());
    EXPECT_EQ(r.level->checks.size(), 1u);
    EXPECT_EQ(r.f.w.log.Count(LogLevel::Warning, "Game loose being called multiple times !"), 0);
}

// One killing hit on each form. The last case has no form flag set: it still counts as dead and
// loses its controls, but the level hears nothing of it.
TEST(PlayerHealth, DeathReactionByForm) {
    struct Case {
        const char* form;
        bool car, zebra, robot;
        bool blastShown;
        bool loses;
    };
    const Case cases[] = {
        {"car", true, false, false, true, true},
        {"zebra", false, true, false, false, true},
        {"robot", false, false, true, false, true},
        {"none", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Form r;
        r.health->Car = c.car;
        r.health->Zebra = c.zebra;
        r.health->robot = c.robot;
        auto* animator = r.body->AddComponent<Animator>();
        // All forms get the robot's controller, which has a Dead state, so the car staying out of
        // it means something.
        animator->SetController(AnimAssets::LoadController("anim/robot/robot.controller.json"));
        r.Hit(500);
        // Gives the animator a few frames to reach the death state before it is read.
        r.f.w.Step(5);
        // The robot and the zebra play their death; the car explodes instead.
        EXPECT_EQ(NameOf(animator->GetCurrentAnimatorStateInfo(0).name) == "Dead", c.robot || c.zebra);
        EXPECT_TRUE(r.health->PlayerDead);
        EXPECT_FALSE(r.stick->activeSelf()); // controls go whatever the form
        EXPECT_EQ(r.blast->activeSelf(), c.blastShown);
        // Only the robot's death hides the muzzle effect; the other forms leave it showing.
        EXPECT_EQ(r.gunFx->activeSelf(), !c.robot);
        EXPECT_EQ(r.level->checks.size(), c.loses ? 1u : 0u);
    }
}
