/*
 * Aims, locks on, fires and reloads one weapon. FixedUpdate casts the aim ray into AimPoint and
 * AimObject; Update then lets LockOn choose the target from AimObject or the nearest tagged
 * object, runs Reload and places the crosshair. Shoot spends ammunition, spawns the effects and
 * hands each projectile its owner, tags and target through FireProjectile. Aiming and reloading
 * run only while OnActive is set, whereas Shoot does not look at that flag. A lost target and the
 * start of a reload both restart the lock delay through timetolockcount.
 */
#include "combat/WeaponLauncher.h"

#include <cmath>

#include "combat/DamageBase.h"
#include "combat/ObjectPoolManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/VirtualInput.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

void WeaponLauncher::Describe(TypeBuilder<WeaponLauncher>& t) {
    t.Field("OnActive", &WeaponLauncher::OnActive)
        .Field("OnScreenAiming", &WeaponLauncher::OnScreenAiming)
        .Field("MissileOuter", &WeaponLauncher::MissileOuter)
        .Field("Missile", &WeaponLauncher::Missile)
        .Field("FireRate", &WeaponLauncher::FireRate)
        .Field("Spread", &WeaponLauncher::Spread)
        .Field("ForceShoot", &WeaponLauncher::ForceShoot)
        .Field("NumBullet", &WeaponLauncher::NumBullet)
        .Field("Ammo", &WeaponLauncher::Ammo)
        .Field("AmmoMax", &WeaponLauncher::AmmoMax)
        .Field("InfinityAmmo", &WeaponLauncher::InfinityAmmo)
        .Field("ReloadTime", &WeaponLauncher::ReloadTime)
        .Field("ShowHUD", &WeaponLauncher::ShowHUD)
        .Field("MaxAimRange", &WeaponLauncher::MaxAimRange)
        .Field("ShowCrosshair", &WeaponLauncher::ShowCrosshair)
        .Field("CrosshairTexture", &WeaponLauncher::CrosshairTexture)
        .Field("TargetLockOnTexture", &WeaponLauncher::TargetLockOnTexture)
        .Field("TargetLockedTexture", &WeaponLauncher::TargetLockedTexture)
        .Field("DistanceLock", &WeaponLauncher::DistanceLock)
        .Field("TimeToLock", &WeaponLauncher::TimeToLock)
        .Field("AimDirection", &WeaponLauncher::AimDirection)
        .Field("Seeker", &WeaponLauncher::Seeker)
        .Field("Shell", &WeaponLauncher::Shell)
        .Field("ShellLifeTime", &WeaponLauncher::ShellLifeTime)
        .Field("ShellOuter", &WeaponLauncher::ShellOuter)
        .Field("ShellOutForce", &WeaponLauncher::ShellOutForce)
        .Field("Muzzle", &WeaponLauncher::Muzzle)
        .Field("MuzzleLifeTime", &WeaponLauncher::MuzzleLifeTime)
        .Field("SoundGun", &WeaponLauncher::SoundGun)
        .Field("SoundReloading", &WeaponLauncher::SoundReloading)
        .Field("SoundReloaded", &WeaponLauncher::SoundReloaded)
        .Field("CrosshairObject", &WeaponLauncher::CrosshairObject)
        .Field("CurrentCamera", &WeaponLauncher::CurrentCamera)
        .Method("Shoot", &WeaponLauncher::Shoot);
}

void WeaponLauncher::Start() {
    // An owner set beforehand is kept; otherwise the root of the hierarchy counts as the shooter.
    if (!Owner) Owner = &transform().root()->gameObject();
    if (!audioSource) {
        audioSource = gameObject().GetComponent<AudioSource>();
        if (!audioSource) audioSource = gameObject().AddComponent<AudioSource>();
    }
    if (CrosshairObject)
        crosshair = ObjectPoolManager::Spawn(CrosshairObject, transform().position(), transform().rotation());
    // The projectile's own tag: the aiming ray looks through the launcher's own shots.
    missileTagKnown_ = false;
    if (Missile.tree) {
        const auto it = Missile.tree->find("tag");
        // A template with no tag, or one that is not a string, is matched as "Untagged".
        missileTag_ = InternName(it != Missile.tree->end() && it->is_string() ? it->get<std::string>() : "Untagged");
        missileTagKnown_ = true;
    }
}

// Tries the assigned camera first, then the one on the "MainCamera" object, then whichever camera
// the world finds; the result may still be null.
Camera* WeaponLauncher::AimCamera() const {
    if (Camera* c = CurrentCamera.Get()) return c;
    if (SceneObject* main = TheWorld().FindWithTag("MainCamera"))
        if (auto* c = main->GetComponent<Camera>()) return c;
    return TheWorld().FindObjectOfType<Camera>();
}

