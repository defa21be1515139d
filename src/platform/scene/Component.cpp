/*
 * Most calls are forwarded to the owner's world, which keeps the sequences and timed calls and
 * receives this component as their key. owner_ is used unchecked and is still null during
 * construction, so none of these calls may be made from a constructor.
 */
#include "platform/scene/Component.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool enabled) {
    // Repeating the current state does nothing. A real change goes through the world, which also
    // handles the callback lists.
    if (enabled == enabled_ || IsDestroyed()) return;
    owner_->world().SetComponentEnabled(*this, enabled);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy() && !IsDestroyed(); }

SequenceId Component::StartSequence(Sequence sequence) { return owner_->world().StartSequence(*this, std::move(sequence)); }

void Component::StopSequence(SequenceId id) { owner_->world().StopSequence(*this, id); }

void Component::StopAllSequences() { owner_->world().StopSequences(*this); }

void Component::Invoke(std::function<void()> fn, float delay) {
    // Interval 0 with false marks a single call.
    owner_->world().Schedule(*this, std::move(fn), delay, 0, false);
}

void Component::InvokeRepeating(std::function<void()> fn, float delay, float interval) {
    owner_->world().Schedule(*this, std::move(fn), delay, interval, true);
}

void Component::CancelInvoke() { owner_->world().CancelScheduled(*this); }

bool Component::IsInvoking() const { return owner_->world().HasScheduled(*this); }

} // namespace engine
