#pragma once
// Timed sequences as C++20 coroutines:
//
//   Task ItemMover::x() {
//       co_await wait(0.05f);
//       if (selectedItem) { ... }
//   }
//   startCoroutine(x());
//
// A Task runs at once up to its first wait. The World resumes it on a later
// frame when its wait is over. A Task may co_await another Task, which then
// runs as part of it. A Task belongs to the component that started it and
// ends, without running further, when that component is disabled or destroyed.
#include <coroutine>
#include <exception>
#include <utility>

namespace pb {

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame };

struct Task {
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // The top-level promise keeps what the whole sequence waits for and
        // which nested coroutine to resume.
        promise_type* root = this;
        Handle leaf{};
        std::coroutine_handle<> continuation{};
        WaitKind wait = WaitKind::None;
        double until = 0;
        unsigned long long frame = 0;
        std::exception_ptr error;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    explicit Task(Handle h) : handle(h) {}
    Task(Task&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Task() {
        if (handle) handle.destroy();
    }
    Handle release() { return std::exchange(handle, {}); }

    // Awaiting a Task runs it as part of the awaiting one.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        auto& child = handle.promise();
        child.root = parent.promise().root;
        child.continuation = parent;
        child.root->leaf = handle;
        return handle;
    }
    void await_resume() {
        if (handle && handle.promise().error) std::rethrow_exception(handle.promise().error);
    }

    Handle handle{};
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    // Always suspends: a wait of zero seconds still lets a frame pass, so a
    // loop of waits can never spin within one frame.
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

// Wait N seconds of scaled game time (frozen while the time scale is 0);
// zero or less waits until the next frame.
inline detail::WaitAwaiter wait(float seconds) { return {WaitKind::GameSeconds, seconds}; }
// Wait N seconds of real time.
inline detail::WaitAwaiter waitRealtime(float seconds) { return {WaitKind::RealSeconds, seconds}; }
// Wait until the next frame.
inline detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0}; }

}  // namespace pb
