#pragma once
#include <optional>
#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

class LevelControllerBase;

// The one game-state object of the process: the front end's choices, the running level's status,
// the free-mode carry-over and a few once-per-run flags. Created on first use, never reset,
// it outlives every scene. It is also the switchboard from gameplay to the level controller.
class GameManager {
public:
    static GameManager& Instance();

    bool Initialized = false;
    int CurrentLevel = 1;
    int CurrentPlayer = 1;
    int CurrentPlayerFormula = 1;
    std::optional<std::string> GameStatus; // none while the level runs, "Loose" once lost
    int Objectives = 0;
    bool SessionAd = false;
    bool FreeMode = false;
    engine::Vec3 currenPos{0, 0, 0};
    engine::Vec4 currentRot{0, 0, 0, 0}; // x, y, z, w as captured
    bool SpawnNow = false;
    float playerHealth = 0;
    float carHealth = 0;
    float zebraHealth = 0;
    int levelPlayed = 0;
    int CoinsCount = 0;
    bool inLevel = false;
    bool SoundSession = false;
    bool formulaPlayer = false;

    void TaskComplete();
    void GameLoose(int reasonIndex);
    void PauseTimer();
    void ResumeTimer();
    // Counts a coin the player touched; false (and the coin stays) once the level's win has paid
    // for the coins, so the panel's count and the balance agree.
    bool CollectCoin();

    static void Describe(engine::TypeBuilder<GameManager>& t);

private:
    // The controller of the current scene, or null with a warning naming the call.
    LevelControllerBase* LevelController(const char* call) const;
    static LevelControllerBase* FindLevelController();
};
