#pragma once
#include "combat/WeaponBase.h"

// A homing missile: flies with jitter and acceleration, turns toward its Target (dropping it when
// it leaves the lock cone), looks for a new one every DurationLock + 2 frames when a Seeker, and
// bursts half a second before its LifeTime is up.
class MoverMissile : public WeaponBase {
    TRIFORM_COMPONENT(MoverMissile, WeaponBase)
public:
    float Damping = 3;
    float Speed = 80;
    float SpeedMax = 80;
    float SpeedMult = 1;
    engine::Vec3 Noise{0, 0, 0};
    float TargetLockDirection = 0.5f;
    int DistanceLock = 70;
    int DurationLock = 40;
    bool Seeker = false;
    float LifeTime = 5;
    bool locked = false;
    int timetorock = 0;
    float timeCount = 0;
    float speedTemp = 0;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

    static void Describe(engine::TypeBuilder<MoverMissile>& t);

private:
    void Search();
    double endAt_ = 0;
};
