/*
 * Opens the game by resuming time and audio, loading progress, starting the ad service and then
 * running a sequence that holds the screen before it loads NextScene.
 */
#include "frontend/VLK_SplashScreen.h"

#include "core/Progress.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdService.h"

void VLK_SplashScreen::Start() {
    // Comes first because StartGame's wait counts game time, which stands still at a time scale of
    // 0.
    ResumeTimeAndAudio();
    InitializeGame();
    // The splash is reached only after consent, now or on an earlier run.
    if (engine::AdService* ads = engine::AdService::Instance()) ads->Initialize(true);
    StartSequence(StartGame());
}

void VLK_SplashScreen::InitializeGame() { InitializeProgressOnce(); }

engine::Sequence VLK_SplashScreen::StartGame() {
    co_await engine::WaitSeconds(WaitTime);
    engine::LoadScene(SceneName(NextScene));
}

void VLK_SplashScreen::Describe(engine::TypeBuilder<VLK_SplashScreen>& t) {
    t.Field("NextScene", &VLK_SplashScreen::NextScene).Field("WaitTime", &VLK_SplashScreen::WaitTime);
}
