#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

class WeaponController;

// An armed enemy's trigger finger: picks the nearest object with one of its target tags within
// Distance, keeps it for 3 seconds, turns toward it and fires a randomly chosen launcher whenever
// it faces it. A dead enemy character goes on turning but never fires; a vehicle has no such check.
class AILook : public engine::Component {
    TRIFORM_COMPONENT(AILook, engine::Component)
public:
    std::vector<std::string> TargetTag;
    float Distance = 1000;
    int indexWeapon = 0;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<WeaponController> weapon;
    float timeAIattack = 0;
    bool EnemyObject = false;
    bool EnemyCar = false;

    static constexpr float kTurnRate = 3;
    static constexpr float kFacingDot = 0.9f;
    static constexpr float kHoldTime = 3;

    void Start() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<AILook>& t);

private:
    void Acquire();
    std::vector<engine::NameId> tagIds_;
};
