/*
 * Runs a level from setup to its result and out of the scene. Outside free mode, Start calls Init,
 * which picks the level, hides the panels, shows the level's root and starts the first objective
 * and the timer. Reports then reach OnLevelCheck or GameFail, which move on to the next finish
 * point or settle the outcome; OnLevelStatus then pays, shows a panel, saves and freezes time. A
 * free-mode win reloads the scene instead, with its state carried in GameManager. Scene changes
 * pass through BeginLeaving, so the first one asked for wins.
 */
#include "level/VLK_GameController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ads/VLK_AdsManager.h"
#include "combat/HealthManager.h"
#include "core/CoinBalance.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "level/InstructionLine.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/FramePacing.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/time/Clock.h"
#include "platform/ui/Image.h"
#include "player/GamePlayManager.h"
#include "player/Transformation.h"

namespace {

// IsLost compares GameStatus with this exact text, so a loss has to be written there with the same
// spelling.
constexpr const char* kLoose = "Loose";
constexpr float kFreezeDelay = 1.3f; // real seconds between the result panel and the freeze
// Paid once per level; the save's LevelReward entry for the level remembers it.
constexpr int kFirstCompletionBonus = 1000;
// Paid for winning the level numbered PlayableLevels, in place of the coin count and the
// first-completion bonus.
constexpr int kLastLevelReward = 500;
constexpr int kCoinValue = 100;
constexpr float kFreeModeReloadDelay = 0.8f; // real seconds: the reload comes even while paused

// An empty GameStatus, as Start leaves it, counts as not lost.
bool IsLost() {
    const auto& status = GameManager::Instance().GameStatus;
    return status && *status == kLoose;
}

// Lets a scene leave a panel, marker or sound unset: an empty reference is skipped.
void SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

} // namespace

void VLK_GameController::Awake() {
    // The menu music stops when gameplay begins.
    engine::World& world = gameObject().world();
    if (engine::SceneObject* music = world.Find("MainMenu-SFX")) world.Destroy(music);
}

void VLK_GameController::Start() {
    GameManager& gm = GameManager::Instance();
    // GameManager outlives the scene, so a loss from the previous try would still be there: IsLost
    // would hold the timer still and turn the first report into a failure.
    gm.GameStatus.reset();
    // Coins picked up in free mode are paid at the menu: the reload after a won level keeps them.
    if (!(gm.FreeMode && gm.SpawnNow)) gm.CoinsCount = 0;
    gm.SoundSession = false;
    // The last level ended with time frozen and audio paused by OnLevelStatus, and RetryLevel and
    // NextLevel load without undoing that.
    engine::Time::SetTimeScale(1);
    engine::AudioSource::SetPausedAll(false);
    // Free mode begins on the open map with no level set up.
    if (!gm.FreeMode) Init();
    // The window never lets the screen saver in (SDL's default), so only the pace is asked for.
    engine::FramePacing::SetTargetFrameRate(300);
    engine::FramePacing::SetVSyncCount(0);
    VLK_AdsManager::HideBanner();
    VLK_AdsManager::ShowBanner(2, "GamePlay");
    // Analytics numbers levels from 0, so level 1 is sent as 0; the fail and complete events use
    // the same shift.
    engine::Analytics::LevelStart(gm.CurrentLevel - 1);
    // The object has to be made before Find can look it up, and both calls must use the same name.
    InitializeAudio("FX_AudioSource");
    FX_AudioSource = gameObject().world().Find("FX_AudioSource");
}

// ---- level start and objectives ------------------------------------------------------------

void VLK_GameController::Init() {
    // The flag sits in GameManager, so a scene opened without an earlier load reads the progress
    // here, and later levels of the run keep the record they have.
    if (!GameManager::Instance().Initialized) InitializeGame();
    // The order matters. The later steps look the level up by currentLevel, the finish points are
    // all hidden before the first one is shown, and ActivateLevel sets LevelTime before the timer
    // starts, whose first tick has no delay.
    SpecifyCurrentLevel();
    InitializeLevel();
    ActivateLevel();
    LevelSpecificDecisions();
}

