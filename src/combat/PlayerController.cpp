/*
 * Drives the player robot's attacks in three modes, Sword, Shoot and Melee, plus a shooting stance
 * that takes over the camera. Update turns the held fire button into animator parameters and
 * ReleaseAttack takes them back. In the stance, FixedUpdate casts a ray from the camera that aims
 * the muzzle and sets Target, which GiveDamage later hurts, and LateUpdate copies the camera's
 * angles onto the robot. Outside the ray, FixedUpdate also turns the robot step by step toward an
 * enemy picked by LockOnNearestEnemy. OnEnable rebuilds the hit box lists that special attacks
 * index, and Start looks up components before it puts the attack clips into the animator.
 */
#include "combat/PlayerController.h"

#include "combat/HitBoxDamage.h"
#include "combat/ThirdPersonUserControl.h"
#include "combat/TargetPalette.h"
#include "level/EnemyHealthManager.h"
#include "platform/addons/CameraShake.h"
#include "platform/addons/TouchLook.h"
#include "platform/input/VirtualInput.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "platform/time/Clock.h"
#include "player/FollowCamera.h"

#include <cmath>

using namespace engine;

namespace {
// Interned once, so the per-frame animator and input calls pass ids and don't look strings up
// again.
const NameId kFireBullets = InternName("FireBullets");
const NameId kSpecial = InternName("Special");
const NameId kMelee = InternName("Melee");
const NameId kSword = InternName("Sword");
const NameId kShoot = InternName("Shoot");
const NameId kAim = InternName("Aim");
const NameId kSpecialBase = InternName("SpecialBase");
const NameId kEnemyTag = InternName("Enemy");
const NameId kEnemyCarTag = InternName("EnemyCar");
const Message kReceiveDamage{"ReceiveDamage"};

// An empty reference is skipped, so a robot set up without some of the buttons or meshes still
// runs the mode switches below.
void SetActive(const Ref<SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

// A clip slot is found by the text EnumName gives for the table's enum value. That text must equal
// a clip name in the controller; ApplyClipOverrides warns about the ones that don't.
template <class E> NameId SlotName(E value) { return InternName(EnumName(value)); }
} // namespace

// ---- enable and first frame ------------------------------------------------------------------

void PlayerController::OnEnable() {
    // The order matters: RetrieveAllCollider sees active objects only, and DisableAllCollider
    // walks the HitBox list it has just filled. Nothing called here depends on the components
    // Start looks up.
    EnableAllControlles();
    RetrieveAllCollider();
    DisableAllCollider();
    UpdateUIAccordingToType();
}

// A swing cut short here would leave the time scale ShowTrail set in force for the whole game, so
// it is ended first. The lock goes too, so the robot does not resume an old turn when enabled
// again.
void PlayerController::OnDisable() {
    EndSwing();
    lockTarget_ = nullptr;
}

void PlayerController::Start() {
    SceneObject& self = gameObject();
    tpu = self.GetComponent<ThirdPersonUserControl>();
    anime = self.GetComponent<Animator>();
    myAudio = self.GetComponent<AudioSource>();
    // The camera is expected on the first child of the rig's first child. Both child counts are
    // checked before going down; with no camera found, PlaceCrosshair returns early and the
    // crosshair is not moved.
    if (mainCam && mainCam->transform().childCount() > 0 && mainCam->transform().GetChild(0)->childCount() > 0)
        camComponent = mainCam->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Camera>();
    if (bullets) {
        bullets->rateOverTime = fireRate;
        bulletFireRate = bullets->rateOverTime;
    }
    // Special clips go in first and base attack clips second, so a slot named in both tables ends
    // up as the base table says. ApplyClipOverrides must come last, since it hands over the
    // finished list and then refuses to run again.
    OverrideAnimationSpecial();
    OverrideAnimation();
    ApplyClipOverrides();
}

void PlayerController::EnableAllControlles() {
    for (const auto& o : disableControlles) SetActive(o, true);
}

void PlayerController::DisableAllControlles() {
    for (const auto& o : disableControlles) SetActive(o, false);
}

// Rebuilds HitBox and HitBoxDamageCache from the root's first child, which has to be the parent of
// the hit boxes. With no children both lists stay empty, a case SpecialHitBox checks for. The same
// index in both lists means the same box, so add to or remove from them together.
void PlayerController::RetrieveAllCollider() {
    HitBox.clear();
    HitBoxDamageCache.clear();
    Transform& root = transform();
    if (root.childCount() == 0) return;
    SceneObject& boxes = root.GetChild(0)->gameObject();
    // Active objects only; the colliders themselves are off between attacks. Built pairwise so
    // the two lists stay index-aligned even when a collider in the subtree is not a hit box.
    boxColliders_.clear();
    boxes.AppendComponentsInChildren<Collider>(boxColliders_);
    for (Collider* c : boxColliders_) {
        auto* damage = c->gameObject().GetComponent<HitBoxDamage>();
        if (!damage) {
            Log::Warning(c->gameObject().Path() +
                         ": a collider under the robot's hit boxes has no HitBoxDamage; left out");
            continue;
        }
        HitBox.emplace_back(c);
        HitBoxDamageCache.emplace_back(damage);
    }
}

void PlayerController::DisableAllCollider() {
    for (const auto& c : HitBox)
        if (c) c->SetEnabled(false);
}

// Sword and Melee leave FireBulletButton as it was; only the Shoot case switches it on, and
// LeaveShootingMode switches it off.
void PlayerController::UpdateUIAccordingToType() {
    switch (Attack) {
    case AttackType::Sword:
        if (fireModeBtn) fireModeBtn->gameObject().SetActive(false);
        SetActive(PunchButton, true);
        SetActive(Sword, true);
        break;
    case AttackType::Shoot:
        SetActive(FireBulletButton, true);
        SetActive(PunchButton, false);
        SetActive(Sword, false);
        ShowFireModeButton();
        break;
    case AttackType::Melee:
        SetActive(PunchButton, true);
        SetActive(Sword, false);
        ShowFireModeButton();
        break;
    }
}

void PlayerController::ShowFireModeButton() {
    // Sword hides the stance toggle; putting the sword away brings it back (else the stance
    // could never be taken again from the screen).
    if (fireModeBtn) fireModeBtn->gameObject().SetActive(true);
}

void PlayerController::UpdateEnum(int value) {
    // Only 0 to 2 map to a mode the switches in this class handle, so the range is checked before
    // the cast. Another value leaves Attack alone and merely refreshes the buttons.
    if (value >= 0 && value <= 2) {
        Attack = static_cast<AttackType>(value);
        if (shootingMode) LeaveShootingMode();
    }
    UpdateUIAccordingToType();
}

void PlayerController::GroundShootingMode() {
    if (shootingMode)
        LeaveShootingMode();
    else
        EnterShootingMode();
}

// Undoes EnterShootingMode: movement input, camera, animator flag and buttons go back, and the
// mode becomes Melee whatever it was before the stance. Anything newly switched on in one of the
// two needs its counterpart in the other.
void PlayerController::LeaveShootingMode() {
    Attack = AttackType::Melee;
    shootingMode = false;
    if (tpu) tpu->takeHorizontalInput = true;
    if (mainCam) {
        // The rig is taken off its mount before FollowCamera is enabled, so the follow script does
        // not work on a camera still carried by the robot.
        mainCam->transform().SetParent(nullptr);
        if (auto* look = mainCam->GetComponent<TouchLook>()) look->SetEnabled(false);
        if (auto* follow = mainCam->GetComponent<FollowCamera>()) follow->SetEnabled(true);
    }
    if (anime) anime->SetBool(kAim, false);
    SetActive(touchPannal, false);
    SetActive(crossHair, false);
    SetActive(FireBulletButton, false);
    SetActive(PunchButton, true);
    SetActive(stompButton, true);
    SetFireModeSprite(false);
    SetActive(missileButton, false);
    SetActive(gunMesh, false);
    SetActive(jumpBtn, true);
    SetActive(TransformBtn, true);
    SetActive(TransformBtn2, true);
    // Clears what aiming left behind: the crosshair offset from PlaceCrosshair, the pitch from
    // TouchSwipes and the tilt of the bullet emitter. Otherwise the next stance would open with
    // the old aim.
    if (crossHair) {
        crossHair->transform().SetLocalPosition({0, 0, 0});
        if (auto* rect = crossHair->GetComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
    }
    if (dumyUperRotation) dumyUperRotation->transform().SetLocalEulerAngles({0, 0, 0});
    if (bullets) bullets->transform().SetLocalEulerAngles({0, 0, 0});
}

void PlayerController::EnterShootingMode() {
    Attack = AttackType::Shoot;
    shootingMode = true;
    // Starts from the robot's own heading and a level view; TouchSwipes overwrites both from the
    // camera on the next LateUpdate.
    orbitX = transform().eulerAngles().y;
    orbitY = 0;
    if (tpu) tpu->takeHorizontalInput = false;
    if (mainCam) {
        // FollowCamera goes off before TouchLook comes on, so the two don't steer the rig
        // together. Reset comes before enabling, so that look input starts afresh for this stance.
        if (auto* follow = mainCam->GetComponent<FollowCamera>()) follow->SetEnabled(false);
        if (auto* look = mainCam->GetComponent<TouchLook>()) {
            look->Reset();
            look->SetEnabled(true);
        }
        // Entry 1 of camTargetObject is the rig's mount in the stance. The local pose is zeroed so
        // the rig sits exactly on it, and that zero is the point Update pulls the rig back to
        // after recoil. With no such entry the rig keeps its current parent.
        if (camTargetObject.size() > 1 && camTargetObject[1]) {
            Transform& rig = mainCam->transform();
            rig.SetParent(&camTargetObject[1]->transform(), false);
            rig.SetLocalPosition({0, 0, 0});
            rig.SetLocalRotation(Quat(1, 0, 0, 0));
        }
    }
    if (anime) anime->SetBool(kAim, true);
    SetActive(touchPannal, true);
    SetActive(crossHair, true);
    SetActive(TransformBtn, false);
    SetActive(TransformBtn2, false);
    SetActive(jumpBtn, false);
    SetActive(FireBulletButton, true);
    SetActive(PunchButton, false);
    SetActive(stompButton, false);
    SetFireModeSprite(true);
    ShowFireModeButton(); // the way out, also when the sword had hidden it
    SetActive(Sword, false); // the gun in both hands
    // Read only: nothing in the game writes this preference.
    if (Prefs::GetInt("bazokaActivated", 0) == 1) SetActive(missileButton, true);
    SetActive(gunMesh, true);
}

void PlayerController::SetFireModeSprite(bool stance) {
    if (!fireModeBtn) return;
    Image* image = fireModeBtn->targetGraphic ? fireModeBtn->targetGraphic.Get()
                                              : fireModeBtn->gameObject().GetComponent<Image>();
    if (!image) return;
    // The button's own sprite is remembered once, before the first overwrite. A separate flag
    // records this because the sprite itself may be empty, and saving again later could store the
    // override as if it were the original.
    if (!fireModeSpriteSaved_) {
        fireModeSprite_ = image->sprite;
        fireModeSpriteSaved_ = true;
    }
    // Without an override sprite the stance shows the button's usual one.
    image->sprite = stance && !overRideSprite.empty() ? overRideSprite : fireModeSprite_;
}

// ---- tables ------------------------------------------------------------------------------------

int PlayerController::GiveIndex(ColliderType Type) const {
    // The first box of the wanted type wins. The result is 0 both for a match in the first place
    // and for no match, and with empty lists 0 is out of range, so callers must compare it with
    // the list size before indexing.
    for (std::size_t i = 0; i < HitBoxDamageCache.size(); ++i)
        if (HitBoxDamageCache[i] && HitBoxDamageCache[i]->Type == Type) return static_cast<int>(i);
    return 0;
}

// Finds the base attack table row whose slot name the animator state carries. As above, 0 can mean
// the first row or no row at all.
int PlayerController::GiveIndex(const AnimatorStateInfo& state) const {
    for (std::size_t i = 0; i < BaseAttackAnimationOverrideController.size(); ++i)
        if (state.IsName(SlotName(BaseAttackAnimationOverrideController[i].ClipName))) return static_cast<int>(i);
    return 0;
}

void PlayerController::OverrideAnimationSpecial() {
    for (const auto& entry : SpecialAnimationOverrideController) {
        const NameId slot = SlotName(entry.ClipName);
        // An older override for the slot is removed before the new one is added, so the list holds
        // at most one clip per slot. A row without a clip therefore clears its slot, including a
        // clip put there by an earlier row.
        std::erase_if(clipOverrides_, [slot](const auto& o) { return o.first == slot; });
        if (entry.Clip) clipOverrides_.emplace_back(slot, entry.Clip);
    }
}

void PlayerController::OverrideAnimation() {
    for (const auto& entry : BaseAttackAnimationOverrideController) {
        const NameId slot = SlotName(entry.ClipName);
        std::erase_if(clipOverrides_, [slot](const auto& o) { return o.first == slot; });
        if (entry.Clip) clipOverrides_.emplace_back(slot, entry.Clip);
    }
}

void PlayerController::ApplyClipOverrides() {
    // Takes effect once. The flag is set only after a controller has been found, so a call that
    // returns early for want of an animator or controller can be repeated later.
    if (overridesApplied_ || !anime) return;
    // The controller named on this component takes precedence over the one the animator already
    // holds.
    std::shared_ptr<const AnimatorController> base =
        overrideController ? overrideController.asset : anime->controller.asset;
    if (!base) {
        if (!clipOverrides_.empty())
            Log::Warning(gameObject().Path() +
                         ": PlayerController has attack clips but no animation controller to put them in");
        return;
    }
    // Only reports slots the controller has no clip for, such as a mistyped table row; the list is
    // still passed on whole.
    for (const auto& [slot, clip] : clipOverrides_) {
        bool found = false;
        for (const auto& c : base->clips) found = found || c->nameId == slot;
        if (!found)
            Log::Warning(gameObject().Path() + ": PlayerController: the animation controller plays no clip \"" +
                         std::string(NameOf(slot)) + "\"; that table entry does nothing");
    }
    overridesApplied_ = true;
    // With no clips to swap and the same controller, the animator is left alone and not handed
    // what it already has.
    if (clipOverrides_.empty() && base == anime->controller.asset) return;
    AnimatorControllerRef ref;
    ref.path = (overrideController ? overrideController.path : anime->controller.path);
    // The loaded controller is const, so the clips are not written into it. WithClips gives a
    // controller for this robot, and the path stays that of the one it was built from.
    ref.asset = clipOverrides_.empty() ? base : base->WithClips(clipOverrides_);
    anime->SetController(std::move(ref));
}

// ---- frame -------------------------------------------------------------------------------------

void PlayerController::Update() {
    // With no input object the button counts as not held, so a running attack is released and does
    // not stick.
    const VirtualInput* input = VirtualInput::Current();
    const bool held = input && input->GetButton(kFireBullets);
    if (held) {
        if (anime) {
            // A new number is drawn on every frame the button is down, in every mode. Shoot has no
            // flag of its own here: ShootBullet raises it and ReleaseAttack lowers it.
            anime->SetInteger(kSpecial, gameObject().world().random().Range(0, 10));
            if (Attack == AttackType::Sword)
                anime->SetBool(kSword, true);
            else if (Attack == AttackType::Melee)
                anime->SetBool(kMelee, true);
        }
    } else {
        ReleaseAttack();
    }
    // A shake or recoil offset of the rig decays back to its mount.
    if (shootingMode && mainCam) {
        // The fraction of the offset removed this frame. With a speed of 5 and a frame of 0.02 s,
        // k is 0.1 and an offset of 0.5 becomes 0.45. The cap at 1 makes a very long frame land on
        // the mount; without it the rig would overshoot to the other side.
        const float k = Time::DeltaTime() * camShakeBackSpeed;
        const Vec3 p = mainCam->transform().localPosition();
        mainCam->transform().SetLocalPosition(p + (Vec3(0, 0, 0) - p) * std::min(k, 1.0f));
    }
}

void PlayerController::ReleaseAttack() {
    switch (Attack) {
    case AttackType::Sword:
        if (anime) anime->SetBool(kSword, false);
        break;
    case AttackType::Shoot:
        // This runs on every frame without the button, so the flag set by ShootBullet lets the
        // particles and the animator be stopped once per burst and not over and over.
        if (!groundShooting) break;
        groundShooting = false;
        if (anime) anime->SetBool(kShoot, false);
        if (bullets) bullets->Stop();
        if (muzzle) muzzle->Stop();
        if (bulletSpawnPoint && bulletSpawnPoint->transform().childCount() > 0)
            bulletSpawnPoint->transform().GetChild(0)->SetLocalPosition({0, 0, 0});
        break;
    case AttackType::Melee:
        if (anime) anime->SetBool(kMelee, false);
        break;
    }
}

// ---- soft lock ---------------------------------------------------------------------------------

namespace {
// An object with no health component is not an enemy that can be locked. Both the dead flag and
// the remaining health are tested, so either one alone rules a target out.
bool Alive(const SceneObject& enemy) {
    const auto* health = enemy.GetComponent<EnemyHealthManager>();
    return health && !health->dead && health->Health > 0;
}
} // namespace

// Colliders that share a rigidbody, such as separate limbs, resolve to the body's object, and the
// health component is looked for there. A collider with no body stands for itself.
SceneObject* PlayerController::LiveEnemyOf(Collider& c) {
    Rigidbody* body = c.attachedRigidbody();
    SceneObject& object = body ? body->gameObject() : c.gameObject();
    return Alive(object) ? &object : nullptr;
}

// Signed turn in degrees about the vertical axis that would face the target, with height ignored.
// Yaw 0 looks along +z, hence atan2(x, z).
float PlayerController::TurnTo(const SceneObject& target, float* distance) const {
    Vec3 to = target.transform().position() - transform().position();
    to.y = 0;
    if (distance) *distance = glm::length(to);
    // Almost on the same spot there is no direction to turn to, so 0 is returned; the distance has
    // been written by then.
    if (glm::length(to) < 1e-4f) return 0;
    const float wanted = glm::degrees(std::atan2(to.x, to.z));
    // Takes the short way round: for a wanted yaw of 10 and a current yaw of 350 the difference is
    // -340, and remainder makes it 20. The result lies between -180 and 180.
    return std::remainder(wanted - transform().eulerAngles().y, 360.0f);
}

void PlayerController::LockOnNearestEnemy() {
    // The old lock is dropped before the search, so finding nobody leaves the robot free.
    lockTarget_ = nullptr;
    PhysicsSystem::Current().OverlapSphere(transform().position(), LockRange, LayerMask::Of(EnemyLayer),
                                           QueryTriggerInteraction::Ignore, lockCandidates_);
    // Shrinks with each accepted enemy, so the last one accepted is the nearest. It starts at
    // LockRange because the sphere can touch the edge of a collider whose object stands farther
    // away than that.
    float nearest = LockRange;
    for (Collider* c : lockCandidates_) {
        SceneObject* enemy = LiveEnemyOf(*c);
        if (!enemy) continue;
        float distance = 0;
        const float turn = TurnTo(*enemy, &distance);
        // LockAngle is the limit to each side: with 60, an enemy at a turn of -50 qualifies and
        // one at 70 does not.
        if (distance > nearest || std::fabs(turn) > LockAngle) continue;
        nearest = distance;
        lockTarget_ = enemy;
    }
    // The list is a member that is refilled on each search; emptying it keeps no collider pointers
    // around that could outlive their objects.
    lockCandidates_.clear();
}

void PlayerController::FixedUpdate() {
    // Comes before the lock handling, which returns early in several places and would otherwise
    // skip the aiming ray.
    if (shootingMode) CrosshairRay();
    SceneObject* target = lockTarget_.Get();
    if (!target) return;
    // The enemy may have died or been switched off since the lock was taken, so it is checked
    // again on each step.
    if (!target->activeInHierarchy() || !Alive(*target)) {
        lockTarget_ = nullptr;
        return;
    }
    const float turn = TurnTo(*target, nullptr);
    const float step = LockTurnSpeed * Time::FixedDeltaTime();
    // The last step is the exact remainder, so the robot doesn't swing back and forth across the
    // target. With a step of 7 degrees, a turn of 20 is made as 7, 7 and 6.
    if (std::fabs(turn) <= step) {
        transform().Rotate({0, turn, 0});
        lockTarget_ = nullptr; // facing it: the stick has the robot again
        return;
    }
    transform().Rotate({0, turn > 0 ? step : -step, 0});
}

// ---- shooting mode -----------------------------------------------------------------------------

void PlayerController::CrosshairRay() {
    if (!mainCam) return;
    const Transform& cam = mainCam->transform();
    Image* image = crossHair ? crossHair->GetComponent<Image>() : nullptr;
    const bool struck = PhysicsSystem::Current().Raycast(cam.position(), cam.forward(), &hit, Range, layerMask,
                                                         QueryTriggerInteraction::Ignore);
    if (!struck || !hit.collider) {
        if (image) image->color = TargetPalette::Clear(Green); // Target stays: the next shot goes where the last one did
        return;
    }
    PlaceCrosshair(hit.point);
    SceneObject& struckObject = hit.collider->gameObject();
    if (bulletSpawnPoint) bulletSpawnPoint->transform().LookAt(hit.point);
    Target = &struckObject;
    const NameId tag = struckObject.tagId();
    const auto* health = struckObject.GetComponent<EnemyHealthManager>();
    const bool liveEnemy = (tag == kEnemyTag || tag == kEnemyCarTag) && health && !health->dead;
    if (image) image->color = liveEnemy ? TargetPalette::Hostile(Red) : TargetPalette::Clear(Green);
    // Never out sideways or backwards: a point behind the shoulder (the camera sees past the
    // robot) would turn the muzzle round.
    if (bulletSpawnPoint) {
        // Measured after LookAt, so it is the muzzle's new direction that is tested. The condition
        // holds for angles above 80 degrees: 90 gives 90, below 100, and the muzzle is set
        // straight; 30 gives 150 and the aim stays. The clamp is needed because rounding can push
        // the dot product just past 1, where acos returns NaN.
        const Vec3 a = cam.forward(), b = bulletSpawnPoint->transform().forward();
        const float angle = glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)));
        if (std::fabs(angle - 180) < 100) bulletSpawnPoint->transform().SetLocalEulerAngles({0, 0, 0});
    }
}

