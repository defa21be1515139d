#pragma once
#include <functional>
#include <vector>

#include "combat/AttackTables.h"
#include "platform/scene/Reflect.h"

class PlayerController;

// One of the robot's hit boxes (a fist, a foot, the sword, the base). Armed by an attack state
// for the length of its animation; the first object on the enemy layer it touches while armed
// takes the damage through PlayerController.GiveDamage, and the arming is spent.
class HitBoxDamage : public engine::Component {
    TRIFORM_COMPONENT(HitBoxDamage, engine::Component)
public:
    bool Attack = false;
    bool IsSpecial = false;
    ColliderType Type = ColliderType::RightHand;
    float DamageAmount = 20; // overwritten by the first base attack that arms this box
    int LayerNumber = 10;
    engine::Ref<PlayerController> Control;

    // Listeners of a special hit, added while a special attack runs.
    void AddTriggerEnterListener(std::function<void()> listener) { TriggerEnter.push_back(std::move(listener)); }
    void RemoveAllTriggerEnterListeners() { TriggerEnter.clear(); }
    std::size_t TriggerEnterListenerCount() const { return TriggerEnter.size(); }

    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<HitBoxDamage>& t);

private:
    std::vector<std::function<void()>> TriggerEnter;
};