void WeaponLauncher::Update() {
    if (!OnActive) return;
    const float dt = Time::DeltaTime();
    if (SceneObject* barrel = TorqueObject.Get()) barrel->transform().Rotate(torqueTemp * dt);
    // The spin fades by a share of itself each frame: at dt = 0.02 it loses 2 percent, until Shoot
    // sets it afresh.
    torqueTemp = Lerp(torqueTemp, Vec3(0.0f), dt);
    if (Seeker) LockOn();
    Reload();
    if (ShowCrosshair)
        if (Camera* cam = AimCamera()) crosshairPos = cam->WorldToScreenPoint(AimPoint);
}

namespace {
// Unit direction from `from` to `to` and the distance; a zero direction when they meet.
Vec3 DirectionTo(const Vec3& from, const Vec3& to, float& distance) {
    const Vec3 d = to - from;
    distance = glm::length(d);
    return distance > 1e-6f ? d / distance : Vec3(0.0f);
}
} // namespace

void WeaponLauncher::LockOn() {
    const float now = static_cast<float>(Time::Now());
    const Vec3 position = transform().position();
    const Vec3 forward = transform().forward();
    // With TimeToLock = 2 and the count restarted at 10 s, a new target is accepted only after 12
    // s.
    const bool timeUp = timetolockcount + TimeToLock < now;
    SceneObject* aimed = AimObject.Get();
    for (NameId tag : TargetTagIds()) {
        // An aimed object with this tag takes precedence over the nearest one, even while the
        // delay is running. Tags are walked in order and a later match overwrites target, so the
        // last matching tag wins.
        if (aimed && aimed->CompareTag(tag)) {
            if (timeUp) target = aimed;
            continue;
        }
        SceneObject* nearest = nullptr;
        float nearestDistance = 0;
        for (SceneObject* o : TheWorld().TaggedObjects(tag)) {
            if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
            float distance = 0;
            const Vec3 dir = DirectionTo(position, o->transform().position(), distance);
            // Both vectors have unit length, so the dot product is the cosine of the angle off the
            // nose: 0.8 admits about 37 degrees to each side.
            if (glm::dot(dir, forward) < AimDirection || distance >= DistanceLock) continue;
            if (!nearest || distance < nearestDistance) {
                nearest = o;
                nearestDistance = distance;
            }
        }
        if (nearest && timeUp) target = nearest;
    }
    // The held target is tested every frame, including one just chosen through AimObject, which
    // skipped the range and cone tests above. Losing it restarts the delay.
    if (SceneObject* locked = target.Get()) {
        float distance = 0;
        const Vec3 dir = DirectionTo(position, locked->transform().position(), distance);
        if (distance > DistanceLock || glm::dot(dir, forward) <= AimDirection) {
            timetolockcount = now;
            target = nullptr;
        }
    }
}

void WeaponLauncher::Reload() {
    // A weapon that never runs out never reloads (its count only dips to 0 between shots).
    if (InfinityAmmo) return;
    const float now = static_cast<float>(Time::Now());
    // Runs once per empty magazine, since Reloading then stays true until the refill. The lock is
    // dropped, so it has to be earned again.
    if (!Reloading && Ammo < 1) {
        timetolockcount = now;
        target = nullptr;
        Reloading = true;
        reloadTimeTemp = now;
        if (audioSource && !SoundReloading.empty()) audioSource->PlayOneShot(SoundReloading);
    }
    if (!Reloading) return;
    // Falls from 1 to 0 as the reload proceeds: with ReloadTime = 2, half a second in gives 0.5 *
    // 1.5 = 0.75. A ReloadTime of zero avoids the division and refills in this same call.
    ReloadingProcess = ReloadTime > 0 ? (1 / ReloadTime) * (reloadTimeTemp + ReloadTime - now) : 0;
    if (reloadTimeTemp + ReloadTime <= now) {
        Reloading = false;
        ReloadingProcess = 0;
        if (audioSource && !SoundReloaded.empty()) audioSource->PlayOneShot(SoundReloaded);
        Ammo = AmmoMax;
    }
}

void WeaponLauncher::FixedUpdate() {
    // Only the lock-on and the crosshair read where the aim ray strikes: the enemies' guns cast
    // none (theirs started inside their own bodies, a ray every step each).
    if (!OnActive || !AimUsed()) return;
    Vec3 origin = transform().position();
    Vec3 direction = transform().forward();
    if (OnScreenAiming) {
        const VirtualInput* in = VirtualInput::Current();
        // Without a camera or an input the ray stays on the launcher's own position and forward
        // direction.
        if (Camera* cam = AimCamera(); cam && in) {
            const Ray ray = cam->ScreenPointToRay(Vec3(in->Mouse().position, 0.0f));
            origin = ray.origin;
            direction = ray.direction;
        }
    }
    const float range = static_cast<float>(MaxAimRange);
    RaycastHit hit;
    // Pickups and other trigger volumes are looked through.
    if (!Physics::Raycast(origin, direction, hit, range, kAllLayers, QueryTriggerInteraction::Ignore)) {
        // A miss still yields a point at full range for the crosshair, and clears AimObject so
        // that LockOn falls back to the nearest object.
        AimPoint = origin + direction * range;
        AimObject = nullptr;
        return;
    }
    SceneObject& struck = hit.collider->gameObject();
    // Hitting a projectile of its own kind keeps the previous aim, so a shot in flight does not
    // pull the aim point towards the launcher.
    if (missileTagKnown_ && struck.CompareTag(missileTag_)) return;
    AimPoint = hit.point;
    AimObject = &struck;
}

