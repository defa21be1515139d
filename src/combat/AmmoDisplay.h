#pragma once
#include "platform/scene/Reflect.h"

namespace engine {
class Text;
}
class WeaponController;

// The rounds left in the current launcher of an armed object, shown on a HUD label ("32 / 40",
// "RELOAD 45%"). Without a `weapons` object it follows the player's car: the formula car for a
// formula character, else the regular one. The label changes only when the figure does.
class AmmoDisplay : public engine::Component {
    TRIFORM_COMPONENT(AmmoDisplay, engine::Component)
public:
    engine::Ref<engine::SceneObject> weapons;
    engine::Ref<engine::Text> label; // empty: the Text on this object

    void Start() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<AmmoDisplay>& t);

private:
    WeaponController* Controller();
    int shown_ = -2; // rounds shown, -1 reloading at shownPercent_
    int shownPercent_ = -1;
};
