/*
 * Hands the player components to the engine's type registry, one Register call per class. There is
 * no guard here against a second call, so the promise that repeating is harmless rests on Register
 * itself.
 */
#include "player/PlayerTypes.h"

#include "player/CarControl.h"
#include "player/FollowCamera.h"
#include "player/GamePlayManager.h"
#include "player/JumpPower.h"
#include "player/SpawnerFreeMode.h"
#include "player/TransitOrbit.h"
#include "player/Transformation.h"
#include "player/WaterCollision.h"
#include "player/ZebraController.h"

void RegisterPlayerTypes() {
    engine::TypeRegistry::Register<CarControl>();
    engine::TypeRegistry::Register<FollowCamera>();
    engine::TypeRegistry::Register<GamePlayManager>();
    engine::TypeRegistry::Register<JumpPower>();
    engine::TypeRegistry::Register<SpawnerFreeMode>();
    engine::TypeRegistry::Register<Transformation>();
    engine::TypeRegistry::Register<TransitOrbit>();
    engine::TypeRegistry::Register<WaterCollision>();
    engine::TypeRegistry::Register<ZebraController>();
}