void WeaponLauncher::Shoot() {
    // One round is put in for each call and taken out by the shot, so the ammunition test never
    // stops an endless weapon.
    if (InfinityAmmo) Ammo = 1;
    else if (Ammo < 1) return;
    const float now = static_cast<float>(Time::Now());
    if (now <= nextFireTime + FireRate) return;
    // The time is set here and moved on by FireRate at the end, while the test above adds FireRate
    // again. With FireRate = 0.1, a shot at 5.0 leaves 5.1, and the next one passes after 5.2.
    nextFireTime = now;
    torqueTemp = TorqueSpeedAxis;
    --Ammo;
    ++shots_;

    Transform* muzzle = &transform();
    if (!MissileOuter.empty()) {
        // An empty entry fires from the launcher itself but still uses up its turn; three entries
        // go 0, 1, 2, 0.
        if (SceneObject* point = MissileOuter[static_cast<std::size_t>(currentOuter)].Get())
            muzzle = &point->transform();
        currentOuter = (currentOuter + 1) % static_cast<int>(MissileOuter.size());
    }
    const Vec3 position = muzzle->position();
    const Quat rotation = muzzle->rotation();
    // The flash rides on the muzzle it came out of.
    if (Muzzle) ObjectPoolManager::Spawn(Muzzle, position, rotation, muzzle, MuzzleLifeTime);

    if (Missile) {
        Random& random = TheWorld().random();
        const Vec3 forward = transform().forward();
        for (int i = 0; i < NumBullet; ++i) {
            // Each axis is offset separately and scaled down by 100: Spread = 1 shifts the unit
            // forward vector by at most 0.01 per axis. The base direction is the launcher's, not
            // the muzzle's.
            const Vec3 spread(random.Range(-Spread, Spread), random.Range(-Spread, Spread),
                              random.Range(-Spread, Spread));
            FireProjectile(position, forward + spread / 100.0f);
        }
    }

    if (Shell) {
        Transform* out = &transform();
        // currentOuter counts over MissileOuter, which may be longer than this list: index 3 with
        // two shell points gives 3 % 2 = 1.
        if (!ShellOuter.empty())
            if (SceneObject* point = ShellOuter[static_cast<std::size_t>(currentOuter) % ShellOuter.size()].Get())
                out = &point->transform();
        Random& random = TheWorld().random();
        // Only the shell's orientation is random; the push below follows the forward axis of the
        // ejection point.
        const Quat spin = QuatFromEuler({random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f)});
        if (SceneObject* shell = ObjectPoolManager::Spawn(Shell, out->position(), spin, nullptr, ShellLifeTime))
            if (auto* body = shell->GetComponent<Rigidbody>())
                body->AddForce(out->forward() * static_cast<float>(ShellOutForce));
    }

    if (audioSource && !SoundGun.empty())
        audioSource->PlayOneShot(SoundGun[static_cast<std::size_t>(TheWorld().random().Range(0, static_cast<int>(SoundGun.size())))]);

    nextFireTime += FireRate;
}

void WeaponLauncher::FireProjectile(const Vec3& position, const Vec3& direction) {
    SceneObject* copy = ObjectPoolManager::Spawn(Missile, position, LookRotation(glm::normalize(direction)));
    // The round has already been spent by now, so a failed spawn still costs ammunition.
    if (!copy) return;
    SceneObject* owner = Owner.Get();
    if (auto* damage = copy->GetComponent<DamageBase>()) {
        damage->Owner = owner;
        damage->TargetTag = TargetTag;
        damage->IgnoreTag = IgnoreTag;
        damage->IgnoreSelf(owner);
    }
    // Looked up apart from the damage component, as a projectile may have either, both or neither.
    // The target is the one held at the moment of firing, and is empty when nothing is locked.
    if (auto* weapon = copy->GetComponent<WeaponBase>()) {
        weapon->Owner = owner;
        weapon->Target = target;
        weapon->SetTargetTag(TargetTag);
        weapon->IgnoreTag = IgnoreTag;
    }
    if (RigidbodyProjectile) {
        if (auto* body = copy->GetComponent<Rigidbody>()) {
            // The projectile starts with its owner's velocity, so a shot from a moving body keeps
            // that motion in addition to the push. With no owner body, its velocity is left alone.
            if (owner)
                if (auto* ownerBody = owner->GetComponent<Rigidbody>()) body->SetVelocity(ownerBody->velocity());
            body->AddForce(direction * ForceShoot);
        }
    }
}
