#pragma once
// Timed sequences are C++20 coroutines. A component member function returning Sequence is started
// with Component::StartSequence; it belongs to that component and stops when its object is
// deactivated or destroyed.
//
//   engine::Sequence Splash::Run() {
//       co_await engine::WaitSeconds(WaitTime);   // scaled time: frozen while time scale is 0
//       engine::SceneManager::LoadScene("MainMenu");
//   }
#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind : unsigned char { None, NextFrame, Scaled, Real, Until };

struct SequencePromise;

class Sequence {
public:
    using promise_type = SequencePromise;
    using Handle = std::coroutine_handle<SequencePromise>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

    // `co_await Inner()` runs Inner to its end inside this sequence.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<SequencePromise> parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

struct SequencePromise {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;             // scaled or real seconds, by wait kind
    long long resumeFrame = 0;       // for NextFrame
    std::function<bool()> until;
    std::coroutine_handle<SequencePromise> child;  // innermost awaited sequence runs first
    std::coroutine_handle<SequencePromise> parent; // resumed when this one ends

    Sequence get_return_object() { return Sequence(Sequence::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<SequencePromise> h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

WaitAwaiter WaitSeconds(double seconds);     // scaled time
WaitAwaiter WaitRealSeconds(double seconds); // unscaled; goes on while the game is frozen
WaitAwaiter NextFrame();
// GCC 12 destroys a temporary with a destructor inside a co_await expression twice: build an
// awaiter whose predicate captures anything but plain pointers and numbers as a named local
// first (`auto ready = Until([op] {...}); co_await ready;`).
WaitAwaiter Until(std::function<bool()> predicate);

} // namespace engine
