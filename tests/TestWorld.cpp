/*
 * Passes scene text to the world's scene manager.
 */
#include "TestWorld.h"

#include "platform/scene/SceneLoader.h"
#include "platform/services/Json.h"

bool TestWorld::Load(std::string_view json, std::string_view name) { return world.scenes().LoadNowFromText(json, name); }
