#include "player/PlayerTypes.h"

#include "player/FollowCamera.h"
#include "player/GamePlayManager.h"
#include "player/Transformation.h"
#include "player/WaterCollision.h"

void RegisterPlayerTypes() {
    engine::TypeRegistry::Register<FollowCamera>();
    engine::TypeRegistry::Register<GamePlayManager>();
    engine::TypeRegistry::Register<Transformation>();
    engine::TypeRegistry::Register<WaterCollision>();
}
