#pragma once
#include <string>

#include "platform/anim/StateMachineBehaviour.h"
#include "platform/scene/Reflect.h"

namespace engine {
class AudioSource;
}

// A sound as an animator state begins: the swish of an attack, the thud of an enemy taking a hit.
// It plays once, beside whatever else plays, on the audio source of the animator's object or of
// its nearest ancestor that has one; with none the state stays silent.
class StateSound : public engine::StateMachineBehaviour {
    TRIFORM_BEHAVIOUR(StateSound)
public:
    std::string clip;
    float volume = 1;

    void OnCreated(engine::Animator& animator) override;
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

    static void Describe(engine::TypeBuilder<StateSound>& t);

private:
    engine::Ref<engine::AudioSource> source_;
};
