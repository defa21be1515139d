#pragma once
#include <string>
#include <vector>

#include "combat/WeaponBase.h"
#include "platform/scene/Template.h"

namespace engine {
class AudioSource;
class Camera;
} // namespace engine

// One weapon: fire rate, ammunition and reload, spread, muzzle points in turn, muzzle flash,
// ejected shells, sound, a spinning barrel, and optional lock-on to a target that the
// projectiles it fires are handed.
class WeaponLauncher : public WeaponBase {
    TRIFORM_COMPONENT(WeaponLauncher, WeaponBase)
public:
    bool OnActive = false;
    bool OnScreenAiming = false;
    std::vector<engine::Ref<engine::SceneObject>> MissileOuter;
    engine::TemplateRef Missile;
    float FireRate = 0.1f;
    float Spread = 1;
    float ForceShoot = 8000;
    int NumBullet = 1;
    int Ammo = 10;
    int AmmoMax = 10;
    bool InfinityAmmo = false;
    float ReloadTime = 1;
    bool ShowHUD = false;
    int MaxAimRange = 10000;
    bool ShowCrosshair = false;
    std::string CrosshairTexture;
    std::string TargetLockOnTexture;
    std::string TargetLockedTexture;
    float DistanceLock = 200;
    float TimeToLock = 2;
    float AimDirection = 0.8f;
    bool Seeker = false;
    engine::TemplateRef Shell;
    float ShellLifeTime = 4;
    std::vector<engine::Ref<engine::SceneObject>> ShellOuter;
    int ShellOutForce = 300;
    engine::TemplateRef Muzzle;
    float MuzzleLifeTime = 2;
    std::vector<std::string> SoundGun;
    std::string SoundReloading;
    std::string SoundReloaded;

    float timetolockcount = 0;
    float nextFireTime = 0;
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 torqueTemp{0, 0, 0};
    float reloadTimeTemp = 0;
    engine::Ref<engine::AudioSource> audioSource;
    bool Reloading = false;
    float ReloadingProcess = 0;
    engine::TemplateRef CrosshairObject;
    engine::Ref<engine::SceneObject> crosshair;
    // Where the aim ray struck and what, at the last fixed step: kept while the launcher's lock-on
    // (Seeker) or its crosshair uses them (AimUsed); otherwise left as they were.
    engine::Vec3 AimPoint{0, 0, 0};
    engine::Ref<engine::SceneObject> AimObject;
    engine::Ref<engine::Camera> CurrentCamera;
    engine::Vec3 crosshairPos{0, 0, 0};
    int currentOuter = 0;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void Shoot();
    bool AimUsed() const { return Seeker || ShowCrosshair; }

    // Shots fired and projectiles made since the start (for the HUD and the tests).
    int shotCount() const { return shots_; }

    static void Describe(engine::TypeBuilder<WeaponLauncher>& t);

private:
    engine::Camera* AimCamera() const;
    void LockOn();
    void Reload();
    void FireProjectile(const engine::Vec3& position, const engine::Vec3& forward);

    engine::NameId missileTag_ = 0;
    bool missileTagKnown_ = false;
    int shots_ = 0;
};