void VLK_GameController::InitializeGame() {
    SaveData::Instance = std::make_shared<SaveData>();
    VLK_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
}

void VLK_GameController::SpecifyCurrentLevel() {
    // This scene's own copy of the number. NextLevel raises GameManager's and leaves this one
    // alone, so here it keeps naming the level that was played.
    currentLevel = GameManager::Instance().CurrentLevel;
    if (!CurrentLevelData())
        engine::Log::Error("Level " + std::to_string(currentLevel) + " is not in Levels (" +
                           std::to_string(Levels.size()) + " defined): no level runs");
}

// Levels are numbered from 1, so level 3 is Levels[2]. Zero, a negative number or one past the
// list gives null, which callers must check. The pointer leads into the vector and must not be
// kept across a change to Levels.
Level_Data* VLK_GameController::CurrentLevelData() {
    if (currentLevel < 1 || currentLevel > static_cast<int>(Levels.size())) return nullptr;
    return &Levels[static_cast<std::size_t>(currentLevel - 1)];
}

void VLK_GameController::InitializeLevel() {
    engine::Time::SetTimeScale(1);
    const Game_Dialogues& ui = Game_Elements;
    for (const auto* panel : {&ui.LevelComplete, &ui.FinalComplete, &ui.LevelFailed, &ui.GameExit, &ui.LoadingScreen,
                              &ui.PauseMenu, &ui.HelpScreen})
        SetActive(*panel, false);

    Level_Data* level = CurrentLevelData();
    if (!level) return;
    if (!level->Objectives.empty()) {
        for (std::size_t i = 0; i < level->Objectives.size(); ++i) {
            const Objectives_Info& objective = level->Objectives[i];
            // All finish points start hidden, because ActivateFinishPoint shows one and hides just
            // the one before it; a marker left on in the scene would otherwise stay visible beside
            // the current one.
            SetActive(objective.FinishPoint, false);
            if (objective.Instruction.empty())
                engine::Log::Warning("Please write insctruction for Level->" +
                                     std::to_string(GameManager::Instance().CurrentLevel) + " Objective->" +
                                     std::to_string(i + 1) + " in the inspector !");
        }
    } else {
        engine::Log::Error("No Objectives have been defined in the inspector !");
    }
    // A level's items are moved to their spawn points before ActivateLevel switches the level's
    // root on.
    for (const ItemSpawner& item : level->Items) SetItemPosition(item.Item.Get(), item.SpawnPoint.Get());
    if (level->GiveReward && level->RewardLevels.empty())
        engine::Log::Error("No Rewards have been defined in the inspector !");
}

void VLK_GameController::SetItemPosition(engine::SceneObject* Item, engine::SceneObject* Position) {
    if (!Item || !Position) return;
    Item->transform().SetPosition(Position->transform().position());
    Item->transform().SetRotation(Position->transform().rotation());
}

void VLK_GameController::ActivateLevel() {
    const bool freeMode = GameManager::Instance().FreeMode;
    // In a career level the other levels' roots are destroyed, as the scene is loaded anew for the
    // next level. Free mode keeps them, since the player may walk into another one. The index runs
    // from 0, hence the -1 on currentLevel.
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        engine::SceneObject* root = Levels[i].LevelObject.Get();
        if (!root) continue;
        if (static_cast<int>(i) == currentLevel - 1) {
            root->SetActive(true);
            // Free mode walks into a level from the open map: the hills and the walls at their
            // foot, which keep a career level's player on its floor, would fence it out.
            if (engine::Transform* terrain = freeMode ? root->transform().Find("Terrain") : nullptr)
                terrain->gameObject().SetActive(false);
        } else if (!freeMode)
            gameObject().world().Destroy(root);
    }
    const Level_Data* level = CurrentLevelData();
    // This is the number of objectives still open. GameTimer counts down while it is at least 1,
    // and OnLevelCheck takes 0 as a win, so a level without objectives has a clock that stands
    // still.
    GameManager::Instance().Objectives = level ? static_cast<int>(level->Objectives.size()) : 0;
    LevelTime = level ? static_cast<float>(level->LevelTimeSeconds()) : 0.0f;
}

