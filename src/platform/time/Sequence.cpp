// Timed sequences and scheduled calls: the coroutine plumbing and the world's runner for both.
#include "platform/time/Sequence.h"

#include <exception>
#include <string>

#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace engine {

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    // Without this test a self-move would destroy the frame and then keep its dead handle.
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Sequence::~Sequence() {
    // The handle is empty after a move or Release(), so the frame is destroyed only by its current
    // owner.
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Sequence::await_suspend(std::coroutine_handle<SequencePromise> parent) noexcept {
    // The inner sequence runs now, up to its first wait; the runner then resumes it, not the parent.
    parent.promise().child = handle_;
    handle_.promise().parent = parent;
    // Returning the handle makes the inner coroutine run in place of the parent, without nesting
    // another resume() call.
    return handle_;
}

std::coroutine_handle<> SequencePromise::FinalAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) noexcept {
    auto parent = h.promise().parent;
    // A root has no parent, so control goes back to ResumeSequence. The frame stays suspended at
    // its end, which is what lets done() be asked there.
    if (!parent) return std::noop_coroutine();
    // Unlinked before the parent goes on, since the parent may then destroy the inner frame and
    // Innermost would follow a dead handle.
    parent.promise().child = {};
    return parent;
}

// Once this returns, the coroutine goes to its final suspend as if it had ended normally. An
// exception in an inner sequence therefore ends only that one, and the parent continues after its
// co_await.
void SequencePromise::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A timed sequence stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("A timed sequence stopped on an unknown exception");
    }
}

// Suspends even for a wait of 0 seconds, so await_suspend can record the wait.
bool WaitAwaiter::await_ready() const noexcept { return false; }

void WaitAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    SequencePromise& p = h.promise();
    const Clock& k = World::Current().clock();
    p.wait = kind;
    p.resumeFrame = k.frameCount + 1; // every wait lasts at least until the next frame
    // At time 10.0 in frame 100, WaitSeconds(0.5) sets resumeAt to 10.5 and resumeFrame to 101,
    // and both must be reached. NextFrame needs the frame number alone.
    switch (kind) {
    case WaitKind::Scaled: p.resumeAt = k.time + seconds; break;
    case WaitKind::Real: p.resumeAt = k.realtime + seconds; break;
    case WaitKind::Until: p.until = std::move(predicate); break;
    default: break;
    }
}

WaitAwaiter WaitSeconds(double seconds) { return {WaitKind::Scaled, seconds, {}}; }
WaitAwaiter WaitRealSeconds(double seconds) { return {WaitKind::Real, seconds, {}}; }
WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
WaitAwaiter Until(std::function<bool()> predicate) { return {WaitKind::Until, 0, std::move(predicate)}; }

// ---- the world's runner --------------------------------------------------------------------

static std::coroutine_handle<SequencePromise> Innermost(std::coroutine_handle<SequencePromise> h) {
    while (h.promise().child) h = h.promise().child;
    return h;
}

// Runs the sequence at once, up to its first wait, so it may be finished on return and still give
// a nonzero id. A refused sequence gives 0, and its frame is destroyed with the parameter.
SequenceId World::StartSequence(Component& owner, Sequence sequence) {
    if (!sequence.Valid()) return 0;
    if (owner.IsDestroyed() || !owner.gameObject().activeInHierarchy()) {
        Log::Warning("Sequence not started: \"" + owner.gameObject().name() + "\" is inactive");
        return 0;
    }
    const SequenceId id = nextSequenceId_++;
    if (profiler_) ++profiler_->sequencesStarted;
    // Release() hands the frame over to this entry; from here on the runner destroys it.
    sequences_.push_back({Ref<Component>(&owner), &owner, id, sequence.Release()});
    ResumeSequence(sequences_.size() - 1);
    return id;
}

void World::ResumeSequence(std::size_t i) {
    // Keeps RunSequences from erasing the entry while its coroutine is on the call stack.
    sequences_[i].running = true;
    const auto root = sequences_[i].handle;
    Innermost(root).resume();
    // The vector may have grown while the sequence ran; index again.
    RunningSequence& s = sequences_[i];
    s.running = false;
    // The root is asked, not the innermost sequence, because an inner one ending does not end the
    // whole. A sequence cancelled during its own run is suspended by now and can be destroyed.
    if (root.done() || s.cancelled) {
        root.destroy();
        s.handle = {};
    }
}

