/*
 * Hands the level module's components to the engine's TypeRegistry; the plain records of
 * LevelRecords are not among them, since they are reached as fields of VLK_GameController.
 */
#include "level/LevelTypes.h"

#include "level/EnemyHealthManager.h"
#include "level/InstructionLine.h"
#include "level/LevelMusic.h"
#include "level/ObjectiveMarker.h"
#include "level/Spinner.h"
#include "level/VLK_GameController.h"

void RegisterLevelTypes() {
    engine::TypeRegistry::Register<VLK_GameController>();
    engine::TypeRegistry::Register<EnemyHealthManager>();
    engine::TypeRegistry::Register<InstructionLine>();
    engine::TypeRegistry::Register<Spinner>();
    engine::TypeRegistry::Register<ObjectiveMarker>();
    engine::TypeRegistry::Register<LevelMusic>();
}
