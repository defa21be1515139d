/*
 * Takes damage off one player form and turns the first drop to zero or below into a lost level.
 * ApplyDamage carries the whole path: health, then bar, then flash, and, once only, the controls
 * and the form's death, which ends in GameManager's GameLoose. The flash runs beside this as a
 * sequence that hides the image again by itself. Whether hits flash is one setting shared by all
 * instances.
 */
#include "combat/HealthManager.h"

#include "combat/PlayerController.h"
#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"
#include "core/GameManager.h"
#include "level/LevelRecords.h"
#include "platform/anim/Animator.h"
#include "platform/scene/World.h"

using namespace engine;

namespace {
const NameId kDead = InternName("Dead");
constexpr double kFlashSeconds = 0.3; // real time: the flash ends while the game is frozen too

void SetActive(const Ref<SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}
void Disable(Component* c) {
    if (c) c->SetEnabled(false);
}
} // namespace

// Replaces whatever the scene put in `player` with this component's own object. Health is not
// refilled and deadOnce is not set again here.
void HealthManager::Start() {
    PlayerDead = false;
    player = &gameObject();
}

// Nothing is clamped here: 25 of 100 gives 0.25, and health of -10 passes -0.1 on to the bar.
void HealthManager::UpdateSlider() {
    // A zero MaxHealth would put NaN or infinity into the bar; show it empty instead.
    const float fraction = MaxHealth != 0 ? playerHealth / MaxHealth : 0.0f;
    if (playerHealthSlider) playerHealthSlider->SetFillAmount(fraction);
}

void HealthManager::ApplyDamage(float Damage) {
    playerHealth -= Damage;
    UpdateSlider();

    if (DamagImg && HitFlash()) {
        DamagImg->SetActive(true);
        StartSequence(CloseImg());
    }

    // Hits after death still lower the health, move the bar and flash, but stop here because
    // deadOnce is already false. Both flags change before the calls below, so damage arriving
    // during them cannot start a second death.
    if (playerHealth > 0 || !deadOnce) return;
    PlayerDead = true;
    deadOnce = false;
    DisableAllControlles();
    Die();
}

// The first flag set wins, in the order Car, robot, Zebra. `player` is empty until Start has run,
// so the component's own object stands in for it.
void HealthManager::Die() {
    SceneObject* body = player ? player.Get() : &gameObject();
    if (Car) {
        SetActive(blast, true);
    } else if (robot) {
        if (auto* animator = body->GetComponent<Animator>()) animator->SetTrigger(kDead);
        Disable(body->GetComponent<ThirdPersonUserControl>());
        Disable(body->GetComponent<ThirdPersonCharacter>());
        Disable(body->GetComponent<PlayerController>());
        for (const auto& o : bulletParticles) SetActive(o, false);
    } else if (Zebra) {
        if (auto* animator = body->GetComponent<Animator>()) animator->SetTrigger(kDead);
    } else {
        return; // no form named: the level goes on
    }
    // With no form flag set this is not reached, though PlayerDead is already true and the listed
    // controls are already off.
    GameManager::Instance().GameLoose(kLostHealth);
}

void HealthManager::DisableAllControlles() {
    for (const auto& o : disableControlles) SetActive(o, false);
}

namespace {
// Read at the moment of each hit: switching it off leaves a flash already on screen to be closed
// by its own sequence.
bool gHitFlash = true;
}

void HealthManager::SetHitFlash(bool on) { gHitFlash = on; }
bool HealthManager::HitFlash() { return gHitFlash; }

Sequence HealthManager::CloseImg() {
    co_await WaitRealSeconds(kFlashSeconds);
    SetActive(DamagImg, false);
}

void HealthManager::Describe(TypeBuilder<HealthManager>& t) {
    t.Field("player", &HealthManager::player)
        .Field("playerHealth", &HealthManager::playerHealth)
        .Field("playerHealthSlider", &HealthManager::playerHealthSlider)
        .Field("disableControlles", &HealthManager::disableControlles)
        .Field("blast", &HealthManager::blast)
        .Field("robot", &HealthManager::robot)
        .Field("Car", &HealthManager::Car)
        .Field("Zebra", &HealthManager::Zebra)
        .Field("bulletParticles", &HealthManager::bulletParticles)
        .Field("PlayerDead", &HealthManager::PlayerDead)
        .Field("deadOnce", &HealthManager::deadOnce)
        .Field("MaxHealth", &HealthManager::MaxHealth)
        .Field("DamagImg", &HealthManager::DamagImg)
        .Method("ApplyDamage", &HealthManager::ApplyDamage)
        .Method("UpdateSlider", &HealthManager::UpdateSlider)
        .Method("DisableAllControlles", &HealthManager::DisableAllControlles)
        .Method("CloseImg", &HealthManager::CloseImg);
}
