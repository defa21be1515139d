// The robot's gun stance as shipped in the gameplay scene: entering and leaving it, the attack-type
// selector leaving it, the crosshair ray, the muzzle guard, the camera decay, the bend and turn
// with the camera, the hands on the gun, the missile button's preference, and a kill by shooting.
#include <gtest/gtest.h>

#include <cmath>

#include "GameFixture.h"
#include "combat/EnemyMelee.h"
#include "combat/IKControl.h"
#include "combat/LockOnMarker.h"
#include "combat/PlayerController.h"
#include "combat/MoverMissile.h"
#include "combat/StanceControls.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "combat/ThirdPersonUserControl.h"
#include "level/EnemyHealthManager.h"
#include "platform/addons/TouchLook.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Cursor.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/FollowCamera.h"
#include "player/GamePlayManager.h"

using namespace engine;

namespace {

struct Stance {
    GameFixture f;
    SceneObject* robot = nullptr;
    PlayerController* pc = nullptr;
    SceneObject* rig = nullptr;

    explicit Stance(bool formula = false) {
        GameManager::Instance().CurrentLevel = 1;
        GameManager::Instance().formulaPlayer = formula;
        EXPECT_TRUE(f.StartAt("GamePlay"));
        f.w.Step(60); // past the landing at the start
        robot = f.w.world.Find("Player");
        pc = robot->GetComponent<PlayerController>();
        rig = pc->mainCam.Get();
    }
    void Key(const char* name) {
        f.input.SetKey(name, true);
        f.w.Step();
        f.input.SetKey(name, false);
        f.w.Step();
    }
    // Shown or hidden, below the canvas.
    SceneObject* Ui(const std::string& path) {
        Transform* t = f.w.world.Find("Canvas")->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    SceneObject* Hud(const char* path) { return Ui(std::string("HUD/RobotControls/") + path); }
    bool Shown(const char* path) { return Hud(path)->activeInHierarchy(); }
    Image& Crosshair() { return *pc->crossHair->GetComponent<Image>(); }
    // A level enemy that stands still, `distance` m straight ahead of the robot.
    EnemyHealthManager* EnemyAhead(float distance, float sideways = 0) {
        // The others are sent far away, so none walks into the line of fire.
        EnemyHealthManager* chosen = nullptr;
        float away = 200;
        for (auto* e : f.w.world.FindObjectsOfType<EnemyHealthManager>()) {
            if (auto* melee = e->gameObject().GetComponent<EnemyMelee>()) melee->SetEnabled(false);
            const Transform& r = robot->transform();
            if (!chosen && !e->dead && !e->EnemyCar) {
                chosen = e;
                e->transform().SetPosition(r.position() + r.forward() * distance + r.right() * sideways);
            } else {
                e->transform().SetPosition(r.position() + Vec3(away, 0, 0));
                away += 10;
            }
        }
        return chosen;
    }
    // Turns the view with the look axes (as a mouse or right stick would) until the camera's
    // forward passes through `point`.
    bool AimAt(Vec3 point, int frames = 200) {
        for (int i = 0; i < frames; ++i) {
            const Transform& cam = rig->transform();
            const Vec3 to = point - cam.position();
            const float yaw = glm::degrees(std::atan2(to.x, to.z));
            const float pitch = -glm::degrees(std::atan2(to.y, std::hypot(to.x, to.z)));
            const Vec3 e = cam.eulerAngles();
            const float dYaw = std::remainder(yaw - e.y, 360.0f);
            const float dPitch = std::remainder(pitch - e.x, 360.0f);
            if (std::fabs(dYaw) < 0.3f && std::fabs(dPitch) < 0.3f) {
                f.input.SetAxis("Mouse X", 0);
                f.input.SetAxis("Mouse Y", 0);
                return true;
            }
            f.input.SetAxis("Mouse X", std::clamp(dYaw / 4, -1.0f, 1.0f));
            f.input.SetAxis("Mouse Y", std::clamp(-dPitch / 4, -1.0f, 1.0f));
            f.w.Step();
        }
        return false;
    }
};

} // namespace

TEST(Stance, EnteringAndLeavingSwapTheRigAndTheControls) {
    Stance s;
    auto* follow = s.rig->GetComponent<FollowCamera>();
    auto* look = s.rig->GetComponent<TouchLook>();
    Image* toggle = s.Hud("Aim")->GetComponent<Image>();
    const std::string normalSprite = toggle->sprite;
    auto rightClick = [&] {
        s.f.input.SetButton("AimToggle", true);
        s.f.w.Step();
        s.f.input.SetButton("AimToggle", false);
        s.f.w.Step();
    };
    s.pc->UpdateEnum(2); // the sword out hides the AIM button, and the right mouse button does nothing
    rightClick();
    ASSERT_FALSE(s.pc->shootingMode);
    EXPECT_TRUE(s.pc->Sword->activeSelf());
    s.pc->UpdateEnum(0);
    rightClick();

    struct Shown { const char* path; bool inStance; };
    const Shown controls[] = {{"Crosshair", true}, {"Fire", true},  {"Attack", false}, {"Special", false},
                              {"Jump", false},     {"Aim", true},   {"Missile", false}};
    ASSERT_TRUE(s.pc->shootingMode);
    EXPECT_EQ(s.pc->Attack, AttackType::Shoot);
    EXPECT_FALSE(s.pc->tpu->takeHorizontalInput);
    EXPECT_EQ(s.rig->transform().parent(), &s.pc->camTargetObject[1]->transform());
    EXPECT_FALSE(follow->enabled());
    EXPECT_TRUE(look->enabled());
    EXPECT_TRUE(s.robot->GetComponent<Animator>()->GetBool("Aim"));
    EXPECT_TRUE(s.pc->gunMesh->activeSelf());
    EXPECT_FALSE(s.pc->Sword->activeSelf());
    EXPECT_TRUE(s.pc->touchPannal->activeSelf());
    EXPECT_FALSE(s.Ui("HUD/TransformOne")->activeSelf());
    EXPECT_FALSE(s.Ui("HUD/TransformTwo")->activeSelf());
    EXPECT_EQ(toggle->sprite, s.pc->overRideSprite);
    // The view starts where the robot faces, at the mount's own tilt.
    EXPECT_NEAR(std::remainder(s.rig->transform().eulerAngles().y - s.robot->transform().eulerAngles().y, 360.0f), 0, 0.5f);
    EXPECT_NEAR(std::remainder(s.rig->transform().eulerAngles().x, 360.0f),
                std::remainder(s.pc->camTargetObject[1]->transform().eulerAngles().x, 360.0f), 0.5f);
    s.pc->bullets->transform().SetLocalEulerAngles({10, 20, 0}); // leaving puts the emitter straight
    for (const Shown& c : controls) EXPECT_EQ(s.Shown(c.path), c.inStance) << c.path;
    auto* selector = s.Hud("AttackType")->GetComponent<Dropdown>();
    EXPECT_EQ(selector->value(), static_cast<int>(AttackType::Shoot)); // the selector shows GUN

    s.Key("F");
    EXPECT_FALSE(s.pc->shootingMode);
    EXPECT_EQ(s.pc->Attack, AttackType::Melee);
    EXPECT_TRUE(s.pc->tpu->takeHorizontalInput);
    EXPECT_EQ(s.rig->transform().parent(), nullptr);
    EXPECT_TRUE(follow->enabled());
    EXPECT_FALSE(look->enabled());
    EXPECT_FALSE(s.robot->GetComponent<Animator>()->GetBool("Aim"));
    EXPECT_FALSE(s.pc->gunMesh->activeSelf());
    EXPECT_TRUE(s.Ui("HUD/TransformOne")->activeSelf());
    EXPECT_TRUE(s.Ui("HUD/TransformTwo")->activeSelf());
    EXPECT_EQ(toggle->sprite, normalSprite);
    EXPECT_EQ(s.pc->crossHair->GetComponent<RectTransform>()->anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(s.pc->dumyUperRotation->transform().localEulerAngles(), Vec3(0, 0, 0));
    EXPECT_LT(glm::length(s.pc->bullets->transform().localEulerAngles()), 1e-3f);
    EXPECT_EQ(selector->value(), static_cast<int>(AttackType::Melee));
    for (const Shown& c : controls)
        if (std::string_view(c.path) != "Aim" && std::string_view(c.path) != "Missile") {
            EXPECT_EQ(s.Shown(c.path), !c.inStance) << c.path;
        }
}

TEST(Stance, TheAttackTypeSelectorLeavesTheStanceInMelee) {
    struct Case { int value; bool staysInStance; AttackType after; };
    const Case cases[] = {{0, false, AttackType::Melee}, {1, false, AttackType::Melee},
                          {2, false, AttackType::Melee}, {3, true, AttackType::Shoot}, {-1, true, AttackType::Shoot}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Stance s;
        s.pc->GroundShootingMode();
        s.f.w.Step();
        auto* selector = s.Hud("AttackType")->GetComponent<Dropdown>();
        ASSERT_NE(selector, nullptr);
        s.pc->UpdateEnum(c.value); // what the drop-down's change calls
        EXPECT_EQ(s.pc->shootingMode, c.staysInStance);
        EXPECT_EQ(s.pc->Attack, c.after);
        EXPECT_EQ(s.Shown("Attack"), !c.staysInStance);
        EXPECT_EQ(s.Shown("Crosshair"), c.staysInStance);
        EXPECT_EQ(s.rig->transform().parent() == nullptr, !c.staysInStance);
    }
    // The drop-down itself is bound: choosing SWORD in the stance ends it.
    Stance s;
    s.pc->GroundShootingMode();
    s.Hud("AttackType")->GetComponent<Dropdown>()->SetValue(2);
    EXPECT_FALSE(s.pc->shootingMode);
    EXPECT_EQ(s.pc->Attack, AttackType::Melee);
}

// FISTS, SWORD and the attack-type list each light only while theirs is the attack type in hand;
// the melee pair dims while the gun is (still pressable: a press leaves the stance).
TEST(Stance, OneAttackChoiceIsLitAtATime) {
    Stance s;
    auto* selector = s.Hud("AttackType")->GetComponent<Dropdown>();
    Image* listFace = s.Hud("AttackType")->GetComponent<Image>();
    Text* listCaption = selector->captionText.Get();
    ASSERT_TRUE(listFace && listCaption);
    Text* arrow = s.Hud("AttackType/Arrow")->GetComponent<Text>();
    const Color listColor = listFace->color, captionColor = listCaption->color, arrowColor = arrow->color;
    auto* controls = s.robot->GetComponent<StanceControls>();
    // A key, "aim" for the right mouse button, "hold" for the pad's trigger pulled (and held).
    struct Step { const char* key; AttackType attack; bool stance; };
    const Step steps[] = {
        {nullptr, AttackType::Melee, false}, {"2", AttackType::Sword, false},
        // The sword hides the stance toggle: no way in takes the stance with it out.
        {"aim", AttackType::Sword, false}, {"F", AttackType::Sword, false}, {"hold", AttackType::Sword, false},
        {"1", AttackType::Melee, false}, {"aim", AttackType::Shoot, true},
        {"F", AttackType::Melee, false},  // leaving the stance puts the fists up, whatever was in hand before
        {"aim", AttackType::Shoot, true},
        {"2", AttackType::Melee, false},  // SWORD in the stance leaves it in melee
        {"F", AttackType::Shoot, true},  {"1", AttackType::Melee, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key ? step.key : "start");
        const std::string_view key = step.key ? step.key : "";
        if (key == "aim") {
            s.f.input.SetButton("AimToggle", true);
            s.f.w.Step();
            s.f.input.SetButton("AimToggle", false);
            s.f.w.Step();
        } else if (key == "hold") {
            s.f.input.SetButton("AimHold", true);
            s.f.w.Step();
            s.f.w.Step();
        } else if (step.key) {
            s.Key(step.key);
        }
        ASSERT_EQ(s.pc->Attack, step.attack);
        ASSERT_EQ(s.pc->shootingMode, step.stance);
        s.f.input.SetButton("AimHold", false);
        const bool gun = step.attack == AttackType::Shoot;
        EXPECT_EQ(s.Hud("Fists/Chosen")->activeSelf(), step.attack == AttackType::Melee);
        EXPECT_EQ(s.Hud("Sword/Chosen")->activeSelf(), step.attack == AttackType::Sword);
        for (const char* melee : {"Fists", "Sword"}) {
            EXPECT_TRUE(s.Shown(melee)) << melee;
            const auto* group = s.Hud(melee)->GetComponent<CanvasGroup>();
            ASSERT_TRUE(group) << melee;
            EXPECT_FLOAT_EQ(group->alpha, gun ? controls->dimmedAlpha : 1.0f) << melee;
        }
        EXPECT_EQ(listFace->color, gun ? controls->selectorLitColor : listColor);
        EXPECT_EQ(listCaption->color, gun ? controls->selectorLitTextColor : captionColor);
        EXPECT_EQ(arrow->color, gun ? controls->selectorLitTextColor : arrowColor) << "the arrow shows on the lit face";
        EXPECT_EQ(selector->value(), static_cast<int>(step.attack));
    }
    EXPECT_NE(controls->selectorLitColor, listColor) << "lit must look different";
    EXPECT_LT(controls->dimmedAlpha, 0.6f);
}

// The gun coming up and going away is heard: the stance sound plays on the robot as the stance is
// taken and as it is left, by any way in or out, and not while nothing changes.
TEST(Stance, TakingAndLeavingTheStanceIsHeard) {
    Stance s;
    auto* controls = s.robot->GetComponent<StanceControls>();
    auto* audio = s.robot->GetComponent<AudioSource>();
    ASSERT_TRUE(audio);
    ASSERT_FALSE(controls->stanceSound.empty());
    struct Step { const char* key; bool stance; };
    for (const Step& step : {Step{"F", true}, Step{"F", false}, Step{"F", true}, Step{"1", false}}) {
        SCOPED_TRACE(step.key);
        const int before = audio->playCount();
        s.Key(step.key);
        ASSERT_EQ(s.pc->shootingMode, step.stance);
        EXPECT_EQ(audio->playCount(), before + 1);
        EXPECT_TRUE(s.f.Sounding(controls->stanceSound));
        const int after = audio->playCount();
        s.f.w.Step(70); // no change, no sound; and the last one has run out
        EXPECT_EQ(audio->playCount(), after);
        EXPECT_FALSE(s.f.Sounding(controls->stanceSound));
    }
}

TEST(Stance, MissileButtonFollowsThePreferenceWhichIsNeverWritten) {
    struct Case { int stored; bool set; bool shown; };
    for (const Case& c : {Case{0, false, false}, Case{0, true, false}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.stored);
        Stance s;
        if (c.set) Prefs::SetInt("bazokaActivated", c.stored);
        s.pc->GroundShootingMode();
        EXPECT_EQ(s.Shown("Missile"), c.shown);
        s.pc->GroundShootingMode();
        EXPECT_FALSE(s.Shown("Missile"));
        EXPECT_EQ(Prefs::HasKey("bazokaActivated"), c.set);
        if (c.set) {
            EXPECT_EQ(Prefs::GetInt("bazokaActivated"), c.stored);
        }
    }
}

TEST(Stance, RocketButtonFiresTheGunsHomingRocket) {
    Stance s;
    Prefs::SetInt("bazokaActivated", 1);
    s.pc->GroundShootingMode();
    s.f.w.Step();
    auto* rockets = s.pc->gunMesh->GetComponent<WeaponController>();
    ASSERT_NE(rockets, nullptr);
    ASSERT_EQ(rockets->WeaponLists.size(), 1u);
    const int ammo = rockets->WeaponLists[0]->Ammo;
    const auto before = s.f.w.world.FindObjectsOfType<MoverMissile>().size();
    ASSERT_TRUE(s.Hud("Missile")->GetComponent<Button>()->Click());
    s.f.w.Step();
    EXPECT_EQ(rockets->WeaponLists[0]->Ammo, ammo - 1);
    EXPECT_EQ(s.f.w.world.FindObjectsOfType<MoverMissile>().size(), before + 1);
}

TEST(Stance, CrosshairIsRedOnALiveEnemyGreenOtherwiseAndAMissKeepsTheTarget) {
    Stance s;
    EnemyHealthManager* enemy = s.EnemyAhead(9);
    ASSERT_NE(enemy, nullptr);
    s.pc->GroundShootingMode();
    s.f.w.Step(2);
    ASSERT_TRUE(s.AimAt(enemy->transform().position() + Vec3(0, 1, 0)));
    s.f.w.Step(2);
    EXPECT_EQ(s.pc->Target.Get(), &enemy->gameObject());
    EXPECT_EQ(s.Crosshair().color, s.pc->Red);
    auto* marker = s.Ui("HUD/LockOn")->GetComponent<LockOnMarker>();
    EXPECT_EQ(marker->shownTarget(), &enemy->gameObject());
    {   // over the enemy's chest on screen, in canvas units from the middle
        const Camera& cam = *s.pc->camComponent;
        const Vec3 p = cam.WorldToScreenPoint(enemy->transform().position() + Vec3(0, marker->height, 0));
        const Vec4 px = cam.pixelRect();
        const float scale = s.f.w.world.Find("Canvas")->GetComponent<Canvas>()->scaleFactor();
        const Vec2 placed = marker->marker->GetComponent<RectTransform>()->anchoredPosition;
        EXPECT_NEAR(placed.x, (p.x - px.x - px.z / 2) / scale, 1.0f);
        EXPECT_NEAR(placed.y, (p.y - px.y - px.w / 2) / scale, 1.0f);
        EXPECT_TRUE(marker->marker->activeSelf());
    }

    // Out of range (nothing hit): green, and the target stays for the next shot.
    const float range = s.pc->Range;
    s.pc->Range = 4;
    s.f.w.Step(2);
    EXPECT_EQ(s.Crosshair().color, s.pc->Green);
    EXPECT_EQ(s.pc->Target.Get(), &enemy->gameObject());
    const float before = enemy->Health;
    s.pc->ShootBullet();
    EXPECT_FLOAT_EQ(enemy->Health, before - s.pc->DamageShooting);

    // An enemy taken out of the scene is no target to mark.
    enemy->gameObject().SetActive(false);
    s.f.w.Step();
    EXPECT_EQ(marker->shownTarget(), nullptr);
    enemy->gameObject().SetActive(true);

    // Back on the enemy once it is dead: green.
    s.pc->Range = range;
    enemy->dead = true;
    s.f.w.Step(2);
    EXPECT_EQ(s.pc->Target.Get(), &enemy->gameObject());
    EXPECT_EQ(s.Crosshair().color, s.pc->Green);
}

TEST(Stance, TheMuzzleNeverTurnsMoreThanEightyDegreesFromTheView) {
    struct Case { float wallDistance; bool aimsAtTheHit; };
    // A wall between the camera and the gun puts the hit behind the muzzle.
    for (const Case& c : {Case{0.8f, false}, Case{6, true}}) {
        SCOPED_TRACE(c.wallDistance);
        Stance s;
        s.pc->GroundShootingMode();
        s.f.w.Step(3);
        const Transform& cam = s.rig->transform();
        SceneObject* wall = s.f.w.world.CreateObject("Wall");
        wall->transform().SetPositionAndRotation(cam.position() + cam.forward() * c.wallDistance, cam.rotation());
        wall->AddComponent<BoxCollider>()->SetSize({0.6f, 0.6f, 0.05f});
        s.f.w.Step(2);
        ASSERT_EQ(s.pc->Target.Get(), wall);
        const Transform& spawn = s.pc->bulletSpawnPoint->transform();
        if (c.aimsAtTheHit) {
            EXPECT_GT(glm::dot(spawn.forward(), glm::normalize(s.pc->hit.point - spawn.position())), 0.999f);
        } else {
            EXPECT_EQ(spawn.localEulerAngles(), Vec3(0, 0, 0));
        }
    }
}

TEST(Stance, RigOffsetDecaysAndTheRobotBendsAndTurnsWithTheView) {
    Stance s;
    s.pc->GroundShootingMode();
    s.f.w.Step(2);
    s.rig->transform().SetLocalPosition({0.2f, 0, -0.4f});
    s.f.w.Step();
    const float k = Time::DeltaTime() * s.pc->camShakeBackSpeed;
    EXPECT_NEAR(s.rig->transform().localPosition().z, -0.4f * (1 - k), 1e-4f);
    EXPECT_NEAR(s.rig->transform().localPosition().x, 0.2f * (1 - k), 1e-4f);
    s.f.w.Step(60);
    EXPECT_LT(glm::length(s.rig->transform().localPosition()), 1e-3f);

    // Looking down-left: the robot turns to the view's yaw, the chest bends by its pitch.
    const float yaw0 = s.rig->transform().eulerAngles().y;
    const float pitch0 = std::remainder(s.rig->transform().eulerAngles().x, 360.0f); // the mount's own tilt
    s.f.input.SetAxis("Mouse X", -1);
    s.f.input.SetAxis("Mouse Y", -1);
    s.f.w.Step(5);
    s.f.input.SetAxis("Mouse X", 0);
    s.f.input.SetAxis("Mouse Y", 0);
    s.f.w.Step();
    const Vec3 view = s.rig->transform().eulerAngles();
    EXPECT_NEAR(std::remainder(view.y - yaw0, 360.0f), -20, 0.5f);
    EXPECT_NEAR(std::remainder(view.x, 360.0f) - pitch0, 20, 0.5f);
    EXPECT_NEAR(std::remainder(s.robot->transform().eulerAngles().y - view.y, 360.0f), 0, 0.5f);
    EXPECT_NEAR(std::remainder(s.pc->playerUperBody->transform().localEulerAngles().x, 360.0f),
                std::remainder(view.x, 360.0f), 0.5f);
    // The stick walks along the view, never sideways.
    s.f.input.SetAxis("Horizontal", 1);
    s.f.w.Step(2);
    EXPECT_NEAR(glm::length(s.pc->tpu->m_Move), 0, 1e-4f);
    s.f.input.SetAxis("Horizontal", 0);
}

TEST(Stance, BothHandsHoldTheGunOnlyInTheStance) {
    Stance s;
    auto* ik = s.robot->GetComponent<IKControl>();
    ASSERT_NE(ik, nullptr);
    SceneObject* left = s.robot->transform().Find("Hips/Spine/Chest/ShoulderL/ElbowL/HandL") ? &s.robot->transform().Find("Hips/Spine/Chest/ShoulderL/ElbowL/HandL")->gameObject() : nullptr;
    SceneObject* right = s.robot->transform().Find("Hips/Spine/Chest/ShoulderR/ElbowR/HandR") ? &s.robot->transform().Find("Hips/Spine/Chest/ShoulderR/ElbowR/HandR")->gameObject() : nullptr;
    ASSERT_TRUE(left && right);
    auto gap = [](SceneObject* hand, const IK& goal) {
        return glm::length(hand->transform().position() - goal.Target->transform().position());
    };
    EXPECT_GT(gap(left, ik->LeftHandIK), 0.15f);
    s.pc->GroundShootingMode();
    s.f.w.Step(3);
    EXPECT_LT(gap(left, ik->LeftHandIK), 0.01f);
    EXPECT_LT(gap(right, ik->RightHandIK), 0.01f);
    // With its rotation weight the hand also takes the grip's turn.
    ik->RightHandIK.RotationWeight = 1;
    s.f.w.Step(2);
    EXPECT_GT(std::fabs(glm::dot(right->transform().rotation(), ik->RightHandIK.Target->transform().rotation())), 0.9999f);
    s.pc->GroundShootingMode();
    s.f.w.Step(3);
    EXPECT_GT(gap(left, ik->LeftHandIK), 0.15f);
}

TEST(Stance, AimingAndHoldingFireKillsAnEnemyWithTheGun) {
    Stance s;
    EnemyHealthManager* enemy = s.EnemyAhead(12);
    ASSERT_NE(enemy, nullptr);
    s.Key("F");
    ASSERT_TRUE(s.AimAt(enemy->transform().position() + Vec3(0, 1, 0)));
    s.f.input.SetKey("J", true); // the FIRE button's key
    int frames = 0;
    const float health = enemy->Health;
    int flying = 0; // the visible bullets on their way
    for (; frames < 300 && !enemy->dead; ++frames) {
        s.f.w.Step();
        flying = std::max(flying, s.pc->bullets->particleCount());
    }
    s.f.input.SetKey("J", false);
    s.f.w.Step();
    EXPECT_TRUE(enemy->dead);
    // 30 a shot, 5 shots a second from the press: the last one lands (shots - 1) / 5 s after the first.
    const int shots = static_cast<int>(std::ceil(health / s.pc->DamageShooting));
    EXPECT_NEAR(frames * Time::DeltaTime(), (shots - 1) / s.pc->fireRate, 0.05f);
    EXPECT_GT(flying, 0);
    EXPECT_FALSE(s.pc->bullets->isEmitting()); // letting go stops them
}

TEST(Stance, RightMouseTogglesTheStanceAndLocksThePointerWhileTheGameRuns) {
    Stance s;
    s.f.input.SetButton("AimToggle", true);
    s.f.w.Step();
    s.f.input.SetButton("AimToggle", false);
    s.f.w.Step();
    ASSERT_TRUE(s.pc->shootingMode);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    s.f.input.SetButton("GunFire", true); // the left mouse button on a locked pointer fires
    s.f.w.Step();
    EXPECT_TRUE(s.f.input.GetButton(InternName("FireBullets")));
    s.robot->GetComponent<StanceControls>()->SetEnabled(false); // its hold goes with it
    EXPECT_FALSE(s.f.input.GetButton(InternName("FireBullets")));
    s.f.input.SetButton("GunFire", false);
    s.robot->GetComponent<StanceControls>()->SetEnabled(true);
    s.f.w.Step();
    s.pc->SetEnabled(false); // the robot died: the pointer is given back
    s.f.w.Step();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    s.pc->SetEnabled(true);
    s.f.w.Step();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    Time::SetTimeScale(0); // paused: the pointer is back for the menu
    s.f.w.Step();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    Time::SetTimeScale(1);
    s.f.w.Step();
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    s.f.input.SetButton("AimToggle", true);
    s.f.w.Step();
    s.f.input.SetButton("AimToggle", false);
    s.f.w.Step();
    EXPECT_FALSE(s.pc->shootingMode);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    // The pad's left trigger holds it.
    s.f.input.SetButton("AimHold", true);
    s.f.w.Step(2);
    EXPECT_TRUE(s.pc->shootingMode);
    s.f.input.SetButton("AimHold", false);
    s.f.w.Step();
    EXPECT_FALSE(s.pc->shootingMode);
    // A trigger let go is done with: the stance taken next with the F badge stays.
    s.Key("F");
    s.f.w.Step(5);
    EXPECT_TRUE(s.pc->shootingMode);
}

TEST(Stance, TheLockOnFrameAlsoShowsTheFormulaCarsLockedTarget) {
    Stance s(true);
    auto* marker = s.Ui("HUD/LockOn")->GetComponent<LockOnMarker>();
    EnemyHealthManager* enemy = s.EnemyAhead(25);
    ASSERT_NE(enemy, nullptr);
    SceneObject* car = s.f.w.world.Find("GameController")->GetComponent<GamePlayManager>()->FormulaCar.Get();
    EXPECT_EQ(marker->shownTarget(), nullptr);
    s.Key("Q"); // robot to car
    s.f.w.Step(80);
    ASSERT_TRUE(car->activeInHierarchy());
    const Transform& r = car->transform();
    enemy->transform().SetPosition(r.position() + r.forward() * 25.0f);
    s.f.w.Step(60); // the pods lock on after 0.4 s
    EXPECT_EQ(marker->shownTarget(), &enemy->gameObject());
    EXPECT_TRUE(marker->marker->activeSelf());
    enemy->dead = true; // a dead one is no target to show
    s.f.w.Step();
    EXPECT_EQ(marker->shownTarget(), nullptr);
    EXPECT_FALSE(marker->marker->activeSelf());
}
