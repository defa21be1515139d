// The weapon kit: launcher fire control, projectiles, damage, ray shots, enemy aiming, pooling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GameFixture.h"
#include "combat/AILook.h"
#include "combat/Damage.h"
#include "combat/HealthManager.h"
#include "combat/KitCopy.h"
#include "combat/MoverBullet.h"
#include "combat/MoverMissile.h"
#include "combat/ObjectPoolManager.h"
#include "combat/RayShoot.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "level/EnemyHealthManager.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Template.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {

// Records both damage messages.
class KitHurt : public Component {
    TRIFORM_COMPONENT(KitHurt, Component)
public:
    // Two lists, because the message name is part of what the tests check: bullets, missiles and
    // enemy rays arrive as ApplyDamage, while explosions and the player's rays arrive as
    // ReceiveDamage. Each entry is one message, so a list's size also shows a double hit.
    std::vector<float> applied, received;
    void ApplyDamage(float d) { applied.push_back(d); }
    void ReceiveDamage(float d) { received.push_back(d); }
    static void Describe(TypeBuilder<KitHurt>& t) {
        t.Method("ApplyDamage", &KitHurt::ApplyDamage).Method("ReceiveDamage", &KitHurt::ReceiveDamage);
    }
};

// Builds a template from inline JSON, so no asset file is read; the path is just the label it
// carries. Each call parses anew and yields its own shared, immutable Json, which lives as long as
// some TemplateRef holds it.
TemplateRef Tmpl(std::string path, std::string_view json) {
    return TemplateRef{std::move(path), std::make_shared<const Json>(Json::parse(json))};
}

// A bullet that flies 30 m/s for 2 s and deals 25 on a hit.
const char* kBullet = R"({"name":"KitBullet","tag":"Bullet","components":[
  {"type":"SphereCollider","radius":0.1,"isTrigger":true},
  {"type":"Rigidbody","useGravity":false},
  {"type":"MoverBullet","Lifetime":2,"Speed":30,"SpeedMax":30},
  {"type":"Damage","Damage":25}]})";

// One fresh world per Kit. The tests that loop over cases build a Kit inside the loop, so no
// target, pool or clock carries over from one case to the next. Pointers handed out by its helpers
// belong to that world and must not outlive the Kit.
struct Kit {
    GameFixture f;
    World& world() { return f.w.world; }

    Kit() {
        // Has to come before the first AddComponent<KitHurt>. It runs again for every Kit, so
        // registering the same type repeatedly must stay harmless.
        TypeRegistry::Register<KitHurt>();
        world().activeScene(); // scene for objects made in code
    }
    SceneObject* Obj(std::string name, Vec3 at, std::string_view tag = {}) {
        SceneObject* o = world().CreateObject(std::move(name));
        o->transform().SetPosition(at);
        if (!tag.empty()) o->SetTag(tag);
        return o;
    }
    // A static target with a collider and a damage recorder.
    SceneObject* Target(std::string name, Vec3 at, std::string_view tag, float radius = 0.5f) {
        // The sphere is centred on `at`, so a shot along +z meets it `radius` earlier: a target at
        // z = 10 with the default 0.5 is struck at 9.5.
        SceneObject* o = Obj(std::move(name), at, tag);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        o->AddComponent<KitHurt>();
        return o;
    }
    // A launcher on its own object facing +z; not under a controller, so active by hand.
    WeaponLauncher* Launcher(Vec3 at = {0, 1, 0}, TemplateRef missile = {}) {
        SceneObject* o = Obj("Gun", at);
        auto* l = o->AddComponent<WeaponLauncher>();
        l->Missile = std::move(missile);
        l->InfinityAmmo = true;
        // With no delay and no spread a shot can leave on every frame, straight along +z. Tests
        // about cadence or scatter set these two again afterwards. The missile may stay empty:
        // such a launcher still counts its shots.
        l->FireRate = 0;
        l->Spread = 0;
        l->OnActive = true;
        return l;
    }
    // Counts spawned copies by name through their KitCopy component. Inactive ones are skipped, so
    // a copy waiting in the pool, or one prepared but not yet used, does not count as in play.
    int Count(std::string_view name) {
        int n = 0;
        for (Component* c : world().FindObjectsOfType<KitCopy>())
            if (c->gameObject().name() == name && c->gameObject().activeInHierarchy()) ++n;
        return n;
    }
    // Time moves in whole frames, 60 to the second, rounded to the nearest: 0.55 s is 33 frames.
    // Rounding rather than truncating keeps a product that lands just under a whole number from
    // losing a frame.
    void Seconds(float s) { f.w.Step(static_cast<int>(std::lround(s * 60))); }
};

// Shot times of a launcher fired every frame for `seconds`.
std::vector<double> ShotTimes(Kit& k, WeaponLauncher* l, float seconds) {
    std::vector<double> times;
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
        // Shoot gives no answer about whether a round left; a launcher still waiting out its fire
        // rate ignores the call. Comparing the counter before and after tells the two apart, and
        // the time is read before the step so it belongs to the frame of the shot.
        const int before = l->shotCount();
        l->Shoot();
        if (l->shotCount() != before) times.push_back(Time::Now());
        k.f.w.Step();
    }
    return times;
}

} // namespace

TEST(WeaponKit, ShotsOfOneLauncherAreAtLeastTwiceTheFireRateApart) {
    struct Case { float fireRate; float seconds; int most; };
    // The limits follow from a gap of twice the fire rate: at 0.5 shots are 1 s apart, so 3 s hold
    // at most three (0, 1 and 2 s); at 0.1 the gap is 0.2 s and 2 s hold ten; at 0 each of the 30
    // frames in half a second may fire. One fewer is accepted, since a gap can end a frame late.
    for (const Case c : {Case{0.5f, 3.0f, 3}, Case{0.1f, 2.0f, 10}, Case{0.0f, 0.5f, 30}}) {
        Kit k;
        WeaponLauncher* l = k.Launcher();
        l->FireRate = c.fireRate;
        k.f.w.Step();
        const std::vector<double> times = ShotTimes(k, l, c.seconds);
        SCOPED_TRACE(c.fireRate);
        ASSERT_FALSE(times.empty());
        EXPECT_LE(static_cast<int>(times.size()), c.most);
        EXPECT_GE(static_cast<int>(times.size()), c.most - 1);
        // The small allowance covers rounding when the gap falls exactly on a frame boundary.
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 2 * c.fireRate - 1e-4);
    }
}