void PlayerController::PlaceCrosshair(const Vec3& world) {
    if (!crossHair || !camComponent) return;
    auto* rect = crossHair->GetComponent<RectTransform>();
    if (!rect) return;
    const Vec3 screen = camComponent->WorldToScreenPoint(world);
    // Without positive depth the point is not in front of the camera, and its screen position
    // would put the crosshair in a misleading place.
    if (screen.z <= 0) return;
    const Vec4 px = camComponent->pixelRect();
    float scale = 1;
    // Walks all the way up without stopping, so the outermost canvas supplies the scale. Pixels
    // are divided by it to get canvas units: on a 1920 wide view with scale 2, a point at x = 1200
    // is 240 pixels right of the centre and gives an offset of 120.
    for (Transform* t = crossHair->transform().parent(); t; t = t->parent())
        if (auto* canvas = t->gameObject().GetComponent<Canvas>()) scale = canvas->scaleFactor();
    if (scale <= 0) scale = 1;
    // Anchored at the middle of a screen-wide parent: the offset from the screen's centre.
    rect->anchoredPosition = {(screen.x - (px.x + px.z * 0.5f)) / scale, (screen.y - (px.y + px.w * 0.5f)) / scale};
}

void PlayerController::LateUpdate() {
    if (!shootingMode) return;
    // The bend is read before TouchSwipes writes this frame's pitch, so the upper body follows the
    // pitch set on the frame before. Only the chosen axis is replaced; the other two keep their
    // configured angles. The clamp keeps the index inside the vector.
    if (playerUperBody && dumyUperRotation) {
        const float pitch = dumyUperRotation->transform().eulerAngles().x;
        const int axis = std::clamp(uperBodyBendAxis, 0, 2);
        uperBodyRotation[axis] = pitch;
        playerUperBody->transform().SetLocalEulerAngles(uperBodyRotation);
    }
    TouchSwipes();
}

