#pragma once
#include <string_view>

#include "platform/scene/Reflect.h"

// Every scene the game moves between by name; the value's name is the scene's name.
enum class Scenes : int { SplashScreen = 0, MainMenu = 1, LevelSelection = 2, PlayerSelection = 3, GamePlay = 4 };

TRIFORM_ENUM(Scenes, {"SplashScreen", 0}, {"MainMenu", 1}, {"LevelSelection", 2}, {"PlayerSelection", 3},
             {"GamePlay", 4})

inline std::string_view SceneName(Scenes s) { return engine::EnumName(s); }
