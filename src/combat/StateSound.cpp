/*
 * Plays a clip on entry to an animator state, through an AudioSource looked up at creation and
 * kept for later entries.
 */
#include "combat/StateSound.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"

using namespace engine;

void StateSound::OnCreated(Animator& animator) { source_ = animator.gameObject().GetComponentInParent<AudioSource>(); }

void StateSound::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    // An empty clip returns before the lookup; with a clip but no source, each entry searches
    // again.
    if (clip.empty()) return;
    // Sources added after the animator woke are found on the first entry.
    if (!source_) source_ = animator.gameObject().GetComponentInParent<AudioSource>();
    if (AudioSource* source = source_.Get()) source->PlayOneShot(clip, volume);
}

void StateSound::Describe(TypeBuilder<StateSound>& t) {
    t.Field("clip", &StateSound::clip).Field("volume", &StateSound::volume);
}