void PlayerController::TouchSwipes() {
    if (!mainCam) return;
    // Both angles come from one reading taken before the robot turns, since a rig mounted on the
    // robot would be carried along by that turn. The robot gets the yaw only and stays upright;
    // the pitch goes to dumyUperRotation.
    const Vec3 look = mainCam->transform().eulerAngles();
    orbitX = look.y;
    transform().SetRotation(QuatFromEuler({0, orbitX, 0}));
    orbitY = look.x;
    if (dumyUperRotation) {
        const Vec3 own = dumyUperRotation->transform().eulerAngles();
        dumyUperRotation->transform().SetEulerAngles({orbitY, own.y, own.z});
    }
}

// ---- attacks -----------------------------------------------------------------------------------

HitBoxDamage* PlayerController::SpecialHitBox(int num) const {
    if (num < 1 || num > static_cast<int>(SpecialAnimationOverrideController.size())) {
        Log::Warning(gameObject().Path() + ": PlayerController: special attack " + std::to_string(num) +
                     " has no entry in SpecialAnimationOverrideController; ignored");
        return nullptr;
    }
    const int index = GiveIndex(SpecialAnimationOverrideController[static_cast<std::size_t>(num - 1)].Type);
    // Needed even though GiveIndex gives no negative result: with no hit boxes it returns 0, which
    // is already past the end, and a box in the list may have been destroyed since.
    if (index >= static_cast<int>(HitBoxDamageCache.size()) || !HitBoxDamageCache[static_cast<std::size_t>(index)]) {
        Log::Warning(gameObject().Path() + ": PlayerController: no hit boxes under the robot; special attack ignored");
        return nullptr;
    }
    return HitBoxDamageCache[static_cast<std::size_t>(index)].Get();
}

