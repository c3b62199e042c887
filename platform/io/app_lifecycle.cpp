// The background event handed to the main thread (see app_lifecycle.h).
#include "platform/io/app_lifecycle.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pb::AppLifecycle {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::function<void()> handler;
    std::thread::id mainThread;
    bool watching = false;
    // Asked for by another thread and not run yet. A call the main thread
    // could not make in time is still made at its next chance.
    bool pending = false;
    unsigned long runs = 0;  // handler calls made for other threads
};
State& state() {
    static State s;
    return s;
}

void runHandler() {
    std::function<void()> h;
    {
        std::lock_guard lock(state().mutex);
        h = state().handler;
    }
    if (h) h();
}

int onEvent(void*, SDL_Event* e) {
    if (e->type != SDL_APP_WILLENTERBACKGROUND) return 1;
    State& s = state();
    if (std::this_thread::get_id() == s.mainThread) {
        runHandler();
        return 1;
    }
    std::unique_lock lock(s.mutex);
    if (!s.handler) return 1;
    s.pending = true;
    const unsigned long before = s.runs;
    s.done.wait_for(lock, std::chrono::duration<double>(kMaxWaitSeconds), [&] { return s.runs != before; });
    return 1;
}

}  // namespace

void setBackgroundHandler(std::function<void()> handler) {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.handler = std::move(handler);
        s.mainThread = std::this_thread::get_id();
    }
    if (!s.watching) {
        SDL_AddEventWatch(&onEvent, nullptr);
        s.watching = true;
    }
}

void servicePending() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.pending) return;
        s.pending = false;
    }
    runHandler();
    {
        std::lock_guard lock(s.mutex);
        ++s.runs;
    }
    s.done.notify_all();
}

void enterBackground() { runHandler(); }

}  // namespace pb::AppLifecycle
