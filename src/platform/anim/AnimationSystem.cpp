/*
 * Evaluates the registered animators once per Animate call. Each animator stores its own index in
 * the list, which makes Add and Remove constant-time and harmless to repeat. That index must be
 * updated whenever an entry moves.
 */
#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"

namespace engine {

AnimationSystem::~AnimationSystem() {
    for (Animator* a : animators_)
        if (a) a->systemSlot_ = -1;
}

void AnimationSystem::Add(Animator& a) {
    if (a.systemSlot_ >= 0) return;
    a.systemSlot_ = static_cast<int>(animators_.size());
    animators_.push_back(&a);
}

void AnimationSystem::Remove(Animator& a) {
    if (a.systemSlot_ < 0) return;
    const auto slot = static_cast<std::size_t>(a.systemSlot_);
    a.systemSlot_ = -1;
    if (running_) {
        // Mid-pass: leave a hole so the walk's indexes stay valid; compacted after the pass.
        animators_[slot] = nullptr;
        ++holes_;
        return;
    }
    // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    if (slot + 1 < animators_.size()) {
        animators_[slot] = animators_.back();
        animators_[slot]->systemSlot_ = static_cast<int>(slot);
    }
    animators_.pop_back();
}

void AnimationSystem::Animate(float dt) {
    running_ = true;
    // Animators enabled during the pass wait for the next frame.
    const std::size_t count = animators_.size();
    // Walks by index because an Add during Evaluate may reallocate the vector.
    for (std::size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i];
        if (a && !a->IsDestroyed() && !a->gameObject().IsDestroyed()) a->Evaluate(dt);
    }
    running_ = false;
    if (holes_ > 0) {
        std::erase(animators_, nullptr);
        // Erasing shifted the entries, so every stored slot is renumbered.
        for (std::size_t i = 0; i < animators_.size(); ++i) animators_[i]->systemSlot_ = static_cast<int>(i);
        holes_ = 0;
    }
}

} // namespace engine
