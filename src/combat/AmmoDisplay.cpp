/*
 * Polls the current launcher every frame and rewrites the label when the round count or reload
 * percentage differs from the one last written. Controller looks up the armed object anew on each
 * Update, so a change of car or character is followed without any notification.
 */
#include "combat/AmmoDisplay.h"

#include <cmath>
#include <string>

#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "core/GameManager.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "player/GamePlayManager.h"

using namespace engine;

void AmmoDisplay::Describe(TypeBuilder<AmmoDisplay>& t) {
    t.Field("weapons", &AmmoDisplay::weapons).Field("label", &AmmoDisplay::label);
}

void AmmoDisplay::Start() {
    if (!label) label = gameObject().GetComponent<Text>();
}

WeaponController* AmmoDisplay::Controller() {
    SceneObject* armed = weapons.Get();
    if (!armed)
        if (auto* gameplay = TheWorld().FindObjectOfType<GamePlayManager>())
            armed = GameManager::Instance().formulaPlayer ? gameplay->FormulaCar.Get() : gameplay->Car.Get();
    return armed ? armed->GetComponent<WeaponController>() : nullptr;
}

void AmmoDisplay::Update() {
    Text* text = label.Get();
    WeaponController* controller = Controller();
    if (!text || !controller) return;
    const int index = controller->CurrentWeapon;
    // The index belongs to the controller, so it is checked against the list before use; an empty
    // list ends here too.
    if (index < 0 || index >= static_cast<int>(controller->WeaponLists.size())) return;
    const WeaponLauncher* launcher = controller->WeaponLists[static_cast<std::size_t>(index)].Get();
    if (!launcher || launcher->InfinityAmmo) return;
    if (launcher->Reloading) {
        // ReloadingProcess counts down as the percentage rises: 0.55 gives 45%.
        const int percent = static_cast<int>(std::lround(100 * (1 - launcher->ReloadingProcess)));
        if (shown_ == -1 && percent == shownPercent_) return;
        // The mark differs from a real round count, so the first Update after reloading writes the
        // rounds again.
        shown_ = -1;
        shownPercent_ = percent;
        text->SetText("RELOAD " + std::to_string(percent) + "%");
        return;
    }
    if (launcher->Ammo == shown_) return;
    shown_ = launcher->Ammo;
    text->SetText(std::to_string(launcher->Ammo) + " / " + std::to_string(launcher->AmmoMax));
}