void PlayerController::SpecialAttack() {
    // A limit of 0 or less counts as 1, so the range passed on is never empty. The draw can exceed
    // the table when maxSpecialState is larger than it; SpecialHitBox then warns and no attack
    // starts.
    const int top = maxSpecialState < 1 ? 1 : maxSpecialState;
    SpecialAttack(gameObject().world().random().Range(1, top + 1));
}

void PlayerController::SpecialAttack(int Num) {
    HitBoxDamage* box = SpecialHitBox(Num);
    if (!box) return;
    // Keeps the number counted from 1, not the hit box index, because RemoveAllListenerForSpecial
    // repeats the table lookup from it. It is stored only once the box is known to exist.
    chacheIndexforSpecial = Num;
    box->AddTriggerEnterListener([] {}); // a special hit deals the hit box's own amount
    if (anime) anime->SetInteger(kSpecialBase, Num);
    if (mainCam)
        if (auto* shake = mainCam->GetComponent<CameraShake>()) shake->Shake(0.08f, 0.2f);
}

// Describe registers this one under the name SpecialAttack: it joins the two overloads in a single
// function, where 0 or a negative number asks for a random attack.
void PlayerController::SpecialAttackBound(int Num) {
    if (Num <= 0)
        SpecialAttack();
    else
        SpecialAttack(Num);
}

