#pragma once
#include <string>
#include <vector>

#include "core/LevelControllerBase.h"
#include "core/Scenes.h"
#include "level/LevelRecords.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

// The level controller of the gameplay scene: starts the chosen level, advances its objectives,
// runs its timer, decides win or loss, pays the rewards and leaves the level. It sits on the
// object tagged "GameController", where GameManager reports to it.
class VLK_GameController : public LevelControllerBase {
    TRIFORM_COMPONENT(VLK_GameController, LevelControllerBase)
public:
    static constexpr int kFreeModeLevelValue = 800; // coins per free-mode level won, paid at the main menu

    engine::Ref<engine::Text> coinsTxt;
    engine::Ref<engine::Text> levelrwrdTxt;
    engine::Ref<engine::Text> rewardtxt;
    engine::Ref<engine::SceneObject> dialogBox;
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    int PlayableLevels = 6;
    std::vector<Level_Data> Levels;
    bool ReasonBased = false;
    std::vector<GameOver> States;
    float GameWinDelay = 0;
    float GameLooseDelay = 0;
    int SequenceID = 0;
    engine::Ref<engine::SceneObject> AudioSource_Parent;
    engine::Ref<engine::SceneObject> FX_AudioSource;
    int minutes = 0;
    int seconds = 0;
    std::string time;
    int reward = 0;
    float TimePerct = 0;
    int currentLevel = 0;
    int FinishCount = 0;
    bool isTimerEnabled = false;
    float LevelTime = 0;

    void Awake() override;
    void Start() override;

    // Level start and objectives.
    void Init();
    void InitializeGame();
    void SpecifyCurrentLevel();
    void InitializeLevel();
    void ActivateLevel();
    void LevelSpecificDecisions();
    // A timed level's clock: shown, and ticked now and then every second of game time.
    void StartTimer();
    void SetItemPosition(engine::SceneObject* Item, engine::SceneObject* Position);
    void ActivateFinishPoint();
    void ShowInstruction();
    void InitializeAudio(std::string name);

    // Timer, outcome and rewards.
    void GameTimer();
    void OnLevelCheck(int reasonIndex) override;
    void GameFail() override;
    void SetGameOverReason(int reasonIndex);
    void DisableAudio();
    void GiveRewards();
    void CalculateRewardAmount(int index);
    engine::Sequence OnLevelStatus();
    void UpdateLevel();
    void ShowPanels();
    // A won free-mode level: carry the player's pose and health over and reload the scene.
    void FreeModeWin();
    engine::Sequence LoadSceneAgain();

    // Panel actions.
    void PauseGame();
    void ShowAds(int id);
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();

    // True once a win or a loss has begun its outcome sequence; later reports are ignored.
    bool OutcomeBegun() const override { return outcome_ != Outcome::None; }
    bool CoinsPaid() const override { return coinsPaid_; }

    static void Describe(engine::TypeBuilder<VLK_GameController>& t);

private:
    enum class Outcome { None, Won, Lost };

    // The running level's entry, or null when currentLevel names none (free mode before the
    // hand-over, or a level the designer did not define).
    Level_Data* CurrentLevelData();
    bool RefuseLateReport(const char* report);
    void BeginOutcome(Outcome outcome);
    void PlayOnce(const std::string& clip);
    // A scene load asked for by a panel action; later actions wait for it instead of stacking.
    bool BeginLeaving();
    void ShowLoadingScreen();

    Outcome outcome_ = Outcome::None;
    bool coinsPaid_ = false;
    bool leaving_ = false;
};
