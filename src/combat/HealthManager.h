#pragma once
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"

// Hit points of one player form (robot, zebra or car). Damage arrives only as the message
// "ApplyDamage"; the first hit that leaves health at or below zero takes the controls away, plays
// the form's death and loses the level. Form changes, free mode and health packs write
// playerHealth / MaxHealth and then call UpdateSlider.
class HealthManager : public engine::Component {
    TRIFORM_COMPONENT(HealthManager, engine::Component)
public:
    engine::Ref<engine::SceneObject> player; // own transform, taken before the first frame
    float playerHealth = 100;                // may go below zero
    engine::Ref<engine::Image> playerHealthSlider;
    std::vector<engine::Ref<engine::SceneObject>> disableControlles;
    engine::Ref<engine::SceneObject> blast; // the car's explosion
    bool robot = false;
    bool Car = false;
    bool Zebra = false;
    std::vector<engine::Ref<engine::SceneObject>> bulletParticles;
    bool PlayerDead = false;
    bool deadOnce = true; // cleared by the death reaction so that it runs once
    float MaxHealth = 100;
    engine::Ref<engine::SceneObject> DamagImg; // full-screen flash on every hit

    void Start() override;
    void ApplyDamage(float Damage);
    void UpdateSlider();
    void DisableAllControlles();
    engine::Sequence CloseImg();
    // The player's "no full-screen flash" (settings): off, a hit shows no DamagImg.
    static void SetHitFlash(bool on);
    static bool HitFlash();

    static void Describe(engine::TypeBuilder<HealthManager>& t);

private:
    void Die();
};
