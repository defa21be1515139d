#include "combat/StateSound.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace engine;

namespace {

AudioSource* NearestSource(Animator& animator) {
    for (Transform* t = &animator.transform(); t; t = t->parent())
        if (auto* source = t->gameObject().GetComponent<AudioSource>()) return source;
    return nullptr;
}

} // namespace

void StateSound::OnCreated(Animator& animator) { source_ = NearestSource(animator); }

void StateSound::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    if (clip.empty()) return;
    // Sources added after the animator woke are found on the first entry.
    if (!source_) source_ = NearestSource(animator);
    if (AudioSource* source = source_.Get()) source->PlayOneShot(clip, volume);
}

void StateSound::Describe(TypeBuilder<StateSound>& t) {
    t.Field("clip", &StateSound::clip).Field("volume", &StateSound::volume);
}
