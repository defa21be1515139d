/*
 * Keeps the process-wide game state and passes gameplay events to the level controller of the
 * current scene. The controller is looked up by tag on each call and not stored, so no pointer to
 * it outlives its scene. A loss goes through two filters, the status and the controller's own
 * outcome, before any state changes. The Describe functions list the fields of both types for
 * reflection.
 */
#include "core/GameManager.h"

#include "core/LevelControllerBase.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

GameManager& GameManager::Instance() {
    static GameManager instance;
    return instance;
}

// Gives null without a word when there is no world, no tagged object or no controller on it; the
// callers that need a warning go through LevelController.
LevelControllerBase* GameManager::FindLevelController() {
    engine::World* world = engine::World::CurrentOrNull();
    engine::SceneObject* holder = world ? world->FindWithTag("GameController") : nullptr;
    return holder ? holder->GetComponent<LevelControllerBase>() : nullptr;
}

LevelControllerBase* GameManager::LevelController(const char* call) const {
    LevelControllerBase* controller = FindLevelController();
    if (!controller)
        engine::Log::Warning(std::string("GameManager.") + call + ": no level controller in this scene, ignored");
    return controller;
}

void GameManager::TaskComplete() {
    // The count stops at zero, and the controller is asked to check even when there was nothing
    // left to count down.
    if (Objectives >= 1) --Objectives;
    if (auto* c = LevelController("TaskComplete")) c->OnLevelCheck(0);
}

void GameManager::GameLoose(int reasonIndex) {
    if (GameStatus && *GameStatus == "Loose") {
        engine::Log::Warning("Game loose being called multiple times !");
        return;
    }
    // With no level running there is nothing to lose; the status stays untouched.
    LevelControllerBase* c = LevelController("GameLoose");
    if (!c) return;
    // A loss reported after the win began must not show up as the level's status.
    if (c->OutcomeBegun()) {
        engine::Log::Info("Loss report after the level was decided, ignored");
        return;
    }
    // Set before the controller is called, so it already sees the loss, and a second report made
    // during that call ends at the first test above.
    GameStatus = "Loose";
    // Free mode has its own ending and does not receive the reason index.
    if (FreeMode) c->GameFail();
    else c->OnLevelCheck(reasonIndex);
}

bool GameManager::CollectCoin() {
    // Uses the silent lookup: in a scene without a controller the coin still counts, with no
    // warning.
    if (const LevelControllerBase* c = FindLevelController(); c && c->CoinsPaid()) return false;
    ++CoinsCount;
    return true;
}

void GameManager::PauseTimer() {
    if (auto* c = LevelController("PauseTimer")) c->TimerPaused = true;
}

void GameManager::ResumeTimer() {
    if (auto* c = LevelController("ResumeTimer")) c->TimerPaused = false;
}

void LevelControllerBase::Describe(engine::TypeBuilder<LevelControllerBase>& t) {
    t.Field("TimerPaused", &LevelControllerBase::TimerPaused);
}

void GameManager::Describe(engine::TypeBuilder<GameManager>& t) {
    t.Field("Initialized", &GameManager::Initialized)
        .Field("CurrentLevel", &GameManager::CurrentLevel)
        .Field("CurrentPlayer", &GameManager::CurrentPlayer)
        .Field("CurrentPlayerFormula", &GameManager::CurrentPlayerFormula)
        .Field("GameStatus", &GameManager::GameStatus)
        .Field("Objectives", &GameManager::Objectives)
        .Field("SessionAd", &GameManager::SessionAd)
        .Field("FreeMode", &GameManager::FreeMode)
        .Field("currenPos", &GameManager::currenPos)
        .Field("currentRot", &GameManager::currentRot)
        .Field("SpawnNow", &GameManager::SpawnNow)
        .Field("playerHealth", &GameManager::playerHealth)
        .Field("carHealth", &GameManager::carHealth)
        .Field("zebraHealth", &GameManager::zebraHealth)
        .Field("levelPlayed", &GameManager::levelPlayed)
        .Field("CoinsCount", &GameManager::CoinsCount)
        .Field("inLevel", &GameManager::inLevel)
        .Field("SoundSession", &GameManager::SoundSession)
        .Field("formulaPlayer", &GameManager::formulaPlayer);
}