void VLK_GameController::LevelSpecificDecisions() {
    const Level_Data* level = CurrentLevelData();
    if (!level) return;
    if (!level->Objectives.empty()) ActivateFinishPoint();
    StartTimer();
}

void VLK_GameController::StartTimer() {
    const Level_Data* level = CurrentLevelData();
    isTimerEnabled = level && level->isTimeBased;
    SetActive(Game_Elements.Timer, isTimerEnabled);
    // Started again (a second free-mode hand-over), it still ticks once a second.
    CancelInvoke();
    // With no delay the display is filled without a second's wait, and that first tick already
    // takes one off: a LevelTime of 90 shows as 01:29.
    if (isTimerEnabled) InvokeRepeating([this] { GameTimer(); }, 0.0f, 1.0f);
}

void VLK_GameController::ActivateFinishPoint() {
    const Level_Data* level = CurrentLevelData();
    if (!level || level->Objectives.empty()) return;
    const auto& objectives = level->Objectives;
    const int n = static_cast<int>(objectives.size());
    // FinishCount is the number of instructions given so far, and so the index of the next
    // objective. With two objectives, the start finds 0, shows point 0 and leaves 1. The first
    // report hides point 0, shows point 1 and leaves 2. The second finds 2, hides point 1 and
    // clears the line.
    const int k = FinishCount;
    if (k == 0) {
        SetActive(objectives[0].FinishPoint, true);
        ShowInstruction();
    } else if (k >= n) {
        SetActive(objectives[static_cast<std::size_t>(n - 1)].FinishPoint, false);
        // Nothing left to do: the last line must not linger over the win.
        if (Game_Elements.InstructionText) InstructionLine::Write(*Game_Elements.InstructionText, "");
    } else {
        SetActive(objectives[static_cast<std::size_t>(k - 1)].FinishPoint, false);
        SetActive(objectives[static_cast<std::size_t>(k)].FinishPoint, true);
        ShowInstruction();
    }
}

void VLK_GameController::ShowInstruction() {
    const Level_Data* level = CurrentLevelData();
    if (!level || FinishCount < 0 || FinishCount >= static_cast<int>(level->Objectives.size())) return;
    if (Game_Elements.InstructionText)
        InstructionLine::Write(*Game_Elements.InstructionText, level->Objectives[static_cast<std::size_t>(FinishCount)].Instruction);
    // Counted even when there is no text to write to, because ActivateFinishPoint chooses its
    // markers by this number and would otherwise stay on the first.
    ++FinishCount;
}

// Makes a separate source for the result sounds. DisableAudio switches the music loops off just
// before such a sound is played, so it must not depend on one of them. Without an SFXController
// the object stays at the scene root.
void VLK_GameController::InitializeAudio(std::string name) {
    engine::World& world = gameObject().world();
    AudioSource_Parent = world.Find("SFXController");
    engine::SceneObject* parent = AudioSource_Parent.Get();
    if (!parent) engine::Log::Warning("No \"SFXController\" in the scene: " + name + " is made at the scene root");
    engine::SceneObject* source = world.CreateObject(name);
    if (parent) {
        source->transform().SetPosition(parent->transform().position());
        source->transform().SetRotation(parent->transform().rotation());
        source->transform().SetParent(&parent->transform());
    }
    source->AddComponent<engine::AudioSource>()->priority = 128;
}

// ---- timer -------------------------------------------------------------------------------------