TEST(WeaponKit, OneRoundThenAReloadWithBothSoundsRefillsTheMagazine) {
    Kit k;
    WeaponLauncher* l = k.Launcher();
    l->InfinityAmmo = false;
    l->Ammo = 1;
    l->AmmoMax = 6;
    l->ReloadTime = 1;
    l->SoundReloading = "gen:coin";
    l->SoundReloaded = "gen:coin";
    l->SoundGun = {"gen:hit"};
    k.f.w.Step();
    // Play counts are compared against this baseline rather than zero. The shot below moves it on
    // by one, so the later checks of +1 and +2 stand for the start and the end of the reload.
    int sounds = l->audioSource->playCount();
    l->Shoot();
    EXPECT_EQ(l->shotCount(), 1);
    EXPECT_EQ(l->audioSource->playCount(), ++sounds) << "the report";
    EXPECT_EQ(l->Ammo, 0);
    k.f.w.Step();
    l->Shoot(); // empty: nothing
    EXPECT_EQ(l->shotCount(), 1);
    EXPECT_TRUE(l->Reloading);
    EXPECT_EQ(l->audioSource->playCount(), sounds + 1);
    k.Seconds(0.5f);
    // Half way through a reload of 1 s, elapsed time, remaining time and fraction all read 0.5, so
    // this check does not settle which of them the field holds. The tolerance is three frames.
    EXPECT_NEAR(l->ReloadingProcess, 0.5f, 0.05f);
    EXPECT_EQ(l->Ammo, 0);
    // Together with the half second before it this makes 1.05 s, three frames past the reload
    // time.
    k.Seconds(0.55f);
    EXPECT_FALSE(l->Reloading);
    // The magazine is filled to AmmoMax, not to the single round it started with.
    EXPECT_EQ(l->Ammo, 6);
    EXPECT_EQ(l->audioSource->playCount(), sounds + 2);
    l->Shoot();
    EXPECT_EQ(l->shotCount(), 2);
}

TEST(WeaponKit, ThreeProjectilesAShotSpreadWithinFiveHundredths) {
    Kit k;
    WeaponLauncher* l = k.Launcher({0, 1, 0}, Tmpl("kit/bullet", kBullet));
    l->NumBullet = 3;
    l->Spread = 5;
    k.f.w.Step();
    l->Shoot();
    std::vector<Vec3> dirs;
    // Read before any step, straight after the shot. No muzzle flash is set, so the three bullets
    // are the only copies in the world and the count below can be exact.
    for (KitCopy* c : k.world().FindObjectsOfType<KitCopy>()) dirs.push_back(c->transform().forward());
    ASSERT_EQ(dirs.size(), 3u);
    bool deviates = false;
    for (const Vec3& d : dirs) {
        // forward + (a, b, c) / 100 normalised: the sideways parts over the forward one stay
        // within 0.05 / 0.95.
        EXPECT_LE(std::abs(d.x / d.z), 0.05f / 0.95f + 1e-5f);
        EXPECT_LE(std::abs(d.y / d.z), 0.05f / 0.95f + 1e-5f);
        // The bounds above would also pass if the spread were never applied; this makes sure at
        // least one round really left the axis.
        deviates = deviates || std::abs(d.x) > 1e-4f || std::abs(d.y) > 1e-4f;
    }
    EXPECT_TRUE(deviates);
}

TEST(WeaponKit, MuzzlePointsTakeTurnsAndTheFlashRidesTheOneThatFired) {
    Kit k;
    WeaponLauncher* l = k.Launcher({0, 1, 0}, Tmpl("kit/bullet", kBullet));
    SceneObject* left = k.Obj("Left", {-1, 1, 0});
    SceneObject* right = k.Obj("Right", {1, 1, 0});
    left->transform().SetParent(&l->transform());
    right->transform().SetParent(&l->transform());
    l->MissileOuter = {left, right};
    l->Muzzle = Tmpl("kit/flash", R"({"name":"Flash"})");
    k.f.w.Step();
    std::vector<float> xs;
    for (int shot = 0; shot < 4; ++shot) {
        l->Shoot();
        SceneObject* newest = nullptr;
        // Flashes are copies too, hence the test on the name. The previous round was destroyed and
        // a step taken, so only the new bullet can match.
        for (KitCopy* c : k.world().FindObjectsOfType<KitCopy>())
            if (c->gameObject().name() == "KitBullet") newest = &c->gameObject();
        ASSERT_NE(newest, nullptr);
        // Taken before the bullet has moved, so it is the x of the muzzle point that fired and can
        // be compared exactly below.
        xs.push_back(newest->transform().position().x);
        Destroy(newest);
        k.f.w.Step();
    }
    EXPECT_EQ(xs, (std::vector<float>{-1, 1, -1, 1}));
    // Flashes hang under the point that fired and are still there after these few frames: four
    // shots taken in turn leave two children on each.
    EXPECT_EQ(left->transform().childCount(), 2);
    EXPECT_EQ(right->transform().childCount(), 2);
}

TEST(WeaponKit, TheLockOnAndTheCrosshairAimUpToTheLaunchersRange) {
    struct Case {
        bool seeker, crosshair;
        float z; // of a 0.5 m sphere ahead; the range is 60 m
        bool struck;
    };
    const Case cases[] = {
        {true, false, 60.3f, true}, // its near side 59.8 m out
        {false, true, 60.3f, true},
        {true, true, 60.3f, true},
        {true, false, 60.7f, false},
        {false, true, 60.7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seeker " + std::to_string(c.seeker) + " crosshair " + std::to_string(c.crosshair) + " at " +
                     std::to_string(c.z));
        Kit k;
        WeaponLauncher* l = k.Launcher({0, 1, 0});
        // The range is measured to the surface that is struck, not to the target's centre. At 60.3
        // the near side is 59.8 m out and counts; at 60.7 it is 60.2 m out and does not, although
        // the two centres differ by only 0.4 m.
        l->MaxAimRange = 60;
        l->Seeker = c.seeker;
        l->ShowCrosshair = c.crosshair;
        SceneObject* target = k.Target("Foe", {0, 1, c.z}, "Enemy");
        k.Seconds(0.1f);
        EXPECT_EQ(l->AimObject.Get(), c.struck ? target : nullptr);
        // With nothing struck the aim point does not vanish but falls back to the full range along
        // the barrel, here z = 60.
        EXPECT_NEAR(l->AimPoint.z, c.struck ? c.z - 0.5f : 60.0f, 1e-3f);
    }
}