// Removes the listeners from the box of the last special attack. It does its own lookup and
// doesn't use SpecialHitBox, so a call before the first special attack returns without a warning.
void PlayerController::RemoveAllListenerForSpecial() {
    if (chacheIndexforSpecial < 1 ||
        chacheIndexforSpecial > static_cast<int>(SpecialAnimationOverrideController.size()))
        return;
    const int index =
        GiveIndex(SpecialAnimationOverrideController[static_cast<std::size_t>(chacheIndexforSpecial - 1)].Type);
    if (index < static_cast<int>(HitBoxDamageCache.size()) && HitBoxDamageCache[static_cast<std::size_t>(index)])
        HitBoxDamageCache[static_cast<std::size_t>(index)]->RemoveAllTriggerEnterListeners();
}

void PlayerController::ShootBullet() {
    if (shootingMode && mainCam && recoilKick > 0) // a kick back that the per-frame step takes back
        mainCam->transform().SetLocalPosition(mainCam->transform().localPosition() - Vec3(0, 0, recoilKick));
    groundShooting = true;
    if (anime) anime->SetBool(kShoot, true);
    // The damage goes to Target, set by the latest ray that struck something, and not to anything
    // the particles touch; bullets and muzzle only show the shot.
    GiveDamage(DamageShooting);
    if (bullets) bullets->Play();
    if (muzzle) muzzle->Play();
}

