#pragma once
#include <memory>
#include <vector>

#include "core/Scenes.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

// One selectable character of the roster.
struct PlayerAttributes {
    engine::Ref<engine::SceneObject> PlayerObject; // the showcase model
    int Strength = 0;                              // 0..100
    int Speed = 0;
    int Combo = 0;
    int Stamina = 0;
    int Price = 0;
    bool formulaPlayer = false; // drives the formula car
    int formulaIndex = 0;
    int index = 0; // the character index gameplay paints and spawns

    static void Describe(engine::TypeBuilder<PlayerAttributes>& t);
};

// The screen's controls.
struct Selection_Elements {
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::Slider> FillBar;
    engine::Ref<engine::Image> Strength_Bar;
    engine::Ref<engine::Image> Speed_Bar;
    engine::Ref<engine::Image> Combo_Bar;
    engine::Ref<engine::Image> Stamina_Bar;
    engine::Ref<engine::Button> PlayBtn;
    engine::Ref<engine::SceneObject> NextBtn;
    engine::Ref<engine::SceneObject> PrevBtn;

    static void Describe(engine::TypeBuilder<Selection_Elements>& t);
};

// The roster: browse the characters, buy one with coins, play with an owned one. Gameplay finds
// the displayed character in GameManager.
class VLK_PlayerSelection : public engine::Component {
    TRIFORM_COMPONENT(VLK_PlayerSelection, engine::Component)
public:
    engine::Ref<engine::SceneObject> BuyBtn; // its first child carries the price label
    engine::Ref<engine::Text> coins;
    engine::Ref<engine::SceneObject> players;
    Scenes PreviousScene = Scenes::LevelSelection;
    Scenes NextScene = Scenes::GamePlay;
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;
    bool LoadingSequence = false;
    int LoadingSequenceID = 0;
    std::shared_ptr<engine::AsyncOperation> async;
    int current = 0;

    void Start() override;
    void Update() override;

    void Previous();
    void Next();
    void Buy();
    void PlayLevel();
    void BackBtn();

    static void Describe(engine::TypeBuilder<VLK_PlayerSelection>& t);

private:
    void InitializeGame();
    void GetPlayerInfo();
    void CheckCoins();
    engine::Sequence LevelStart();
    bool Owned(int position) const;

    bool loading_ = false; // a loading sequence runs; Play must not start a second load
};
