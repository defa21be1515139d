#pragma once
#include <memory>
#include <vector>

#include "core/Scenes.h"
#include "frontend/BackKey.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

// The level grid: opens as many levels as progress allows and loads the next scene behind a
// loading panel, for a chosen career level or for free roam.
class VLK_LevelSelection : public engine::Component {
    TRIFORM_COMPONENT(VLK_LevelSelection, engine::Component)
public:
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::PlayerSelection;
    bool Locked = true;
    int PlayableLevels = 6;
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::SceneObject> LevelsPanel;
    engine::Ref<engine::Image> FillBar;
    engine::Ref<engine::AudioSource> ButtonClick;
    int SequenceID = 0;
    bool LoadingSequence = false;
    int LoadingSequenceID = 0;
    // Sorted by level number; built once per scene load.
    std::vector<engine::Ref<engine::Button>> LevelButtons;
    std::shared_ptr<engine::AsyncOperation> async;

    void Start() override;
    void Update() override;

    void PlayLevel(int level);
    void BackBtn();
    void FreeMode();
    void CareerMode();

    static void Describe(engine::TypeBuilder<VLK_LevelSelection>& t);

private:
    void InitializeGame();
    void CacheButtons();
    void LevelsInit();
    engine::Sequence LevelStart();

    bool loading_ = false; // a loading sequence runs; a second press must not start another load
    BackKey back_;
};
