#pragma once
// The designer-set description of the career's levels and of the level controller's panels and
// sounds. Plain records filled from scene data; nothing here acts on its own.
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

enum class RewardTypes : int { Coins = 0, Other = 1 };
TRIFORM_ENUM(RewardTypes, {"Coins", 0}, {"Other", 1})

struct ItemSpawner {
    engine::Ref<engine::SceneObject> Item;
    engine::Ref<engine::SceneObject> SpawnPoint; // its transform's world pose
    static void Describe(engine::TypeBuilder<ItemSpawner>& t);
};

struct Objectives_Info {
    engine::Ref<engine::SceneObject> FinishPoint; // may be empty
    std::string Instruction;
    static void Describe(engine::TypeBuilder<Objectives_Info>& t);
};

struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    int RewardAmount = 0;
    static void Describe(engine::TypeBuilder<Reward_Info>& t);
};

// A time window in whole percent of the level time still left at the win; both bounds inclusive.
struct Reward_Data {
    int MinTime = 0;
    int MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;
    static void Describe(engine::TypeBuilder<Reward_Data>& t);
};

struct Level_Data {
    engine::Ref<engine::SceneObject> LevelObject;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    int Minutes = 0;
    int Seconds = 0;
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;

    int LevelTimeSeconds() const { return Minutes * 60 + Seconds; }
    static void Describe(engine::TypeBuilder<Level_Data>& t);
};

// One loss reason: the failure panel shows its picture and sentence. The controller's States
// are indexed by these.
inline constexpr int kLostHealth = 0;
inline constexpr int kLostToWater = 1;
inline constexpr int kLostToTime = 2;

struct GameOver {
    std::string Icon; // sprite resource path
    std::string Reason;
    static void Describe(engine::TypeBuilder<GameOver>& t);
};

struct Game_Dialogues {
    engine::Ref<engine::SceneObject> LevelComplete;
    engine::Ref<engine::SceneObject> FinalComplete;
    engine::Ref<engine::SceneObject> LevelFailed;
    engine::Ref<engine::SceneObject> ReasonObject;
    engine::Ref<engine::Image> GameOverLogo;
    engine::Ref<engine::Text> GameOverText;
    engine::Ref<engine::SceneObject> GameExit;
    engine::Ref<engine::SceneObject> PauseMenu;
    engine::Ref<engine::SceneObject> HelpScreen;
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::SceneObject> Timer;
    engine::Ref<engine::Text> Timer_txt;
    engine::Ref<engine::Text> InstructionText;
    static void Describe(engine::TypeBuilder<Game_Dialogues>& t);
};

struct SFX_Objects {
    std::vector<engine::Ref<engine::SceneObject>> BGMusicLoops;
    std::string LevelCompleteSFX; // audio clip
    std::string LevelFailedSFX;
    engine::Ref<engine::SceneObject> CountDown;
    static void Describe(engine::TypeBuilder<SFX_Objects>& t);
};
