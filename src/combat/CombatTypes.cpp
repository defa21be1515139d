/*
 * Lists the combat types for the engine's two registries in a single function. Ordinary components
 * go to TypeRegistry first, and the last three classes go to BehaviourRegistry. Each call is a
 * template instantiated with the concrete class, so that class's header has to be included here
 * along with its line in the list.
 */
#include "combat/CombatTypes.h"

#include "combat/AILook.h"
#include "combat/AmmoDisplay.h"
#include "combat/AnimatorBehaviourSpecial.h"
#include "combat/AttackBehaviour.h"
#include "combat/BulletScript.h"
#include "combat/CollisionCheck.h"
#include "combat/Damage.h"
#include "combat/DamageBase.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/HitBoxDamage.h"
#include "combat/IKControl.h"
#include "combat/KitCopy.h"
#include "combat/LockOnMarker.h"
#include "combat/MoverBullet.h"
#include "combat/MoverMissile.h"
#include "combat/ObjectPoolManager.h"
#include "combat/PlayerController.h"
#include "combat/RayShoot.h"
#include "combat/StanceControls.h"
#include "combat/StateSound.h"
#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"
#include "combat/WeaponBase.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"

// Keeps no flag of its own, so a second call runs every Register again and relies on the
// registries to accept a type they already hold.
void RegisterCombatTypes() {
    engine::TypeRegistry::Register<ThirdPersonUserControl>();
    engine::TypeRegistry::Register<ThirdPersonCharacter>();
    engine::TypeRegistry::Register<HealthManager>();
    engine::TypeRegistry::Register<PlayerController>();
    engine::TypeRegistry::Register<HitBoxDamage>();
    engine::TypeRegistry::Register<EnemyMelee>();
    engine::TypeRegistry::Register<CollisionCheck>();
    engine::TypeRegistry::Register<BulletScript>();
    engine::TypeRegistry::Register<WeaponBase>();
    // Registered in its own right beside Damage, which derives from it: the shared fields are
    // described here, and Damage's own Describe lists just what it adds.
    engine::TypeRegistry::Register<DamageBase>();
    engine::TypeRegistry::Register<WeaponController>();
    engine::TypeRegistry::Register<WeaponLauncher>();
    engine::TypeRegistry::Register<MoverBullet>();
    engine::TypeRegistry::Register<MoverMissile>();
    engine::TypeRegistry::Register<Damage>();
    engine::TypeRegistry::Register<RayShoot>();
    engine::TypeRegistry::Register<AILook>();
    engine::TypeRegistry::Register<ObjectPoolManager>();
    engine::TypeRegistry::Register<KitCopy>();
    engine::TypeRegistry::Register<AmmoDisplay>();
    engine::TypeRegistry::Register<IKControl>();
    engine::TypeRegistry::Register<StanceControls>();
    engine::TypeRegistry::Register<LockOnMarker>();
    // These belong to the other registry; listing one under TypeRegistry would put it among the
    // components.
    engine::BehaviourRegistry::Register<AttackBehaviour>();
    engine::BehaviourRegistry::Register<AnimatorBehaviourSpecial>();
    engine::BehaviourRegistry::Register<StateSound>();
}
