#include "player/PlayerTypes.h"

#include "player/FollowCamera.h"

void RegisterPlayerTypes() { engine::TypeRegistry::Register<FollowCamera>(); }
