/*
 * Starts the player's progress once per run, and sets time and sound going for a scene.
 */
#include "core/Progress.h"

#include <memory>

#include "core/GameManager.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/audio/AudioSource.h"
#include "platform/time/Clock.h"

void InitializeProgressOnce() {
    GameManager& gm = GameManager::Instance();
    if (gm.Initialized) return;
    SaveData::Instance = std::make_shared<SaveData>();
    VLK_SaveLoad::LoadProgress();
    // Set last, so progress counts as started only after loading has returned.
    gm.Initialized = true;
}

void ResumeTimeAndAudio() {
    engine::Time::SetTimeScale(1);
    engine::AudioSource::SetPausedAll(false);
}
