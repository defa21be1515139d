#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

// What launchers and the projectiles they fire share: who fired, the locked target, which tags
// may be locked on and which must never be hurt, and the spin a shot gives a rotating barrel.
class WeaponBase : public engine::Component {
    TRIFORM_COMPONENT(WeaponBase, engine::Component)
public:
    engine::Ref<engine::SceneObject> Owner;
    engine::Ref<engine::SceneObject> Target;
    std::vector<std::string> TargetTag;
    std::vector<std::string> IgnoreTag;
    bool RigidbodyProjectile = false;
    engine::Vec3 TorqueSpeedAxis{0, 0, 0};
    engine::Ref<engine::SceneObject> TorqueObject;

    // The ignore rule: anything whose tag is not in IgnoreTag may be hurt.
    bool MayDamage(const engine::SceneObject& object) const;
    // TargetTag and the interned names the searches walk every frame.
    void SetTargetTag(const std::vector<std::string>& tags);
    const std::vector<engine::NameId>& TargetTagIds();

    static void Describe(engine::TypeBuilder<WeaponBase>& t);

private:
    std::vector<engine::NameId> targetTagIds_;
    bool tagIdsFresh_ = false;
};
