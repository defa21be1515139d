/*
 * Runs the main menu: it shows a banner in Awake(), prepares progress, music and the coin display
 * in Start(), and then answers its buttons and the Android back key. SaveData feeds the coin
 * display, so progress must be initialised before UpdateCurrency(). GameManager holds the flags
 * that have to outlast this scene, such as whether the music has been started.
 */
#include "frontend/VLK_MainMenu.h"

#include "ads/VLK_AdsManager.h"
#include "core/GameManager.h"
#include "core/Progress.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Analytics.h"
#include "platform/services/Application.h"
#include "platform/services/Browser.h"
#include "platform/services/IconAd.h"
#include "platform/services/Settings.h"

void VLK_MainMenu::Awake() { ShowAds(SequenceID); }

void VLK_MainMenu::Start() {
    ResumeTimeAndAudio();
    InitializeGame();
    GameManager& gm = GameManager::Instance();
    // The flag lives in GameManager, so returning to the menu does not start the music again. It
    // is set even when there is no source to play.
    if (!gm.SoundSession) {
        if (audio)
            if (auto* source = audio->GetComponent<engine::AudioSource>()) source->Play();
        gm.SoundSession = true;
    }
    UpdateCurrency();
    InitializeUI();
    gm.inLevel = false; // re-arms level selection's entry interstitial
    engine::Analytics::ScreenVisit("MainMenu");
}

void VLK_MainMenu::Update() {
    if (engine::Application::GetPlatform() != engine::Application::Platform::Android) return;
    // Held, not pressed: both steps repeat while the key stays down; nothing closes the dialogue.
    if (!back_.Held()) return;
    // The ad is closed before the dialogue opens; either object may be unset without stopping the
    // other step.
    if (iconAd)
        if (auto* ad = iconAd->GetComponent<engine::IconAd>()) ad->CloseAd();
    if (ExitDialogue) ExitDialogue->SetActive(true);
}

void VLK_MainMenu::PlayBtn() { engine::LoadScene(SceneName(NextScene)); }

void VLK_MainMenu::ShowRateUs() { engine::Browser::Open(engine::Settings::Get().storePageUrl); }

void VLK_MainMenu::Exit() { engine::Application::Quit(); }

// Replaces both the record in memory and the stored file. The file has to go before LoadProgress()
// runs, or the old progress would be read back. SaveData::Instance then points to a new object, so
// a reference taken earlier is no longer the current record.
void VLK_MainMenu::ResetSaveData() {
    SaveData::Instance.reset();
    VLK_SaveLoad::DeleteProgress();
    SaveData::Instance = std::make_shared<SaveData>();
    VLK_SaveLoad::LoadProgress(); // no file any more: writes a fresh default one
    // The balance on screen follows the record it now shows.
    UpdateCurrency();
}

void VLK_MainMenu::InitializeGame() { InitializeProgressOnce(); }

// Leaves the label as it is while no record exists.
void VLK_MainMenu::UpdateCurrency() {
    if (coins && SaveData::Instance) coins->SetText(std::to_string(SaveData::Instance->Coins));
}

// Both panels start hidden, whatever state the scene gives them.
void VLK_MainMenu::InitializeUI() {
    if (HelpScreen) HelpScreen->SetActive(false);
    if (ExitDialogue) ExitDialogue->SetActive(false);
}

void VLK_MainMenu::ShowAds(int id) { VLK_AdsManager::ShowBanner(id, "Main Menu"); }

void VLK_MainMenu::Describe(engine::TypeBuilder<VLK_MainMenu>& t) {
    t.Field("iconAd", &VLK_MainMenu::iconAd)
        .Field("audio", &VLK_MainMenu::audio)
        .Field("NextScene", &VLK_MainMenu::NextScene)
        .Field("HelpScreen", &VLK_MainMenu::HelpScreen)
        .Field("ExitDialogue", &VLK_MainMenu::ExitDialogue)
        .Field("SequenceID", &VLK_MainMenu::SequenceID)
        .Field("coins", &VLK_MainMenu::coins)
        .Method("PlayBtn", &VLK_MainMenu::PlayBtn)
        .Method("ShowRateUs", &VLK_MainMenu::ShowRateUs)
        .Method("Exit", &VLK_MainMenu::Exit)
        .Method("ResetSaveData", &VLK_MainMenu::ResetSaveData);
}
