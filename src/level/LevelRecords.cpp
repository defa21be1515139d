/*
 * Binds the members of the level records to the names used for them in scene data. Each Describe
 * covers one record, and a record held inside another, such as an Objectives_Info in Level_Data,
 * is described by its own. The names are plain strings: a member can be renamed without touching
 * the data, but a changed string no longer matches scenes written with the old one.
 */
#include "level/LevelRecords.h"

using engine::TypeBuilder;

// Both references are needed for a placement: the controller's SetItemPosition skips a pair with
// either one empty.
void ItemSpawner::Describe(TypeBuilder<ItemSpawner>& t) {
    t.Field("Item", &ItemSpawner::Item).Field("SpawnPoint", &ItemSpawner::SpawnPoint);
}

void Objectives_Info::Describe(TypeBuilder<Objectives_Info>& t) {
    t.Field("FinishPoint", &Objectives_Info::FinishPoint).Field("Instruction", &Objectives_Info::Instruction);
}

void Reward_Info::Describe(TypeBuilder<Reward_Info>& t) {
    t.Field("RewardType", &Reward_Info::RewardType).Field("RewardAmount", &Reward_Info::RewardAmount);
}

void Reward_Data::Describe(TypeBuilder<Reward_Data>& t) {
    t.Field("MinTime", &Reward_Data::MinTime).Field("MaxTime", &Reward_Data::MaxTime).Field("RewardInfo", &Reward_Data::RewardInfo);
}

// The level's length is entered as Minutes and Seconds and summed by LevelTimeSeconds, so 2 and 30
// give 150.
void Level_Data::Describe(TypeBuilder<Level_Data>& t) {
    t.Field("LevelObject", &Level_Data::LevelObject)
        .Field("Items", &Level_Data::Items)
        .Field("Objectives", &Level_Data::Objectives)
        .Field("isTimeBased", &Level_Data::isTimeBased)
        .Field("Minutes", &Level_Data::Minutes)
        .Field("Seconds", &Level_Data::Seconds)
        .Field("GiveReward", &Level_Data::GiveReward)
        .Field("RewardLevels", &Level_Data::RewardLevels);
}

void GameOver::Describe(TypeBuilder<GameOver>& t) { t.Field("Icon", &GameOver::Icon).Field("Reason", &GameOver::Reason); }

void Game_Dialogues::Describe(TypeBuilder<Game_Dialogues>& t) {
    t.Field("LevelComplete", &Game_Dialogues::LevelComplete)
        .Field("FinalComplete", &Game_Dialogues::FinalComplete)
        .Field("LevelFailed", &Game_Dialogues::LevelFailed)
        .Field("ReasonObject", &Game_Dialogues::ReasonObject)
        .Field("GameOverLogo", &Game_Dialogues::GameOverLogo)
        .Field("GameOverText", &Game_Dialogues::GameOverText)
        .Field("GameExit", &Game_Dialogues::GameExit)
        .Field("PauseMenu", &Game_Dialogues::PauseMenu)
        .Field("HelpScreen", &Game_Dialogues::HelpScreen)
        .Field("LoadingScreen", &Game_Dialogues::LoadingScreen)
        .Field("Timer", &Game_Dialogues::Timer)
        .Field("Timer_txt", &Game_Dialogues::Timer_txt)
        .Field("InstructionText", &Game_Dialogues::InstructionText);
}

// The two result sounds are clip names for a one-shot, while the loops and CountDown are scene
// objects that the controller switches.
void SFX_Objects::Describe(TypeBuilder<SFX_Objects>& t) {
    t.Field("BGMusicLoops", &SFX_Objects::BGMusicLoops)
        .Field("LevelCompleteSFX", &SFX_Objects::LevelCompleteSFX)
        .Field("LevelFailedSFX", &SFX_Objects::LevelFailedSFX)
        .Field("CountDown", &SFX_Objects::CountDown);
}
