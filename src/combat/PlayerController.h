#pragma once
#include <string>
#include <vector>

#include "combat/AttackTables.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/WeaponTrail.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"

class HitBoxDamage;
class ThirdPersonUserControl;

// The robot's combat: turns the attack button into animation parameters (the combo graph lives
// in the controller), keeps the on-screen controls in step with the attack type, fires the gun,
// starts special attacks and hands every robot hit to its target. The attack states read the
// tables and hit boxes from here to arm one hit box per attack.
class PlayerController : public engine::Component {
    TRIFORM_COMPONENT(PlayerController, engine::Component)
public:
    AttackType Attack = AttackType::Melee;
    int EnemyLayer = 10;
    engine::Ref<engine::SceneObject> gunMesh;
    engine::Ref<engine::SceneObject> crossHair;
    engine::Ref<engine::ParticleSystem> muzzle;
    engine::Ref<engine::ParticleSystem> bullets; // visible only: the shot's damage is sent once
    engine::Ref<engine::SceneObject> bulletSpawnPoint;
    float fireRate = 5; // bullets a second
    float DamageShooting = 30;
    engine::LayerMask layerMask{engine::kAllLayers};
    engine::Ref<engine::SceneObject> PunchButton;
    engine::Ref<engine::SceneObject> FireBulletButton;
    engine::Ref<engine::SceneObject> touchPannal;
    engine::Ref<engine::SceneObject> stompButton;
    engine::Ref<engine::Button> fireModeBtn;
    engine::Ref<engine::SceneObject> missileButton;
    engine::Ref<engine::SceneObject> TransformBtn;
    engine::Ref<engine::SceneObject> TransformBtn2; // the second form-change option, hidden with the first
    std::vector<engine::Ref<engine::SceneObject>> disableControlles;
    engine::Ref<engine::SceneObject> jumpBtn;
    std::string overRideSprite;
    engine::AnimatorControllerRef overrideController; // the base whose clip slots the tables fill
    std::vector<AnimationOverrideBaseAttack> BaseAttackAnimationOverrideController;
    int maxSpecialState = 3;
    std::vector<AnimationOverride> SpecialAnimationOverrideController; // entry Num - 1 is special Num
    engine::Ref<engine::WeaponTrail> Trail;
    engine::Ref<engine::SceneObject> Sword;
    engine::Ref<engine::SceneObject> playerUperBody;
    engine::Vec3 uperBodyRotation{0, 0, 0};
    // Which local Euler axis of playerUperBody bends it forward: 2 (z) for bones whose z points
    // sideways, 0 (x) for a rig whose bones share the body's axes.
    int uperBodyBendAxis = 2;
    engine::Ref<engine::SceneObject> dumyUperRotation;
    engine::Ref<engine::SceneObject> mainCam; // camera rig root; child 0 / child 0 is the camera
    std::vector<engine::Ref<engine::SceneObject>> camTargetObject;
    float camShakeBackSpeed = 5;
    float recoilKick = 0; // metres the rig is pushed back per shot in shooting mode; decays at camShakeBackSpeed
    std::string leftFootStep, rightFootStep;
    bool shootingMode = false;
    bool groundShooting = false;
    engine::Ref<ThirdPersonUserControl> tpu;
    engine::Ref<engine::Animator> anime;
    engine::RaycastHit hit;
    float orbitX = 0, orbitY = 0;
    engine::Ref<engine::Camera> camComponent;
    float bulletFireRate = 0; // the bullets' emission rate, set from fireRate before the first frame
    engine::Ref<engine::AudioSource> myAudio;
    std::vector<engine::Ref<engine::Collider>> HitBox;
    std::vector<engine::Ref<HitBoxDamage>> HitBoxDamageCache; // index-aligned with HitBox
    engine::Ref<engine::SceneObject> Target;                  // where the next robot damage goes; never cleared
    float Range = 100;
    engine::Color Red{1, 0, 0, 1};
    engine::Color Green{0, 1, 0, 1};
    int chacheIndexforSpecial = 1;
    // Soft lock: every swing and special turns the robot toward the nearest live enemy on
    // EnemyLayer within LockRange metres and LockAngle degrees either side of its facing.
    float LockRange = 2.5f;
    float LockAngle = 60;
    float LockTurnSpeed = 900; // degrees a second

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    void EnableAllControlles();
    void DisableAllControlles();
    void RetrieveAllCollider();
    void DisableAllCollider();
    void UpdateUIAccordingToType();
    // Attack-type selector: 0 Melee, 1 Shoot, 2 Sword; other values change nothing.
    void UpdateEnum(int value);
    // Toggles the gun stance (over-the-shoulder camera, crosshair, gun, hands on it).
    void GroundShootingMode();
    // Late step: the robot and its upper body follow the aiming camera.
    void TouchSwipes();

    int GiveIndex(ColliderType Type) const;                      // index into HitBoxDamageCache, 0 if none
    int GiveIndex(const engine::AnimatorStateInfo& state) const; // index into the base table, 0 if none
    void OverrideAnimationSpecial();
    void OverrideAnimation();

    void SpecialAttack();
    void SpecialAttack(int Num);
    void RemoveAllListenerForSpecial();
    void ShootBullet();
    void GiveDamage(float Damage);
    // Called by the attack states as a swing or special begins: picks the enemy to turn to.
    void LockOnNearestEnemy();
    engine::SceneObject* LockTarget() const { return lockTarget_.Get(); }

    // Animation event hooks.
    void ShowTrail(float timeScale);
    void HideTrail();
    // A swing cut short (death, a special cutting in) never reaches its HideTrail event: the
    // attack states call this on exit so the slow motion does not outlive the swing.
    void EndSwing();
    void LeftFoot();
    void RightFoot();
    void Hit() {}
    void SpecialDamage(float) {}

    static void Describe(engine::TypeBuilder<PlayerController>& t);

private:
    // Bound as "SpecialAttack": no argument (or 0) draws one at random, N asks for special N.
    void SpecialAttackBound(int Num);
    void LeaveShootingMode();
    void ReleaseAttack(); // the attack button is up this frame
    void EnterShootingMode();
    void CrosshairRay();
    void PlaceCrosshair(const engine::Vec3& world);
    void SetFireModeSprite(bool stance);
    void ShowFireModeButton();
    void ApplyClipOverrides();
    // The hit box that special attack `num` arms, or null with a warning when the table or the
    // hit boxes cannot supply one.
    HitBoxDamage* SpecialHitBox(int num) const;

    // The live enemy an attack turns toward, or null; its object when it has a health component.
    static engine::SceneObject* LiveEnemyOf(engine::Collider& c);
    // Signed turn in degrees from the robot's facing to `target` (flat), and the flat distance.
    float TurnTo(const engine::SceneObject& target, float* distance) const;

    engine::Ref<engine::SceneObject> lockTarget_;
    std::vector<engine::Collider*> lockCandidates_; // reused by every lock search
    std::vector<engine::Collider*> boxColliders_;   // reused by every form change
    bool overridesApplied_ = false;
    bool trailShowing_ = false;
    bool fireModeSpriteSaved_ = false;
    std::string fireModeSprite_; // the toggle's own image, shown again outside shooting mode
    // The clip slot replacements of both tables, by slot name; later entries win.
    std::vector<std::pair<engine::NameId, AnimationClipRef>> clipOverrides_;
};