void World::StopSequence(Component& owner, SequenceId id) {
    // Only marks the entry: the caller may be the very sequence being stopped, and its frame must
    // outlive the call.
    for (auto& s : sequences_)
        if (s.id == id && s.ownerRaw == &owner) s.cancelled = true;
}

void World::StopSequences(const Component& owner) {
    for (auto& s : sequences_)
        if (s.ownerRaw == &owner) s.cancelled = true;
}

std::size_t World::RunningSequenceCount() const {
    std::size_t n = 0;
    for (const auto& s : sequences_)
        if (s.handle && !s.cancelled) ++n;
    return n;
}

void World::RunSequences() {
    const Clock& k = clock_;
    // Sequences started during this pass have already run to their first wait and are looked at
    // from the next pass on.
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RunningSequence& s = sequences_[i];
        if (!s.handle || s.cancelled || !s.owner) continue;
        const SequencePromise& p = Innermost(s.handle).promise();
        if (k.frameCount < p.resumeFrame) continue;
        bool due = false;
        switch (p.wait) {
        // The small margin absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which
        // still meets a resumeAt of 1.0.
        case WaitKind::Scaled: due = k.time + 1e-9 >= p.resumeAt; break;
        case WaitKind::Real: due = k.realtime + 1e-9 >= p.resumeAt; break;
        case WaitKind::Until: due = !p.until || p.until(); break;
        default: due = true; break;
        }
        if (due) ResumeSequence(i);
    }
    // Drop finished and cancelled ones (never while running: a sequence may stop itself).
    std::erase_if(sequences_, [](RunningSequence& s) {
        if (s.running) return false;
        if (s.handle && (s.cancelled || !s.owner)) {
            s.handle.destroy();
            s.handle = {};
        }
        return !s.handle;
    });
}

void World::Schedule(Component& owner, std::function<void()> fn, double delay, double interval, bool repeat) {
    if (owner.IsDestroyed()) return;
    // Nothing is called here. Even a delay of 0 waits for a RunScheduled pass, and if added during
    // one, for the pass after it.
    scheduled_.push_back({Ref<Component>(&owner), &owner, std::move(fn), clock_.time + delay, interval, repeat});
}

void World::CancelScheduled(const Component& owner) {
    for (auto& c : scheduled_)
        if (c.ownerRaw == &owner) c.cancelled = true;
}

bool World::HasScheduled(const Component& owner) const {
    for (const auto& c : scheduled_)
        if (c.ownerRaw == &owner && !c.cancelled) return true;
    return false;
}

void World::RunScheduled() {
    // Calls added by the callbacks lie beyond n and wait for the next pass. Entries are erased
    // only after the loop, so indices stay valid.
    const std::size_t n = scheduled_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (scheduled_[i].cancelled) continue;
        if (!scheduled_[i].owner) {
            scheduled_[i].cancelled = true;
            continue;
        }
        if (clock_.time + 1e-9 < scheduled_[i].due) continue;
        Component* owner = scheduled_[i].owner.Get();
        if (scheduled_[i].repeat) {
            // Keeps its rhythm; after a stall it picks up from now. An interval of 0 is every frame.
            ScheduledCall& c = scheduled_[i];
            // With due 1.0 and interval 0.5, a pass at 1.2 sets due to 1.5. A pass at 3.2 would
            // also get 1.5, already past, so it becomes 3.7 and the missed calls are not made up.
            c.due = c.interval > 0 ? c.due + c.interval : clock_.time;
            if (c.interval > 0 && c.due <= clock_.time) c.due = clock_.time + c.interval;
        } else {
            // Marked before the activity check, so a one-time call that falls due while its object
            // is inactive is dropped for good. It also no longer counts in HasScheduled while it
            // runs.
            scheduled_[i].cancelled = true;
        }
        // Calls on inactive objects are skipped, not queued up.
        if (!owner->gameObject().activeInHierarchy()) continue;
        auto fn = scheduled_[i].fn; // the call may schedule more and move the vector
        fn();
    }
    std::erase_if(scheduled_, [](const ScheduledCall& c) { return c.cancelled; });
}

} // namespace engine