void VLK_GameController::GameTimer() {
    // The whole tick is skipped but the repeating call goes on, so the clock resumes at the next
    // tick once the flag is cleared.
    if (TimerPaused) return;
    const GameManager& gm = GameManager::Instance();
    if (LevelTime >= 0 && !IsLost() && gm.Objectives >= 1) LevelTime -= 1;

    // A level time the designer left at 0 runs below zero; the display stops at 00:00.
    const int whole = std::max(0, static_cast<int>(std::clamp(LevelTime, -1e6f, 1e6f)));
    // 89 seconds give 1 and 29, shown as 01:29.
    minutes = whole / 60;
    seconds = whole % 60;
    // Room enough for the largest value the clamp lets through: a million seconds print as
    // 16666:40.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    time = text;
    if (Game_Elements.Timer_txt) Game_Elements.Timer_txt->SetText(time);

    // The last 15 seconds turn the text red and switch the countdown on. 15 itself is included,
    // while 0 belongs to the branch below.
    if (LevelTime > 0 && LevelTime <= 15) {
        if (Game_Elements.Timer_txt) Game_Elements.Timer_txt->color = engine::Color{1, 0, 0, 1};
        SetActive(SFX_Elements.CountDown, true);
        // With the last objective done the countdown is silenced again within the same tick.
        if (gm.Objectives <= 0) SetActive(SFX_Elements.CountDown, false);
    } else if (LevelTime == 0 && !IsLost() && gm.Objectives >= 1) {
        // The exact comparison with 0 works because LevelTime starts as a whole number and falls
        // by 1. A level that starts at 0 goes to -1 on its first tick and so does not end by time.
        SetActive(SFX_Elements.CountDown, false);
        GameManager::Instance().GameLoose(kLostToTime);
    }
}

// ---- outcome -----------------------------------------------------------------------------------

bool VLK_GameController::RefuseLateReport(const char* report) {
    if (!OutcomeBegun()) return false;
    // The level is already decided: a second outcome would pay or fail it twice.
    engine::Log::Info(std::string(report) + " after the level was decided, ignored");
    return true;
}

// Sorts a report by the objectives still open, so the count must be lowered before the report
// comes. With two objectives, the first kill leaves 1 and moves the marker on, and the second
// leaves 0 and wins. A loss is recognised while at least one is open and GameStatus says so; with
// none open the report is a win.
void VLK_GameController::OnLevelCheck(int reasonIndex) {
    if (RefuseLateReport("Level report")) return;
    Level_Data* level = CurrentLevelData();
    if (!level) {
        engine::Log::Warning("Level report with no level running, ignored");
        return;
    }
    const GameManager& gm = GameManager::Instance();
    if (gm.Objectives >= 1 && !IsLost()) {
        if (!level->Objectives.empty())
            ActivateFinishPoint();
        else
            engine::Log::Warning("No Objectives have been defined in the inspector !");
        return;
    }
    if (gm.Objectives >= 1) {
        DisableAudio();
        // The picture and sentence are filled in now, ahead of the panel that OnLevelStatus shows
        // after its delay.
        if (ReasonBased) SetGameOverReason(reasonIndex);
        PlayOnce(SFX_Elements.LevelFailedSFX);
        BeginOutcome(Outcome::Lost);
        return;
    }
    if (!level->Objectives.empty())
        ActivateFinishPoint();
    else
        engine::Log::Warning("No Objectives have been defined in the inspector !");
    // Reads LevelTime as it stands at the win, before either kind of win goes on.
    if (level->GiveReward) GiveRewards();
    // No panel and no coins for a free-mode win: the loop goes on after a reload and pays at the menu.
    if (gm.FreeMode) {
        FreeModeWin();
        return;
    }
    DisableAudio();
    PlayOnce(SFX_Elements.LevelCompleteSFX);
    BeginOutcome(Outcome::Won);
}