TEST(WeaponKit, ControllerCollectsInHierarchyOrderAndOnlyTheCurrentLauncherAimsLocksAndSpins) {
    Kit k;
    SceneObject* car = k.Obj("Car", {0, 1, 0});
    auto* controller = car->AddComponent<WeaponController>();
    SceneObject* a = k.Obj("A", {0, 1, 0});
    SceneObject* b = k.Obj("B", {0, 1, 0});
    SceneObject* barrel = k.Obj("Barrel", {0, 1, 0});
    a->transform().SetParent(&car->transform());
    b->transform().SetParent(&car->transform());
    auto* first = a->AddComponent<WeaponLauncher>();
    auto* second = b->AddComponent<WeaponLauncher>();
    for (WeaponLauncher* l : {first, second}) {
        l->InfinityAmmo = true;
        l->Seeker = true;
        l->TimeToLock = 0;
        // Both launchers drive the same barrel on purpose: if the one not selected turned it as
        // well, the angle measured at the end of the test would double.
        l->TorqueObject = barrel;
        l->TorqueSpeedAxis = {0, 0, 900};
    }
    // The launchers are given no tags of their own here; the lock found below shows that the
    // controller hands its list on to them. It is therefore set before the launchers are
    // collected.
    controller->TargetTag = {"Enemy"};
    controller->Awake(); // collect again now that the launchers exist
    ASSERT_EQ(controller->WeaponLists.size(), 2u);
    EXPECT_EQ(controller->WeaponLists[0].Get(), first);
    EXPECT_EQ(controller->WeaponLists[1].Get(), second);
    k.Target("Foe", {0, 1, 10}, "Enemy");
    k.Seconds(0.2f);
    EXPECT_TRUE(first->OnActive);
    EXPECT_FALSE(second->OnActive);
    EXPECT_NE(first->target.Get(), nullptr);
    EXPECT_EQ(first->AimObject->name(), "Foe");
    EXPECT_EQ(second->target.Get(), nullptr);
    EXPECT_EQ(second->AimObject.Get(), nullptr);

    // Past the end only the index is kept; the inactive one still fires when told.
    controller->LaunchWeapon(5);
    // An index past the list is stored as it stands, without clamping or wrapping, and no launcher
    // fires. Code that reads CurrentWeapon must expect a value outside WeaponLists.
    EXPECT_EQ(controller->CurrentWeapon, 5);
    EXPECT_EQ(first->shotCount() + second->shotCount(), 0);
    controller->LaunchWeapon(0);
    // Firing does not depend on OnActive; that flag governs aiming, locking and spinning. This
    // launcher is not the current one, yet its counter goes up.
    second->Shoot();
    EXPECT_EQ(first->shotCount(), 1);
    EXPECT_EQ(second->shotCount(), 1);
    const Quat before = barrel->transform().rotation();
    k.f.w.Step(); // only the current one turns the barrel
    // The rotation made in this single step, as an angle. At 900 degrees a second one launcher
    // turns the barrel 15 degrees a frame; two would give 30, far outside the tolerance.
    const float turned = glm::degrees(glm::angle(glm::inverse(before) * barrel->transform().rotation()));
    EXPECT_NEAR(turned, 900.0f / 60.0f, 0.5f);
}

TEST(WeaponKit, LockOnWaitsTimeToLockAndDropsOutsideTheConeOrRange) {
    Kit k;
    WeaponLauncher* l = k.Launcher();
    l->Seeker = true;
    l->TimeToLock = 1;
    l->DistanceLock = 50;
    // The cosine of the angle off the forward axis is 20 / 20.2 = 0.99 for Foe and 2 / 10.2 = 0.20
    // for Aside, so the limit of 0.8 takes the first and leaves out the second although it is
    // nearer.
    l->AimDirection = 0.8f;
    l->SetTargetTag({"Enemy"});
    SceneObject* foe = k.Target("Foe", {3, 1, 20}, "Enemy"); // in the cone, off the aiming ray
    k.Target("Gone", {0, 1, 10}, "Enemy")->SetActive(false);    // nearer, but not in play
    k.Target("Aside", {10, 1, 2}, "Enemy");                      // nearer, outside the cone
    // 0.9 s and then 0.2 s more bracket the lock time of 1 s: not yet locked at the first check,
    // locked at the second. The same pair is used again after the lock is lost.
    k.Seconds(0.9f);
    EXPECT_EQ(l->target.Get(), nullptr);
    k.Seconds(0.2f);
    EXPECT_EQ(l->target.Get(), foe);
    foe->transform().SetPosition({20, 1, 5}); // out of the cone
    // Losing a lock takes a single step; only gaining one has to wait.
    k.f.w.Step();
    EXPECT_EQ(l->target.Get(), nullptr);
    foe->transform().SetPosition({0.5f, 1, 20});
    k.Seconds(0.9f); // the clock restarted when the lock was lost
    EXPECT_EQ(l->target.Get(), nullptr);
    k.Seconds(0.2f);
    EXPECT_EQ(l->target.Get(), foe);
    foe->transform().SetPosition({20, 1, 5});
    k.Seconds(1.2f);
    EXPECT_EQ(l->target.Get(), nullptr) << "nothing in the cone to lock on";
    foe->transform().SetPosition({0.5f, 1, 20});
    // Two frames are enough here because the wait counts from the moment the lock was lost, not
    // from the moment a target comes into the cone. The 1.2 s spent with nothing in view have
    // already used it up.
    k.f.w.Step(2);
    EXPECT_EQ(l->target.Get(), foe);
    // Still almost dead ahead, so the cone holds; it is the 60 m against a DistanceLock of 50 that
    // breaks the lock.
    foe->transform().SetPosition({0.5f, 1, 60}); // too far
    k.f.w.Step();
    EXPECT_EQ(l->target.Get(), nullptr);
}

