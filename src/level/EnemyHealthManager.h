#pragma once
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"

class GamePlayManager;

// Hit points of one enemy, character or vehicle. Damage arrives only as the message
// "ReceiveDamage". Its death completes the current objective, takes its minimap marker away,
// hides its bar, may drop a pickup on the ground below and removes the enemy a second later. A raised guard (Guard) softens blows.
class EnemyHealthManager : public engine::Component {
    TRIFORM_COMPONENT(EnemyHealthManager, engine::Component)
public:
    bool dead = false;
    float Health = 100;
    float TotalHealth = 100;
    engine::Ref<engine::Image> HB;
    bool EnemyCar = false;
    engine::Ref<engine::SceneObject> explosion;
    int RandReward = 0; // 0 health pack, 1 coin pack, anything else nothing
    engine::Ref<GamePlayManager> GP;
    engine::Ref<engine::SceneObject> reward;
    engine::Vec3 temp{0, 0, 0};
    float Guard = 0; // share of each blow a raised guard takes off (0..1), set by the enemy's fighting

    void Start() override;
    void ReceiveDamage(float Damage);
    // The bar and the minimap mark in the scene's colours, or in the colour-blind palette's
    // (TargetPalette); again whenever the palette option changes.
    void PaintTargetColours();
    engine::Sequence DestroyEnemy();

    static void Describe(engine::TypeBuilder<EnemyHealthManager>& t);

private:
    void UpdateBar();
    void PrepareReward();
    void DropReward();
    engine::Vec3 DropPoint(float rest) const; // `rest` over the ground under the enemy

    bool coloursKept_ = false; // the scene's own colours below are read
    engine::Color barColour_{1, 1, 1, 1};
    engine::Color markColour_{1, 1, 1, 1};
};
