#include "combat/CombatTypes.h"

#include "combat/ThirdPersonCharacter.h"
#include "combat/ThirdPersonUserControl.h"

void RegisterCombatTypes() {
    engine::TypeRegistry::Register<ThirdPersonUserControl>();
    engine::TypeRegistry::Register<ThirdPersonCharacter>();
}