namespace {
// A wall of targets ahead, a launcher firing at it for 3 s, what the targets took and how many
// bullets are still about at the end.
struct Volley {
    int hits = 0;
    int flying = 0;
    // Copies the pool has built in all, in use or idle; stays 0 in a run without a pool.
    int made = 0;
};
Volley FireVolley(bool pooled) {
    Kit k;
    // Adding the component to an active object is all it takes to switch pooling on. It must be
    // there before the first shot, so that every bullet comes through the pool.
    if (pooled) k.Obj("WeaponSystem", {0, 0, 0})->AddComponent<ObjectPoolManager>();
    SceneObject* foe = k.Target("Foe", {0, 1, 15}, "Player", 1.0f);
    WeaponLauncher* l = k.Launcher({0, 1, 0}, Tmpl("kit/bullet", kBullet));
    l->FireRate = 0.1f;
    k.f.w.Step();
    for (int frame = 0; frame < 180; ++frame) {
        l->Shoot();
        k.f.w.Step();
    }
    // The Kit and its world end with this function, so the results are copied out as plain numbers
    // once the air is clear. 3 s is well over a bullet's lifetime of 2 s.
    k.Seconds(3); // every bullet has ended
    Volley v;
    v.hits = static_cast<int>(foe->GetComponent<KitHurt>()->applied.size());
    v.flying = k.Count("KitBullet");
    if (ObjectPoolManager* pool = ObjectPoolManager::Pool()) v.made = pool->MadeCount();
    return v;
}
} // namespace

TEST(WeaponKit, PooledAndFreshCopiesPlayTheSame) {
    const Volley fresh = FireVolley(false);
    const Volley pooled = FireVolley(true);
    // Shots are at least 0.2 s apart, 12 or 13 frames, so 180 frames hold 14 or 15 of them. The
    // floor of 13 leaves room for one less; the comparison with the pooled run is exact.
    EXPECT_GE(fresh.hits, 13);
    EXPECT_EQ(pooled.hits, fresh.hits);
    EXPECT_EQ(fresh.flying, 0);
    EXPECT_EQ(pooled.flying, 0);
    // A bullet covers the 14 m to the target's near side in a little under half a second, and with
    // a shot every 0.2 s about three are in the air at once. More copies than four would mean that
    // finished ones are not reused.
    EXPECT_LE(pooled.made, 4) << "a bullet lives half a second here: a handful of copies serve every shot";
}

TEST(WeaponKit, ThePoolServesWhileItIsOnAndCopiesLentToAParentComeHome) {
    Kit k;
    auto* pool = k.Obj("WeaponSystem", {0, 0, 0})->AddComponent<ObjectPoolManager>();
    const TemplateRef flash = Tmpl("kit/flash", R"({"name":"Flash"})");
    SceneObject* muzzle = k.Obj("Muzzle", {0, 1, 0});
    ASSERT_EQ(ObjectPoolManager::Pool(), pool);

    // The last argument lends the copy to a parent, as a muzzle flash is lent to its muzzle point;
    // the second copy has none. What differs on their return is where they wait.
    SceneObject* lent = ObjectPoolManager::Spawn(flash, {0, 1, 0}, QuatIdentity(), &muzzle->transform());
    SceneObject* free = ObjectPoolManager::Spawn(flash, {0, 1, 0}, QuatIdentity());
    ObjectPoolManager::End(*lent);
    ObjectPoolManager::End(*free);
    EXPECT_EQ(lent->transform().parent(), &pool->transform()) << "so it does not die with the muzzle";
    EXPECT_EQ(free->transform().parent(), nullptr) << "a free copy waits where it is";
    EXPECT_EQ(pool->IdleCount(), 2);

    // Its object switched off, the pool hands out nothing: copies are made fresh and destroyed.
    pool->gameObject().SetActive(false);
    EXPECT_EQ(ObjectPoolManager::Pool(), nullptr);
    SceneObject* fresh = ObjectPoolManager::Spawn(flash, {0, 1, 0}, QuatIdentity());
    EXPECT_NE(fresh, lent);
    EXPECT_NE(fresh, free);
    // The raw pointer must not be used once the copy is destroyed. The Ref is taken while it is
    // still alive and turns false when the object goes, which needs the step after End.
    const Ref<SceneObject> gone(fresh);
    ObjectPoolManager::End(*fresh);
    k.f.w.Step();
    EXPECT_FALSE(gone) << "destroyed, not kept";
    pool->gameObject().SetActive(true);
    EXPECT_EQ(ObjectPoolManager::Pool(), pool);
}

TEST(WeaponKit, ACopyIgnoresOnlyTheOwnerThatFiredItLast) {
    Kit k;
    SceneObject* round = k.Obj("Round", {0, 1, 0});
    auto* mine = round->AddComponent<SphereCollider>();
    auto* damage = round->AddComponent<Damage>();
    SceneObject* a = k.Target("GunnerA", {5, 1, 0}, "Enemy");
    SceneObject* b = k.Target("GunnerB", {-5, 1, 0}, "Enemy");
    SceneObject* part = k.Obj("Turret", {-5, 2, 0});
    // Makes the turret part of GunnerB's tree, so that B can be named as the owner through one of
    // its parts.
    part->transform().SetParent(&b->transform());
    auto* partCollider = part->AddComponent<BoxCollider>();
    Collider& ca = *a->GetComponent<SphereCollider>();
    Collider& cb = *b->GetComponent<SphereCollider>();

    damage->IgnoreSelf(a);
    EXPECT_TRUE(Physics::GetIgnoreCollision(*mine, ca));
    damage->IgnoreSelf(part); // fired from a part: the whole of its owner's root
    // A pooled copy is fired by one owner after another. If the earlier pairs were not undone, the
    // round would pass through everybody who had ever fired it.
    EXPECT_FALSE(Physics::GetIgnoreCollision(*mine, ca)) << "the last owner is forgotten";
    EXPECT_TRUE(Physics::GetIgnoreCollision(*mine, cb));
    EXPECT_TRUE(Physics::GetIgnoreCollision(*mine, *partCollider));
    // A repeated call must not clear the pairs on its way to setting them again.
    damage->IgnoreSelf(b); // the same owner again changes nothing
    EXPECT_TRUE(Physics::GetIgnoreCollision(*mine, cb));
    EXPECT_FALSE(Physics::GetIgnoreCollision(*mine, ca));
}

