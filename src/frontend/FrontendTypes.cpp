#include "frontend/FrontendTypes.h"

#include "frontend/ConscentScene.h"
#include "frontend/VLK_MainMenu.h"
#include "frontend/VLK_SplashScreen.h"

void RegisterFrontendTypes() {
    engine::TypeRegistry::Register<ConscentScene>();
    engine::TypeRegistry::Register<VLK_SplashScreen>();
    engine::TypeRegistry::Register<VLK_MainMenu>();
}
