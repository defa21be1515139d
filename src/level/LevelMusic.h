#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {
class AudioSource;
}

// Chooses the music of the level being played: its theme's loop, played by the AudioSource beside
// it with that source's own volume and looping.
// Follows the level (free mode draws one mid-scene); with no entry for the level the source's
// own clip plays.
class LevelMusic : public engine::Component {
    TRIFORM_COMPONENT(LevelMusic, engine::Component)
public:
    std::vector<std::string> clips; // by level number - 1; an empty entry keeps the source's clip

    void Start() override;
    void Update() override;

    static void Describe(engine::TypeBuilder<LevelMusic>& t);

private:
    void PlayFor(int level);

    engine::AudioSource* source_ = nullptr;
    std::string fallback_;
    int playing_ = -1; // the level whose music plays
};