TEST(WeaponKit, HitsHurtByTheIgnoreRuleNeverTheOwnerOrTheirOwnKind) {
    struct Case { std::string_view tag; std::vector<std::string> ignore; bool hurt; };
    // Four rules in turn: with no ignore list a Player is hurt; with "Player" on the list he is
    // not; another tag is still hurt under that list; and a round never hurts something tagged
    // Bullet, its own kind, even when the list is empty.
    for (const Case& c : {Case{"Player", {}, true}, Case{"Player", {"Player"}, false}, Case{"Enemy", {"Player"}, true},
                          Case{"Bullet", {}, false}}) {
        Kit k;
        SceneObject* foe = k.Target("Foe", {0, 1, 8}, c.tag);
        WeaponLauncher* l = k.Launcher({0, 1, 0}, Tmpl("kit/bullet", kBullet));
        l->IgnoreTag = c.ignore;
        // The owner stands round the muzzle: its collider must not stop the shot.
        SceneObject* owner = k.Target("Owner", {0, 1, 0}, "Player", 1.0f);
        // Nothing but this field protects the owner: he is tagged Player, and in three of the four
        // cases "Player" is either hurt or simply not the tag under test. The round starts inside
        // his sphere, so it would strike him at once.
        l->Owner = owner;
        k.f.w.Step();
        l->Shoot();
        k.Seconds(1);
        SCOPED_TRACE(std::string(c.tag));
        EXPECT_EQ(foe->GetComponent<KitHurt>()->applied.size(), c.hurt ? 1u : 0u);
        EXPECT_TRUE(owner->GetComponent<KitHurt>()->applied.empty());
    }
}

namespace {
// Missile speeds are not in metres per second as the bullet's are. By the scale of the fast
// missile further down, where 6000 gives 120 m/s, this 500 is about 10 m/s, or 40 m over its
// LifeTime of 4 s.
const char* kMissile = R"({"name":"KitMissile","tag":"Missile","components":[
  {"type":"SphereCollider","radius":0.1,"isTrigger":true},
  {"type":"Rigidbody","useGravity":false},
  {"type":"MoverMissile","Speed":500,"SpeedMax":500,"Damping":3,"TargetLockDirection":0.5,
   "DistanceLock":100,"DurationLock":10,"Seeker":true,"LifeTime":4},
  {"type":"Damage","Damage":40}]})";

// Spawns the missile without a launcher, so the tags a launcher would pass on are set here. It
// flies along +z. The JSON must contain a MoverMissile, as the component is used without a check.
MoverMissile* LaunchMissile(Kit& /*k*/, Vec3 at, std::string_view json = kMissile) {
    SceneObject* m = ObjectPoolManager::Spawn(Tmpl("kit/missile", json), at, QuatIdentity());
    auto* mover = m->GetComponent<MoverMissile>();
    mover->SetTargetTag({"Enemy"});
    return mover;
}
} // namespace

TEST(WeaponKit, MissileSearchesOnEveryTwelfthFrameAndDropsATargetLeavingTheCone) {
    Kit k;
    SceneObject* foe = k.Target("Foe", {0, 50, 60}, "Enemy"); // in the cone, never reached
    MoverMissile* m = LaunchMissile(k, {0, 50, 0});
    int frames = 0;
    // The cap makes a search that never comes end in a failed comparison instead of an endless
    // loop.
    while (!m->Target && frames < 20) {
        k.f.w.Step();
        ++frames;
    }
    EXPECT_EQ(frames, 12) << "the counter runs 0 to 11 before the search";
    EXPECT_EQ(m->Target.Get(), foe);
    EXPECT_TRUE(m->locked);
    // Placed behind the missile along its own heading, not along the world's z, since it may have
    // turned toward the target by now. One step is enough to drop it: unlike the search, the cone
    // is not checked only every twelfth frame.
    foe->transform().SetPosition(m->transform().position() - m->transform().forward() * 20.0f);
    k.f.w.Step();
    EXPECT_EQ(m->Target.Get(), nullptr);
    EXPECT_FALSE(m->locked);
}

TEST(WeaponKit, LauncherHandsItsTargetTagsAndLockToTheMissile) {
    Kit k;
    SceneObject* foe = k.Target("Foe", {0, 50, 60}, "Enemy");
    WeaponLauncher* l = k.Launcher({0, 50, 0}, Tmpl("kit/missile", kMissile));
    l->SetTargetTag({"Enemy"});
    l->Seeker = true;
    l->TimeToLock = 0;
    k.f.w.Step(2);
    ASSERT_EQ(l->target.Get(), foe);
    l->Shoot();
    MoverMissile* m = k.world().FindObjectOfType<MoverMissile>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Target.Get(), foe);
    // Clearing the target that was handed over forces a search of its own. The template names no
    // tags, so finding Foe again within 12 frames proves that the launcher's list arrived.
    m->Target = nullptr;
    k.f.w.Step(12);
    EXPECT_EQ(m->Target.Get(), foe) << "its own search uses the launcher's tags";
}

TEST(WeaponKit, MissileEndsAtItsLifeTimeAndAFastOneStillStrikesAThinTarget) {
    {
        Kit k; // without a Damage there is no burst: it just ends when its time is up
        MoverMissile* m = LaunchMissile(k, {0, 500, 0}, R"({"name":"Dud","components":[
          {"type":"Rigidbody","useGravity":false},{"type":"MoverMissile","Speed":500,"LifeTime":2}]})");
        const Ref<SceneObject> ref(&m->gameObject());
        k.Seconds(1.9f);
        // Tests both ways a copy can end: destroyed, when the Ref is empty, or put back in a pool,
        // when the object remains but is inactive.
        EXPECT_TRUE(ref && ref->activeInHierarchy());
        k.Seconds(0.2f);
        EXPECT_FALSE(ref && ref->activeInHierarchy());
    }
    Kit k;
    SceneObject* post = k.Target("Post", {0, 50, 30}, "Player", 0.3f);
    LaunchMissile(k, {0, 50, 0}, R"({"name":"Fast","tag":"Missile","components":[
      {"type":"SphereCollider","radius":0.05,"isTrigger":true},{"type":"Rigidbody","useGravity":false},
      {"type":"MoverMissile","Speed":6000,"SpeedMax":6000,"LifeTime":4},{"type":"Damage","Damage":9}]})");
    k.Seconds(1);
    // One entry exactly: a round that jumps 2.4 m a step could pass a target 0.6 m thick between
    // two steps, and one that is caught must still strike only once.
    EXPECT_EQ(post->GetComponent<KitHurt>()->applied, std::vector<float>{9}) << "120 m/s, 2.4 m a step, 0.6 m target";
}