// A loss without a reason index: it skips SetGameOverReason, so the reason part of the panel is
// left as it was.
void VLK_GameController::GameFail() {
    if (RefuseLateReport("Loss report")) return;
    DisableAudio();
    PlayOnce(SFX_Elements.LevelFailedSFX);
    BeginOutcome(Outcome::Lost);
}

void VLK_GameController::BeginOutcome(Outcome outcome) {
    // Set before the sequence starts, because OnLevelStatus chooses its branch by it.
    outcome_ = outcome;
    StartSequence(OnLevelStatus());
}

void VLK_GameController::PlayOnce(const std::string& clip) {
    if (!FX_AudioSource || clip.empty()) return;
    if (auto* source = FX_AudioSource->GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

void VLK_GameController::SetGameOverReason(int reasonIndex) {
    // A bad index costs just the explanation: it is logged, ReasonObject is not switched on, and
    // the loss itself goes ahead.
    if (reasonIndex < 0 || reasonIndex >= static_cast<int>(States.size())) {
        engine::Log::Error("Game over reason for index " + std::to_string(reasonIndex) + " does not exist !");
        return;
    }
    const GameOver& state = States[static_cast<std::size_t>(reasonIndex)];
    SetActive(Game_Elements.ReasonObject, true);
    if (Game_Elements.GameOverLogo) Game_Elements.GameOverLogo->sprite = state.Icon;
    if (Game_Elements.GameOverText) Game_Elements.GameOverText->SetText(state.Reason);
}

void VLK_GameController::DisableAudio() {
    for (const auto& loop : SFX_Elements.BGMusicLoops) SetActive(loop, false);
}

void VLK_GameController::GiveRewards() {
    const Level_Data* level = CurrentLevelData();
    if (!level) return;
    if (level->RewardLevels.empty()) {
        engine::Log::Error("No rewards have been defined in the inspector !");
        return;
    }
    // Every window is tried, so where two overlap both log their rewards.
    for (std::size_t k = 0; k < level->RewardLevels.size(); ++k) CalculateRewardAmount(static_cast<int>(k));
}

void VLK_GameController::CalculateRewardAmount(int index) {
    const Level_Data* level = CurrentLevelData();
    if (!level || index < 0 || index >= static_cast<int>(level->RewardLevels.size())) return;
    const float total = static_cast<float>(level->LevelTimeSeconds());
    // A level without a time counts as all of it left, like a level whose timer never ran.
    TimePerct = total > 0 ? LevelTime / total * 100.0f : 100.0f;
    // The fraction is cut off, not rounded: 45 seconds left of 120 are 37.5 percent and count as
    // 37, which a window of 30 to 37 still accepts. The clamp keeps the conversion to int within
    // range.
    const int p = static_cast<int>(std::clamp(TimePerct, -1e6f, 1e6f));
    const Reward_Data& window = level->RewardLevels[static_cast<std::size_t>(index)];
    if (window.MinTime > p || window.MaxTime < p) return;
    for (std::size_t j = 0; j < window.RewardInfo.size(); ++j) {
        reward = window.RewardInfo[j].RewardAmount;
        engine::Log::Info("Reward # " + std::to_string(j) + "-> " + std::to_string(reward) + " " +
                          std::string(engine::EnumName(window.RewardInfo[j].RewardType)));
    }
}

engine::Sequence VLK_GameController::OnLevelStatus() {
    // Stops GameTimer first, so the clock cannot run out during the delay before the panel.
    CancelInvoke();
    GameManager& gm = GameManager::Instance();
    gm.PauseTimer();
    SetActive(SFX_Elements.CountDown, false);

    if (outcome_ == Outcome::Lost) {
        co_await engine::WaitSeconds(GameLooseDelay);
        engine::Analytics::LevelFail(gm.CurrentLevel - 1);
        SetActive(Game_Elements.LevelFailed, true);
    } else {
        // Done before the wait, so the next level is unlocked and its save requested even if the
        // player leaves before the panel appears.
        UpdateLevel();
        co_await engine::WaitSeconds(GameWinDelay);
        coinsPaid_ = true; // the panel counts them now
        // Fetched after the wait: a raw pointer held across it would dangle if the shared record
        // were replaced meanwhile.
        SaveData* save = SaveData::Instance.get();
        // The last playable level pays its fixed reward on each win and shows the final panel;
        // coins picked up there are not added.
        if (currentLevel == PlayableLevels) {
            if (save) CoinBalance::Credit(save->Coins, kLastLevelReward);
            engine::Analytics::LevelComplete(gm.CurrentLevel - 1);
            SetActive(Game_Elements.FinalComplete, true);
        } else {
            engine::Analytics::LevelComplete(gm.CurrentLevel - 1);
            // The count with what each is worth, so the total adds up on the panel.
            if (coinsTxt)
                coinsTxt->SetText(std::to_string(gm.CoinsCount) + " \u00d7 " + std::to_string(kCoinValue));
            const int slot = gm.CurrentLevel - 1;
            const bool inRecord = save && slot >= 0 && slot < static_cast<int>(save->LevelReward.size());
            if (save && !inRecord)
                engine::Log::Warning("Level " + std::to_string(gm.CurrentLevel) +
                                     " has no first-completion entry in the progress record: no bonus");
            // A level without an entry counts as already paid, which also keeps the index below
            // from reaching past LevelReward.
            const bool bonusPaid = !inRecord || save->LevelReward[static_cast<std::size_t>(slot)];
            if (levelrwrdTxt) levelrwrdTxt->SetText(bonusPaid ? "0" : std::to_string(kFirstCompletionBonus));
            // Seven coins on a first completion give 7 * 100 + 1000 = 1700, and 700 on a replay.
            reward = gm.CoinsCount * kCoinValue + (bonusPaid ? 0 : kFirstCompletionBonus);
            if (rewardtxt) rewardtxt->SetText(std::to_string(reward));
            if (save) {
                CoinBalance::Credit(save->Coins, reward);
                // Marked together with the credit and before the save below, so the bonus and the
                // note that it was paid are stored in one go.
                if (!bonusPaid) save->LevelReward[static_cast<std::size_t>(slot)] = true;
            }
            SetActive(Game_Elements.LevelComplete, true);
        }
        // The panel's buttons work from now on; a player who leaves at once keeps the coins.
        if (save) VLK_SaveLoad::SaveProgressInBackground();
    }

    // Leaves the panel time to appear while the game still moves; the freeze comes last.
    co_await engine::WaitRealSeconds(kFreezeDelay);
    engine::AudioSource::SetPausedAll(true);
    // On a loss this is the one save of the sequence.
    if (SaveData::Instance) VLK_SaveLoad::SaveProgressInBackground();
    engine::Time::SetTimeScale(0);
}

void VLK_GameController::UpdateLevel() {
    SaveData* save = SaveData::Instance.get();
    // Just the newest unlocked level moves progress on: winning level 4 with 4 stored makes it 5,
    // while replaying level 2 leaves it at 4.
    if (!save || currentLevel != save->Level) return;
    save->Level += 1;
    VLK_SaveLoad::SaveProgressInBackground();
}

void VLK_GameController::ShowPanels() {
    // The decided outcome, not a loss reported after a win began.
    const bool lost = outcome_ == Outcome::Lost || (outcome_ == Outcome::None && IsLost());
    if (lost)
        SetActive(Game_Elements.LevelFailed, true);
    else if (currentLevel == PlayableLevels)
        SetActive(Game_Elements.FinalComplete, true);
    else
        SetActive(Game_Elements.LevelComplete, true);
}

void VLK_GameController::FreeModeWin() {
    // Decided: a loss reported during the reload wait must not fail the won level.
    outcome_ = Outcome::Won;
    GameManager& gm = GameManager::Instance();
    auto* manager = gameObject().GetComponent<GamePlayManager>();
    const auto* forms = gameObject().GetComponent<Transformation>();
    // The form the player is in at the win. If no form is flagged it stays null: health and
    // position are then not stored, but the reload still happens.
    engine::SceneObject* body = nullptr;
    if (manager && forms) {
        if (forms->RobotPlayer)
            body = manager->Player.Get();
        else if (forms->CarPlayer)
            body = gm.formulaPlayer ? manager->FormulaCar.Get() : manager->Car.Get();
        else if (forms->ZebraPlayer)
            body = manager->Zebra.Get();
    }
    if (body) {
        if (const auto* health = body->GetComponent<HealthManager>()) {
            // All three forms take the current one's health, so changing form after the reload
            // brings no other value back.
            gm.playerHealth = health->playerHealth;
            gm.carHealth = health->playerHealth;
            gm.zebraHealth = health->playerHealth;
        }
        const engine::Transform& at = body->transform();
        gm.currenPos = at.position();
        const engine::Quat r = at.rotation();
        // Stored in the order x, y, z, w, while the quaternion constructor takes w first; code
        // that rebuilds the rotation has to reorder it.
        gm.currentRot = engine::Vec4(r.x, r.y, r.z, r.w);
    }
    // Together with FreeMode this makes Start keep CoinsCount after the reload. levelPlayed
    // gathers the wins until MainMenu pays for them.
    gm.SpawnNow = true;
    gm.levelPlayed += 1;
    if (manager) SetActive(manager->Fader, true);
    StartSequence(LoadSceneAgain());
}

engine::Sequence VLK_GameController::LoadSceneAgain() {
    co_await engine::WaitRealSeconds(kFreeModeReloadDelay);
    // A main-menu press during the wait has already left (and paid for this level).
    if (!BeginLeaving()) co_return;
    engine::LoadScene(SceneName(Scenes::GamePlay));
}

// ---- panel actions -----------------------------------------------------------------------------

void VLK_GameController::PauseGame() {
    ShowAds(SequenceID);
    engine::Time::SetTimeScale(0);
    engine::AudioSource::SetPausedAll(true);
}

void VLK_GameController::ShowAds(int id) {
    VLK_AdsManager::ShowInterstitial(id, "Game Play - Level : " + std::to_string(currentLevel));
}

void VLK_GameController::ResumeGame() {
    engine::Time::SetTimeScale(1);
    engine::AudioSource::SetPausedAll(false);
}

bool VLK_GameController::BeginLeaving() {
    // The first caller gets true and later ones false, and nothing here releases it. A second
    // press can therefore neither raise CurrentLevel twice nor pay the free-mode coins again,
    // provided the caller changes nothing before asking.
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

void VLK_GameController::ShowLoadingScreen() { SetActive(Game_Elements.LoadingScreen, true); }

void VLK_GameController::RetryLevel() {
    const int buildIndex = engine::GetActiveScene().buildIndex();
    const int sceneCount = static_cast<int>(gameObject().world().scenes().buildList().size());
    if (buildIndex < 0 || buildIndex >= sceneCount) {
        // Nothing to reload: the other panel actions stay usable instead of waiting for a load.
        engine::Log::Error("RetryLevel: scene \"" + engine::GetActiveScene().name() + "\" is not in the build list");
        return;
    }
    if (!BeginLeaving()) return;
    ShowLoadingScreen();
    engine::LoadScene(buildIndex);
}

void VLK_GameController::NextLevel() {
    // No level follows the last playable one. The return comes before BeginLeaving, so the main
    // menu button still works.
    if (currentLevel == PlayableLevels) return;
    if (!BeginLeaving()) return;
    // Raised before the load, because the next scene's SpecifyCurrentLevel reads it.
    GameManager::Instance().CurrentLevel += 1;
    ShowLoadingScreen();
    engine::LoadScene(SceneName(NextScene));
}

void VLK_GameController::MainMenu() {
    if (!BeginLeaving()) return;
    ShowLoadingScreen();
    VLK_AdsManager::HideBanner();
    GameManager& gm = GameManager::Instance();
    SaveData* save = SaveData::Instance.get();
    // Must come before FreeMode is cleared below, or the coins would go unpaid. Career coins were
    // already paid with the result panel. The product is formed in 64 bits, so a large count
    // cannot overflow it.
    if (save && gm.FreeMode) CoinBalance::Credit(save->Coins, std::int64_t{gm.CoinsCount} * kCoinValue);
    gm.SpawnNow = false;
    gm.FreeMode = false;
    // Needs no free-mode test: here levelPlayed rises in FreeModeWin alone. It is set to 0
    // afterwards so the next visit to the menu does not pay the same wins again.
    if (save) CoinBalance::Credit(save->Coins, std::int64_t{gm.levelPlayed} * kFreeModeLevelValue);
    gm.levelPlayed = 0;
    // Saved after both credits and before the scene goes.
    if (save) VLK_SaveLoad::SaveProgressInBackground();
    engine::LoadScene(SceneName(PreviousScene));
}

// The methods listed can be called by name, as panel actions are. OnLevelCheck and GameFail are
// not among them, so outcomes are reported through direct calls.
void VLK_GameController::Describe(engine::TypeBuilder<VLK_GameController>& t) {
    t.Field("coinsTxt", &VLK_GameController::coinsTxt)
        .Field("levelrwrdTxt", &VLK_GameController::levelrwrdTxt)
        .Field("rewardtxt", &VLK_GameController::rewardtxt)
        .Field("dialogBox", &VLK_GameController::dialogBox)
        .Field("PreviousScene", &VLK_GameController::PreviousScene)
        .Field("NextScene", &VLK_GameController::NextScene)
        .Field("Game_Elements", &VLK_GameController::Game_Elements)
        .Field("SFX_Elements", &VLK_GameController::SFX_Elements)
        .Field("PlayableLevels", &VLK_GameController::PlayableLevels)
        .Field("Levels", &VLK_GameController::Levels)
        .Field("ReasonBased", &VLK_GameController::ReasonBased)
        .Field("States", &VLK_GameController::States)
        .Field("GameWinDelay", &VLK_GameController::GameWinDelay)
        .Field("GameLooseDelay", &VLK_GameController::GameLooseDelay)
        .Field("SequenceID", &VLK_GameController::SequenceID)
        .Field("AudioSource_Parent", &VLK_GameController::AudioSource_Parent)
        .Field("FX_AudioSource", &VLK_GameController::FX_AudioSource)
        .Field("minutes", &VLK_GameController::minutes)
        .Field("seconds", &VLK_GameController::seconds)
        .Field("time", &VLK_GameController::time)
        .Field("reward", &VLK_GameController::reward)
        .Field("TimePerct", &VLK_GameController::TimePerct)
        .Field("currentLevel", &VLK_GameController::currentLevel)
        .Field("FinishCount", &VLK_GameController::FinishCount)
        .Field("isTimerEnabled", &VLK_GameController::isTimerEnabled)
        .Field("LevelTime", &VLK_GameController::LevelTime)
        .Method("SpecifyCurrentLevel", &VLK_GameController::SpecifyCurrentLevel)
        .Method("ActivateLevel", &VLK_GameController::ActivateLevel)
        .Method("ShowPanels", &VLK_GameController::ShowPanels)
        .Method("PauseGame", &VLK_GameController::PauseGame)
        .Method("ShowAds", &VLK_GameController::ShowAds)
        .Method("ResumeGame", &VLK_GameController::ResumeGame)
        .Method("RetryLevel", &VLK_GameController::RetryLevel)
        .Method("NextLevel", &VLK_GameController::NextLevel)
        .Method("MainMenu", &VLK_GameController::MainMenu);
}
