/*
 * Enters the front end's component classes in the engine's type registry, from the consent, splash
 * and menu screens to the settings page, key hints, cooldown and tutorial. It is a flat list of
 * calls that keeps no state of its own here.
 */
#include "frontend/FrontendTypes.h"

#include "frontend/BindingsPage.h"
#include "frontend/ConscentScene.h"
#include "frontend/CountDown.h"
#include "frontend/CursorLockHide.h"
#include "frontend/DontDestroyAudio.h"
#include "frontend/GameTutorial.h"
#include "frontend/KeyBadge.h"
#include "frontend/KeyHint.h"
#include "frontend/ShowcaseSkin.h"
#include "frontend/UIAdjuster.h"
#include "frontend/VLK_LevelSelection.h"
#include "frontend/SettingsPanel.h"
#include "frontend/VLK_MainMenu.h"
#include "frontend/VLK_PlayerSelection.h"
#include "frontend/VLK_SplashScreen.h"

// Each class is passed as a template argument, so a new component needs its header included above
// as well as its own line in this list.
void RegisterFrontendTypes() {
    engine::TypeRegistry::Register<ConscentScene>();
    engine::TypeRegistry::Register<VLK_SplashScreen>();
    engine::TypeRegistry::Register<VLK_MainMenu>();
    engine::TypeRegistry::Register<SettingsPanel>();
    engine::TypeRegistry::Register<BindingsPage>();
    engine::TypeRegistry::Register<KeyHint>();
    engine::TypeRegistry::Register<KeyBadge>();
    engine::TypeRegistry::Register<CountDown>();
    engine::TypeRegistry::Register<GameTutorial>();
    engine::TypeRegistry::Register<DontDestroyAudio>();
    engine::TypeRegistry::Register<CursorLockHide>();
    engine::TypeRegistry::Register<UIAdjuster>();
    engine::TypeRegistry::Register<VLK_LevelSelection>();
    engine::TypeRegistry::Register<VLK_PlayerSelection>();
    engine::TypeRegistry::Register<ShowcaseSkin>();
}