TEST(WeaponKit, MissileTurnsTowardItsTarget) {
    Kit k;
    SceneObject* foe = k.Target("Foe", {10, 50, 40}, "Enemy");
    MoverMissile* m = LaunchMissile(k, {0, 50, 0});
    // Set by hand so that the turn starts at once instead of after the twelve frames of a search.
    m->Target = foe;
    k.Seconds(0.5f);
    const Vec3 to = glm::normalize(foe->transform().position() - m->transform().position());
    // At launch this cosine is 40 / 41.2 = 0.97, so flying straight on would fail; 0.99 asks for a
    // heading within about 8 degrees.
    EXPECT_GT(glm::dot(to, m->transform().forward()), 0.99f);
    EXPECT_GT(m->transform().position().x, 0.1f);
}

TEST(WeaponKit, MissileWithLifeTimeFourBurstsAtThreeAndAHalfSeconds) {
    Kit k;
    // Fired into the open sky: nothing to hit.
    MoverMissile* m = LaunchMissile(k, {0, 500, 0});
    SceneObject* missile = &m->gameObject();
    const Ref<SceneObject> ref(missile);
    missile->GetComponent<Damage>()->Effect = Tmpl("kit/boom", R"({"name":"Boom"})");
    // A missile that carries a Damage bursts half a second before its LifeTime is up, 3.5 s for a
    // LifeTime of 4. This check at 3.45 s and the next at 3.55 s lie on either side of that
    // moment.
    k.Seconds(3.45f);
    EXPECT_TRUE(ref && ref->activeInHierarchy());
    EXPECT_EQ(k.Count("Boom"), 0);
    k.Seconds(0.1f);
    k.f.w.Step();
    EXPECT_FALSE(ref && ref->activeInHierarchy());
    EXPECT_EQ(k.Count("Boom"), 1);
}

TEST(WeaponKit, TimedDamageGoesOffByItselfAndHitsCountOnlyWhenHitActive) {
    // In the third case the round passes the target unhurt at 0.17 s, as hits do not count, and
    // ends by its timer between 1 and 2 s. In the fourth the timer of 0.1 s runs out after 3 m of
    // flight, before the target is reached.
    struct Case { bool hitActive; float timeActive; bool hurt; bool endedBy1s; bool endedBy2s; };
    // A round 5 m short of a target flying at it at 30 m/s: it reaches it at about 0.17 s.
    for (const Case c : {Case{true, 0, true, true, true}, Case{false, 0, false, true, true} /* neither: at once */,
                         Case{false, 1.5f, false, false, true}, Case{true, 0.1f, false, true, true}}) {
        Kit k;
        SceneObject* foe = k.Target("Foe", {0, 1, 5}, "Player");
        k.f.w.Step();
        SceneObject* round = ObjectPoolManager::Spawn(Tmpl("kit/bullet", kBullet), {0, 1, 0}, QuatIdentity());
        round->GetComponent<MoverBullet>()->Lifetime = 100;
        // Run again by hand because Spawn has already enabled the mover with the template's 2 s.
        // The long lifetime must take hold, or the mover's own end could be mistaken for the one
        // the Damage timer brings.
        round->GetComponent<MoverBullet>()->OnEnable();
        auto* d = round->GetComponent<Damage>();
        d->HitedActive = c.hitActive;
        d->TimeActive = c.timeActive;
        const Ref<SceneObject> ref(round);
        k.Seconds(1);
        SCOPED_TRACE(testing::Message() << c.hitActive << " " << c.timeActive);
        EXPECT_EQ(!foe->GetComponent<KitHurt>()->applied.empty(), c.hurt);
        EXPECT_EQ(!ref, c.endedBy1s);
        k.Seconds(1);
        EXPECT_EQ(!ref, c.endedBy2s);
    }
}

TEST(WeaponKit, ARoundHitsWhatMovesIntoIt) {
    Kit k;
    ObjectPoolManager::Spawn(Tmpl("kit/mine", R"({"name":"Mine","components":[
      {"type":"SphereCollider","radius":0.3,"isTrigger":true},{"type":"Rigidbody","useGravity":false},
      {"type":"MoverBullet","Lifetime":10,"Speed":0,"SpeedMax":0},{"type":"Damage","Damage":7}]})"),
                             {0, 1, 0}, QuatIdentity());
    SceneObject* walker = k.Target("Walker", {0, 1, 3}, "Player");
    walker->AddComponent<Rigidbody>()->useGravity = false;
    // Here the target does the moving. Its surface meets the resting round after 3 - 0.5 - 0.3 =
    // 2.2 m, at about 0.73 s, and 1.5 s carries it right through, so the single entry also rules
    // out a second hit on the way.
    walker->GetComponent<Rigidbody>()->SetVelocity({0, 0, -3});
    k.Seconds(1.5f);
    EXPECT_EQ(walker->GetComponent<KitHurt>()->applied, std::vector<float>{7});
}

TEST(WeaponKit, ExplosionHurtsAndThrowsOnlyEnemies) {
    Kit k;
    SceneObject* player = k.Target("Robot", {1, 0, 0}, "Player");
    SceneObject* soldier = k.Target("Soldier", {-1, 0, 0}, "Enemy");
    SceneObject* tank = k.Target("Tank", {0, 0, 2}, "EnemyCar");
    SceneObject* far = k.Target("FarSoldier", {0, 0, 30}, "Enemy");
    for (SceneObject* o : {player, soldier, tank}) o->AddComponent<Rigidbody>()->useGravity = false;
    k.f.w.Step();
    SceneObject* bomb = k.Obj("Bomb", {0, -0.5f, 0});
    auto* d = bomb->AddComponent<Damage>();
    d->Explosive = true;
    d->ExplosionRadius = 5;
    d->ExplosionForce = 200;
    // Has to be qualified: inside the class Damage the plain name means the class itself, not the
    // amount it inherits from DamageBase.
    d->DamageBase::Damage = 70;
    // Sets the blast off directly, with neither a hit nor a timer.
    d->Active();
    k.f.w.Step(2);
    EXPECT_TRUE(player->GetComponent<KitHurt>()->applied.empty());
    EXPECT_TRUE(player->GetComponent<KitHurt>()->received.empty());
    // Soldier is about 1.1 m from the bomb and Tank about 2.1 m, yet both take the full 70: inside
    // the radius the damage does not fall off with distance.
    EXPECT_EQ(soldier->GetComponent<KitHurt>()->received, std::vector<float>{70});
    EXPECT_EQ(tank->GetComponent<KitHurt>()->received, std::vector<float>{70});
    EXPECT_TRUE(far->GetComponent<KitHurt>()->received.empty());
    EXPECT_LT(soldier->GetComponent<Rigidbody>()->velocity().x, -0.1f);
    EXPECT_GT(soldier->GetComponent<Rigidbody>()->velocity().y, 0.1f) << "upward modifier";
    EXPECT_GT(tank->GetComponent<Rigidbody>()->velocity().z, 0.1f);
    EXPECT_NEAR(glm::length(player->GetComponent<Rigidbody>()->velocity()), 0.0f, 1e-4f);
}

