// The monkey's child kept in one scene: the play behind each scene's frame
// figures (bench_figures). The gestures are the monkey's own mix less the
// back key, so a scene is played as a child plays it, and a scene that is
// left all the same is loaded again straight away.
#include <chrono>
#include <sstream>

#include "app/monkey/monkey.h"
#include "platform/input/input_script.h"
#include "platform/io/app_lifecycle.h"
#include "platform/io/services.h"

namespace pb {

namespace {

constexpr float kFrame = 1.f / 60.f;
// Draws of the mix before giving up on a gesture without the back key (the
// back key is one roll in twenty-five, so this is never reached in practice).
constexpr int kDraws = 64;

bool pressesBack(const std::string& gesture) {
    std::istringstream lines(gesture);
    for (std::string line; std::getline(lines, line);)
        if (line == "back") return true;
    return false;
}

}  // namespace

std::string Monkey::nextInPlace() {
    for (int i = 0; i < kDraws; ++i) {
        std::string gesture = child_.nextAnywhere(view());
        if (!pressesBack(gesture)) return gesture;
    }
    return RandomChild::rest(30);
}

InPlacePlay Monkey::playInPlace(int frames) {
    using Clock = std::chrono::steady_clock;
    InPlacePlay out;
    const std::string scene = world_.activeSceneName();
    out.frameSeconds.reserve(static_cast<size_t>(std::max(0, frames)));
    std::unique_ptr<InputScript> gesture;
    while (static_cast<int>(out.frameSeconds.size()) < frames) {
        if (!gesture || gesture->finished()) {
            std::string error;
            gesture = InputScript::parse(nextInPlace(), &error, "monkey gesture");
            if (!gesture) gesture = InputScript::parse(RandomChild::rest(1), &error);
        }
        gesture->beforeFrame(input_);
        const auto start = Clock::now();
        AppLifecycle::servicePending();
        world_.step(kFrame);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (Device::quitRequested()) {
            out.closed = true;
            break;
        }
        if (world_.activeSceneName() != scene) {
            // Back to the scene with every finger lifted; the gesture that
            // led away is dropped and this frame (it built a scene) not kept.
            input_.cancelAll();
            gesture.reset();
            if (!world_.loadSceneNow(scene)) break;
            ++out.returns;
            continue;
        }
        out.frameSeconds.push_back(seconds);
    }
    return out;
}

}  // namespace pb
