/*
 * Hands the level controller's base type to the engine's type registry.
 */
#include "core/CoreTypes.h"

#include "core/LevelControllerBase.h"

void RegisterCoreTypes() { engine::TypeRegistry::Register<LevelControllerBase>(); }
