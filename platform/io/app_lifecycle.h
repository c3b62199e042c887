#pragma once
// The moment the platform is about to put the app in the background, when a
// phone may stop it at any time without another word: the game saves then.
//
// SDL reports it (SDL_APP_WILLENTERBACKGROUND) through an event watch, on the
// thread that learns of it. The handler always runs on the main thread, so it
// may touch the scene: at once when SDL reports on the main thread (the
// desktop), else at the main thread's next servicePending(), with the
// reporting thread held until then (at most kMaxWaitSeconds), so the save is
// on disk before the app is stopped.
#include <functional>

namespace pb::AppLifecycle {

inline constexpr double kMaxWaitSeconds = 2.0;

// Installs the handler (replacing any) and takes the calling thread as the
// main thread. An empty handler removes it.
void setBackgroundHandler(std::function<void()> handler);
// Runs a handler call that another thread is waiting for; the frame loop
// calls it once a frame.
void servicePending();
// The app is going to the background now, told on the main thread (scripted
// runs and the monkey, which have no platform to report it): runs the handler.
void enterBackground();

}  // namespace pb::AppLifecycle
