#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

class WeaponLauncher;

// The weapons of one armed object (a car form, an armed enemy): its launchers, in hierarchy
// order, and which one is current. Only the current launcher aims, locks on and spins.
class WeaponController : public engine::Component {
    TRIFORM_COMPONENT(WeaponController, engine::Component)
public:
    std::vector<std::string> TargetTag;
    std::vector<engine::Ref<WeaponLauncher>> WeaponLists;
    int CurrentWeapon = 0;
    bool ShowCrosshair = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Makes `index` current and fires it; past the end, or at an empty entry, only the index is kept.
    void LaunchWeapon(int index);
    void LaunchWeapon() { LaunchWeapon(CurrentWeapon); }

    static void Describe(engine::TypeBuilder<WeaponController>& t);
};
