/*
 * Keeps the AudioSource beside it on the clip for GameManager's CurrentLevel. Start remembers the
 * source's own clip as the fallback, and Update calls PlayFor when the level differs from the one
 * last handled.
 */
#include "level/LevelMusic.h"

#include "core/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"

using namespace engine;

void LevelMusic::Start() {
    source_ = gameObject().GetComponent<AudioSource>();
    if (!source_) return;
    fallback_ = source_->clip;
    PlayFor(GameManager::Instance().CurrentLevel);
}

void LevelMusic::Update() {
    const int level = GameManager::Instance().CurrentLevel;
    if (source_ && level != playing_) PlayFor(level);
}

void LevelMusic::PlayFor(int level) {
    playing_ = level;
    // Level 3 reads clips[2]; level 0, a level past the list or an empty entry takes the fallback.
    const bool listed = level >= 1 && level <= static_cast<int>(clips.size()) && !clips[static_cast<std::size_t>(level - 1)].empty();
    const std::string& want = listed ? clips[static_cast<std::size_t>(level - 1)] : fallback_;
    // The same loop for the next level goes on where it is.
    if (want == source_->clip && source_->isPlaying()) return;
    source_->clip = want;
    source_->Play();
}

void LevelMusic::Describe(TypeBuilder<LevelMusic>& t) { t.Field("clips", &LevelMusic::clips); }
