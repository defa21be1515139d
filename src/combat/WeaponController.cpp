/*
 * Gathers the launchers below its object, gives them the shared target tags, and marks one as
 * active each frame. Awake builds the list that the other methods index by CurrentWeapon.
 */
#include "combat/WeaponController.h"

#include "combat/WeaponLauncher.h"

using namespace engine;

void WeaponController::Describe(TypeBuilder<WeaponController>& t) {
    t.Field("TargetTag", &WeaponController::TargetTag)
        .Field("CurrentWeapon", &WeaponController::CurrentWeapon)
        .Field("ShowCrosshair", &WeaponController::ShowCrosshair)
        .Method("LaunchWeapon", static_cast<void (WeaponController::*)(int)>(&WeaponController::LaunchWeapon));
}

void WeaponController::Awake() {
    WeaponLists.clear();
    for (WeaponLauncher* launcher : gameObject().GetComponentsInChildren<WeaponLauncher>(true)) {
        launcher->SetTargetTag(TargetTag);
        WeaponLists.emplace_back(launcher);
    }
}

void WeaponController::Start() {
    for (const Ref<WeaponLauncher>& l : WeaponLists)
        if (WeaponLauncher* launcher = l.Get()) {
            // Tags are handed out again so that a change to TargetTag made after Awake still
            // reaches the launchers.
            launcher->SetTargetTag(TargetTag);
            launcher->ShowCrosshair = ShowCrosshair;
        }
}

void WeaponController::Update() {
    for (const Ref<WeaponLauncher>& l : WeaponLists)
        if (WeaponLauncher* launcher = l.Get()) launcher->OnActive = false;
    // All flags were cleared first, so an index outside the list leaves no launcher active.
    if (CurrentWeapon >= 0 && CurrentWeapon < static_cast<int>(WeaponLists.size()))
        if (WeaponLauncher* launcher = WeaponLists[static_cast<std::size_t>(CurrentWeapon)].Get())
            launcher->OnActive = true;
}

void WeaponController::LaunchWeapon(int index) {
    // The index is stored before the check: with three launchers, 5 fires nothing and the next
    // Update activates none.
    CurrentWeapon = index;
    // A negative index is as much "no such entry" as one past the end.
    if (index < 0 || index >= static_cast<int>(WeaponLists.size())) return;
    if (WeaponLauncher* launcher = WeaponLists[static_cast<std::size_t>(index)].Get()) launcher->Shoot();
}