namespace {
// A ray shot fired from `at` along +z by an owner standing there.
RayShoot* FireRay(Kit& k, Vec3 at, bool enemy, bool player) {
    SceneObject* shot = k.Obj("Ray", at);
    auto* ray = shot->AddComponent<RayShoot>();
    ray->Range = 50;
    ray->LifeTime = 0.5f;
    ray->DamageBase::Damage = 15;
    // These flags say who fired, not who is to be hit. The shot goes off in the steps that follow,
    // not on creation, so a caller can still set fields such as Explosion after this function
    // returns.
    ray->Enemy = enemy;
    ray->Player = player;
    return ray;
}
SceneObject* Form(Kit& k, std::string name, std::string_view flag) {
    SceneObject* o = k.Target(std::move(name), {0, 1, 10}, "Player");
    auto* health = o->AddComponent<HealthManager>();
    // Sets at most one of the three form flags; a string that matches none of them leaves all
    // three false.
    health->robot = flag == "robot";
    health->Car = flag == "car";
    health->Zebra = flag == "zebra";
    o->AddComponent<Animator>()->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
    return o;
}
std::string StateOf(SceneObject* o) {
    return std::string(NameOf(o->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).name));
}
} // namespace

TEST(WeaponKit, EnemyRayFlinchesOnlyTheZebraAndHurtsEveryForm) {
    for (std::string_view form : {"zebra", "robot", "car"}) {
        Kit k;
        SceneObject* o = Form(k, "Form", form);
        k.f.w.Step(3);
        FireRay(k, {0, 1, 0}, true, false);
        k.f.w.Step(3);
        SCOPED_TRACE(std::string(form));
        EXPECT_EQ(o->GetComponent<KitHurt>()->applied, std::vector<float>{15});
        // Compares two truths, so it fails both when the zebra does not flinch and when another
        // form does.
        EXPECT_EQ(StateOf(o) == "Hit", form == "zebra");
    }
}

TEST(WeaponKit, RayDamageByWhoFired) {
    // Only a player's ray hurts the enemy tags, and of these only Enemy flinches, not EnemyCar. An
    // enemy's ray leaves an Enemy alone, a player's ray leaves a Player alone, and a ray with
    // neither flag hurts nobody.
    struct Case { std::string_view tag; bool enemy, player; int applied, received; bool flinch; };
    for (const Case& c : {Case{"Enemy", false, true, 0, 1, true}, Case{"EnemyCar", false, true, 0, 1, false},
                          Case{"Enemy", false, false, 0, 0, false}, Case{"Enemy", true, false, 0, 0, false},
                          Case{"Player", false, true, 0, 0, false}}) {
        Kit k;
        SceneObject* o = k.Target("Struck", {0, 1, 10}, c.tag);
        o->AddComponent<Animator>()->SetController(AnimAssets::LoadController("anim/robot/enemy_melee.controller.json"));
        k.f.w.Step(3);
        RayShoot* ray = FireRay(k, {0, 1, 0}, c.enemy, c.player);
        ray->Explosion = Tmpl("kit/spark", R"({"name":"Spark"})");
        k.f.w.Step(3);
        SCOPED_TRACE(std::string(c.tag) + (c.enemy ? " enemy" : "") + (c.player ? " player" : ""));
        EXPECT_EQ(static_cast<int>(o->GetComponent<KitHurt>()->applied.size()), c.applied);
        EXPECT_EQ(static_cast<int>(o->GetComponent<KitHurt>()->received.size()), c.received);
        EXPECT_EQ(StateOf(o) == "Hit", c.flinch);
        // Stopping the ray does not depend on damage: in every case it ends on the near side, 10 -
        // 0.5 = 9.5, and leaves one spark, even where nobody is hurt.
        EXPECT_NEAR(ray->AimPoint.z, 9.5f, 0.05f);
        EXPECT_EQ(k.Count("Spark"), 1);
    }
}

TEST(WeaponKit, ThePoolPreparesTheLaunchersCopiesSoTheFirstShotsBuildNothing) {
    Kit k;
    k.Obj("WeaponSystem", {0, 0, 0})->AddComponent<ObjectPoolManager>();
    SceneObject* foe = k.Target("Foe", {0, 1, 15}, "Player", 1.0f);
    const TemplateRef bullet = Tmpl("kit/sparking_bullet", R"({"name":"KitBullet","tag":"Bullet","components":[
      {"type":"SphereCollider","radius":0.1,"isTrigger":true},
      {"type":"Rigidbody","useGravity":false},
      {"type":"MoverBullet","Lifetime":2,"Speed":30,"SpeedMax":30},
      {"type":"Damage","Damage":25,"Effect":"weapons/impact_sparks"}]})");
    const TemplateRef sparks{"weapons/impact_sparks", TemplateLibrary::Get("weapons/impact_sparks")};
    ASSERT_TRUE(sparks);
    WeaponLauncher* l = k.Launcher({0, 1, 0}, bullet);
    l->NumBullet = 2;
    l->FireRate = 1;
    l->Muzzle = Tmpl("kit/flash", R"({"name":"Flash"})");
    // A launcher switched off (another form's) is served too.
    WeaponLauncher* spare = k.Launcher({5, 1, 0}, bullet);
    spare->FireRate = 1.5f;
    spare->gameObject().SetActive(false);
    EXPECT_EQ(PreparedCopies(bullet), 0);
    // The copies are prepared within this one step; the check before it shows that creating pool
    // and launchers alone builds none.
    k.f.w.Step();
    EXPECT_EQ(PreparedCopies(bullet), 6); // twice the rounds of a shot, for each launcher
    // Only one, because the spare launcher has no muzzle flash.
    EXPECT_EQ(PreparedCopies(l->Muzzle), 1);
    // The hits' sparks stay 3 s: as many as each launcher's rounds over that time (3 shots of
    // two rounds, 2 of one), for both launchers together.
    EXPECT_EQ(PreparedCopies(sparks), 8);
    ObjectPoolManager* pool = ObjectPoolManager::Pool();
    const int made = pool->MadeCount();
    // 6 bullets, 1 flash and 8 sparks. The number is kept in `made` and must not rise during the
    // shots below.
    EXPECT_EQ(made, 15);
    EXPECT_EQ(k.Count("KitBullet"), 0) << "prepared copies are not in play";

    l->FireRate = 0; // fires at once
    l->Shoot();
    EXPECT_EQ(PreparedCopies(bullet), 4);
    EXPECT_EQ(PreparedCopies(l->Muzzle), 0);
    EXPECT_EQ(k.Count("KitBullet"), 2);
    EXPECT_EQ(k.Count("Flash"), 1);
    k.Seconds(1);
    // They fly and hit as built ones do, and the hit's sparks are a prepared copy too.
    EXPECT_EQ(foe->GetComponent<KitHurt>()->applied, (std::vector<float>{25, 25}));
    // Two hits take two of the eight.
    EXPECT_EQ(PreparedCopies(sparks), 6);
    EXPECT_EQ(pool->MadeCount(), made);
    // The two rounds are back in the pool: with the four still prepared, six wait already.
    k.Seconds(2);
    ObjectPoolManager::Prepare(bullet, 6);
    // Prepared counts only copies not yet used. The two rounds that came back are idle and count
    // toward the six asked for, but not toward this number, so nothing new is built.
    EXPECT_EQ(PreparedCopies(bullet), 4);
}

