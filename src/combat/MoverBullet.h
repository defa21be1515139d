#pragma once
#include "combat/WeaponBase.h"

// A straight bullet: flies along its facing, speeding up to SpeedMax, and ends after Lifetime.
class MoverBullet : public WeaponBase {
    TRIFORM_COMPONENT(MoverBullet, WeaponBase)
public:
    int Lifetime = 1;
    float Speed = 80;
    float SpeedMax = 80;
    float SpeedMult = 1;
    float speedTemp = 0;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

    static void Describe(engine::TypeBuilder<MoverBullet>& t);

private:
    double endAt_ = 0;
};
