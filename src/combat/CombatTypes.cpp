#include "combat/CombatTypes.h"

#include "combat/AnimatorBehaviourSpecial.h"
#include "combat/AttackBehaviour.h"
#include "combat/BulletScript.h"
#include "combat/CollisionCheck.h"
#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/HitBoxDamage.h"
#include "combat/PlayerController.h"
#include "combat/StateSound.h"
#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"

void RegisterCombatTypes() {
    engine::TypeRegistry::Register<ThirdPersonUserControl>();
    engine::TypeRegistry::Register<ThirdPersonCharacter>();
    engine::TypeRegistry::Register<HealthManager>();
    engine::TypeRegistry::Register<PlayerController>();
    engine::TypeRegistry::Register<HitBoxDamage>();
    engine::TypeRegistry::Register<EnemyMelee>();
    engine::TypeRegistry::Register<CollisionCheck>();
    engine::TypeRegistry::Register<BulletScript>();
    engine::BehaviourRegistry::Register<AttackBehaviour>();
    engine::BehaviourRegistry::Register<AnimatorBehaviourSpecial>();
    engine::BehaviourRegistry::Register<StateSound>();
}