TEST(WeaponKit, PooledRayShootFiresAgainEachTimeItComesBack) {
    for (bool pooled : {false, true}) {
        Kit k;
        if (pooled) k.Obj("WeaponSystem", {0, 0, 0})->AddComponent<ObjectPoolManager>();
        SceneObject* foe = k.Target("Foe", {0, 1, 10}, "Enemy");
        const TemplateRef shot = Tmpl("kit/ray", R"({"name":"Ray","components":[
          {"type":"RayShoot","Range":50,"LifeTime":0.2,"Damage":5,"Player":true}]})");
        k.f.w.Step();
        for (int i = 0; i < 3; ++i) {
            ObjectPoolManager::Spawn(shot, {0, 1, 0}, QuatIdentity());
            k.Seconds(0.3f); // fired, then ended
        }
        SCOPED_TRACE(pooled);
        EXPECT_EQ(foe->GetComponent<KitHurt>()->received, (std::vector<float>{5, 5, 5}));
        EXPECT_EQ(k.Count("Ray"), 0);
        if (pooled) {
            // Each shot has ended before the next is spawned, 0.3 s against a LifeTime of 0.2, so
            // one copy serves all three. Its firing state must therefore start afresh each time it
            // is taken out.
            EXPECT_EQ(ObjectPoolManager::Pool()->MadeCount(), 1);
        }
    }
}

TEST(WeaponKit, RayMissEndsAtItsRange) {
    Kit k;
    RayShoot* ray = FireRay(k, {0, 1, 0}, true, false);
    k.f.w.Step(2);
    EXPECT_NEAR(ray->AimPoint.z, 50.0f, 1e-3f);
    const Ref<SceneObject> shot(&ray->gameObject());
    k.Seconds(0.6f);
    EXPECT_FALSE(shot && shot->activeInHierarchy()) << "ended after its LifeTime";
}

namespace {
// Plain pointers into the Kit's world, valid only while that Kit lives.
struct Gunner {
    SceneObject* body;
    AILook* look;
    WeaponLauncher* gun;
    EnemyHealthManager* health;
};
Gunner MakeGunner(Kit& k, bool vehicle, Vec3 at = {0, 1, 0}) {
    SceneObject* body = k.Obj(vehicle ? "Tank" : "Soldier", at, vehicle ? "EnemyCar" : "Enemy");
    auto* health = body->AddComponent<EnemyHealthManager>();
    SceneObject* gunObj = k.Obj("Gun", at);
    gunObj->transform().SetParent(&body->transform());
    auto* gun = gunObj->AddComponent<WeaponLauncher>();
    gun->InfinityAmmo = true;
    gun->FireRate = 0.1f;
    // Added after the gun has been made a child, so the launcher is there to be collected. In the
    // reverse order the collecting would have to be run again.
    body->AddComponent<WeaponController>();
    auto* look = body->AddComponent<AILook>();
    look->TargetTag = {"Player"};
    look->Distance = 30;
    look->EnemyCar = vehicle;
    return {body, look, gun, health};
}
} // namespace

TEST(WeaponKit, AimingEnemyTurnsAndFiresButADeadCharacterNeverFires) {
    struct Case { bool vehicle, dead; bool fires; };
    // Being dead stops a character's fire but not a vehicle's: the last case is dead and still
    // shoots.
    for (const Case c : {Case{false, false, true}, Case{false, true, false}, Case{true, true, true}}) {
        Kit k;
        Gunner g = MakeGunner(k, c.vehicle);
        g.health->dead = c.dead;
        k.Obj("Robot", {10, 1, 0}, "Player");
        k.Seconds(2);
        SCOPED_TRACE(testing::Message() << "vehicle " << c.vehicle << " dead " << c.dead);
        // The body starts out facing +z with the target at +x, so this takes a turn of nearly 90
        // degrees, to within about 18.
        EXPECT_GT(g.body->transform().forward().x, 0.95f) << "turns toward the target either way";
        EXPECT_EQ(g.gun->shotCount() > 0, c.fires);
    }
}

TEST(WeaponKit, EnemyHoldsItsTargetThreeSecondsThenTakesTheNearest) {
    Kit k;
    Gunner g = MakeGunner(k, false);
    SceneObject* far = k.Obj("Far", {0, 1, 20}, "Player");
    k.f.w.Step(2);
    EXPECT_EQ(g.look->target.Get(), far);
    SceneObject* near = k.Obj("Near", {0, 1, 5}, "Player");
    // Near is closer from the moment it appears, yet Far must be kept. The checks at about 2.8 and
    // 3.2 s lie on either side of the 3 s hold.
    k.Seconds(2.8f);
    EXPECT_EQ(g.look->target.Get(), far);
    k.Seconds(0.4f);
    EXPECT_EQ(g.look->target.Get(), near);
    SceneObject* outside = k.Obj("Outside", {0, 1, -40}, "Player");
    (void)outside;
    EXPECT_NE(g.look->target.Get(), outside);
}
