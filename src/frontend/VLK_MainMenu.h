/*
 * Declares the main menu component, whose scene references are filled through Describe() and may
 * be left unset.
 */
#pragma once
#include "core/Scenes.h"
#include "frontend/BackKey.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

// The hub of the front end: play, rate, reset progress, exit; music once per run, coin balance.
class VLK_MainMenu : public engine::Component {
    TRIFORM_COMPONENT(VLK_MainMenu, engine::Component)
public:
    engine::Ref<engine::SceneObject> iconAd;
    // Object carrying the AudioSource that Start() plays.
    engine::Ref<engine::SceneObject> audio;
    Scenes NextScene = Scenes::LevelSelection;
    engine::Ref<engine::SceneObject> HelpScreen;
    engine::Ref<engine::SceneObject> ExitDialogue;
    // Passed to the ad manager as the banner's id.
    int SequenceID = 0;
    engine::Ref<engine::Text> coins;

    void Awake() override;
    void Start() override;
    void Update() override;

    void PlayBtn();
    void ShowRateUs();
    void Exit();
    // Wipes progress at once, without asking; a confirmation has to come before the call.
    void ResetSaveData();

    static void Describe(engine::TypeBuilder<VLK_MainMenu>& t);

private:
    void InitializeGame();
    void UpdateCurrency();
    void InitializeUI();
    void ShowAds(int id);

    // Polled in Update(), on Android only.
    BackKey back_;
};
