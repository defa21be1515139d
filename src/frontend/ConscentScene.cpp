/*
 * Shows the consent panel until the player accepts, then stores a marker in Prefs and loads the
 * splash; a later start finds the marker and goes straight there.
 */
#include "frontend/ConscentScene.h"

#include "platform/scene/SceneManager.h"
#include "platform/services/Browser.h"
#include "platform/services/Prefs.h"
#include "platform/services/Settings.h"

void ConscentScene::Start() {
    // Presence alone is consent; the value is not read.
    if (engine::Prefs::HasKey("LinkTrue")) {
        engine::LoadScene("SplashScreen");
        return;
    }
    if (bg) bg->SetActive(true);
}

void ConscentScene::Accept() {
    // Start looks for this same key, so the two spellings must match.
    engine::Prefs::SetInt("LinkTrue", 1);
    engine::LoadScene("SplashScreen");
}

void ConscentScene::PrivacyLink() { engine::Browser::Open(engine::Settings::Get().privacyPolicyUrl); }

void ConscentScene::Describe(engine::TypeBuilder<ConscentScene>& t) {
    t.Field("bg", &ConscentScene::bg).Method("Accept", &ConscentScene::Accept).Method("PrivacyLink", &ConscentScene::PrivacyLink);
}