void PlayerController::GiveDamage(float Damage) {
    if (Target) Target->SendMessage(kReceiveDamage, Arg::Float(Damage));
}

// ---- animation events --------------------------------------------------------------------------

void PlayerController::ShowTrail(float timeScale) {
    // The time scale is global, so a value below 1 slows the whole game until HideTrail runs. The
    // flag lets EndSwing tell that it has something to undo.
    if (Trail) Trail->SetEmit(true);
    Time::SetTimeScale(timeScale);
    trailShowing_ = true;
}

void PlayerController::HideTrail() {
    if (Trail) Trail->SetEmit(false);
    // Goes back to normal speed, not to whatever was set before ShowTrail.
    Time::SetTimeScale(1);
    trailShowing_ = false;
}

void PlayerController::EndSwing() {
    // Guarded by the flag, so disabling the robot outside a swing does not overwrite a time scale
    // set by other code, such as a pause.
    if (trailShowing_) HideTrail();
}

void PlayerController::LeftFoot() {
    if (myAudio && !leftFootStep.empty()) myAudio->PlayOneShot(leftFootStep);
}

void PlayerController::RightFoot() {
    if (myAudio && !rightFootStep.empty()) myAudio->PlayOneShot(rightFootStep);
}

void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
    // The strings are the names by which fields and methods are looked up, and component data
    // refers to fields by them. A C++ member can be renamed freely, but changing its string here
    // cuts it off from existing data.
    t.Field("Attack", &PlayerController::Attack)
        .Field("EnemyLayer", &PlayerController::EnemyLayer)
        .Field("gunMesh", &PlayerController::gunMesh)
        .Field("crossHair", &PlayerController::crossHair)
        .Field("muzzle", &PlayerController::muzzle)
        .Field("bullets", &PlayerController::bullets)
        .Field("bulletSpawnPoint", &PlayerController::bulletSpawnPoint)
        .Field("fireRate", &PlayerController::fireRate)
        .Field("DamageShooting", &PlayerController::DamageShooting)
        .Field("layerMask", &PlayerController::layerMask)
        .Field("PunchButton", &PlayerController::PunchButton)
        .Field("FireBulletButton", &PlayerController::FireBulletButton)
        .Field("touchPannal", &PlayerController::touchPannal)
        .Field("stompButton", &PlayerController::stompButton)
        .Field("fireModeBtn", &PlayerController::fireModeBtn)
        .Field("missileButton", &PlayerController::missileButton)
        .Field("TransformBtn", &PlayerController::TransformBtn)
        .Field("TransformBtn2", &PlayerController::TransformBtn2)
        .Field("disableControlles", &PlayerController::disableControlles)
        .Field("jumpBtn", &PlayerController::jumpBtn)
        .Field("overRideSprite", &PlayerController::overRideSprite)
        .Field("overrideController", &PlayerController::overrideController)
        .Field("BaseAttackAnimationOverrideController", &PlayerController::BaseAttackAnimationOverrideController)
        .Field("maxSpecialState", &PlayerController::maxSpecialState)
        .Field("SpecialAnimationOverrideController", &PlayerController::SpecialAnimationOverrideController)
        .Field("Trail", &PlayerController::Trail)
        .Field("Sword", &PlayerController::Sword)
        .Field("playerUperBody", &PlayerController::playerUperBody)
        .Field("uperBodyRotation", &PlayerController::uperBodyRotation)
        .Field("uperBodyBendAxis", &PlayerController::uperBodyBendAxis)
        .Field("dumyUperRotation", &PlayerController::dumyUperRotation)
        .Field("mainCam", &PlayerController::mainCam)
        .Field("camTargetObject", &PlayerController::camTargetObject)
        .Field("camShakeBackSpeed", &PlayerController::camShakeBackSpeed)
        .Field("recoilKick", &PlayerController::recoilKick)
        .Field("leftFootStep", &PlayerController::leftFootStep)
        .Field("rightFootStep", &PlayerController::rightFootStep)
        .Field("shootingMode", &PlayerController::shootingMode)
        .Field("groundShooting", &PlayerController::groundShooting)
        .Field("bulletFireRate", &PlayerController::bulletFireRate)
        .Field("orbitX", &PlayerController::orbitX)
        .Field("orbitY", &PlayerController::orbitY)
        .Field("Target", &PlayerController::Target)
        .Field("Range", &PlayerController::Range)
        .Field("Red", &PlayerController::Red)
        .Field("Green", &PlayerController::Green)
        .Field("chacheIndexforSpecial", &PlayerController::chacheIndexforSpecial)
        .Field("LockRange", &PlayerController::LockRange)
        .Field("LockAngle", &PlayerController::LockAngle)
        .Field("LockTurnSpeed", &PlayerController::LockTurnSpeed)
        .Method("EnableAllControlles", &PlayerController::EnableAllControlles)
        .Method("DisableAllControlles", &PlayerController::DisableAllControlles)
        .Method("UpdateUIAccordingToType", &PlayerController::UpdateUIAccordingToType)
        .Method("UpdateEnum", &PlayerController::UpdateEnum)
        .Method("GroundShootingMode", &PlayerController::GroundShootingMode)
        .Method("SpecialAttack", &PlayerController::SpecialAttackBound)
        .Method("ShootBullet", &PlayerController::ShootBullet)
        .Method("GiveDamage", &PlayerController::GiveDamage)
        .Method("ShowTrail", &PlayerController::ShowTrail)
        .Method("HideTrail", &PlayerController::HideTrail)
        .Method("LeftFoot", &PlayerController::LeftFoot)
        .Method("RightFoot", &PlayerController::RightFoot)
        .Method("Hit", &PlayerController::Hit)
        .Method("SpecialDamage", &PlayerController::SpecialDamage);
}
