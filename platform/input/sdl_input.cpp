/*
 * Collects SDL events into a list of held fingers and hands it over as one RawInput per poll. Each
 * event goes through handle(), which maps positions into the game area and calls press, move,
 * release or cancelAll; the mouse button passes as one more finger. Lifts and cancels gather in
 * their own lists until the next poll takes them. A finger stays fresh until a poll has reported
 * it down, which keeps very short taps from being lost.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"

namespace pb {

// A 1700x1080 window is too tall: the width limits, h = 1700 * 48 / 85 = 960, and y = 60 leaves
// equal bars. The products are compared in 64 bits so large sizes can't overflow, and sizes below
// 1 count as 1.
GameArea fitGameArea(int width, int height) {
    width = std::max(width, 1), height = std::max(height, 1);
    GameArea a;
    if (static_cast<int64_t>(width) * kAspectHigh > static_cast<int64_t>(height) * kAspectWide) {
        a.h = height;
        a.w = std::max(
            1, static_cast<int>(std::lround(height * static_cast<double>(kAspectWide) / kAspectHigh)));
    } else {
        a.w = width;
        a.h = std::max(1,
                       static_cast<int>(std::lround(width * static_cast<double>(kAspectHigh) / kAspectWide)));
    }
    a.x = (width - a.w) / 2;
    a.y = (height - a.h) / 2;
    return a;
}

SdlInput::SdlInput(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
    GameArea a = area();
    // Sets the screen size before the first poll, for code that asks for it during startup.
    Screen::setSize(a.w, a.h);
}

GameArea SdlInput::area() const {
    int w = 1, h = 1;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    else if (window_)
        SDL_GetWindowSize(window_, &w, &h);
    return fitGameArea(w, h);
}

// Scales window units to output pixels, then flips y. With output 1700x1080 at scale 1, window y
// 60 becomes 960, the top of the area, and y 1020 becomes 0. Points on the bars aren't clamped: y
// 30 gives 990.
Vec2 SdlInput::toScreen(float windowX, float windowY) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    ow = ww, oh = wh;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    float sx = ww > 0 ? static_cast<float>(ow) / ww : 1.f, sy = wh > 0 ? static_cast<float>(oh) / wh : 1.f;
    GameArea a = area();
    return {windowX * sx - a.x, (a.y + a.h) - windowY * sy};
}

void SdlInput::press(int64_t id, Vec2 screen) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
    if (it != fingers_.end()) {
        it->position = screen;
        return;
    }
    // A finger lifted and put down again between two polls is reported only as down, not as down
    // and lifted at once.
    std::erase(lifted_, id);
    fingers_.push_back({id, screen, true, false});
}

// An unknown id is ignored, so mouse motion with no button held has no effect.
void SdlInput::move(int64_t id, Vec2 screen) {
    for (auto& f : fingers_)
        if (f.id == id) f.position = screen;
}

void SdlInput::release(int64_t id) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
    // Not held, for instance because cancelAll() already dropped it; the late lift is ignored.
    if (it == fingers_.end()) return;
    if (it->fresh) {
        // A tap shorter than a frame: report it down once, then up.
        it->liftLater = true;
        return;
    }
    fingers_.erase(it);
    lifted_.push_back(id);
}

void SdlInput::cancelAll() {
    for (auto& f : fingers_) cancelled_.push_back(f.id);
    fingers_.clear();
}

void SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            // The lift may not arrive once the window has lost focus, so held fingers are
            // cancelled rather than left stuck down.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancelAll();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            cancelAll();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                // A held key sends repeats; only the first event counts as a press.
                if (!e.key.repeat) backPressed_ = true;
                backHeld_ = true;
            }
            break;
        case SDL_KEYUP:
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                backHeld_ = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report touches as mouse events under SDL_TOUCH_MOUSEID. They are
            // skipped, or one finger would count twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                press(kMouseId, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                move(kMouseId, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) release(kMouseId);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 1, wh = 1;
            if (window_) SDL_GetWindowSize(window_, &ww, &wh);
            // SDL gives touch positions as fractions of the window, so 0.5 in an 850-wide window
            // is 425.
            Vec2 p = toScreen(e.tfinger.x * ww, e.tfinger.y * wh);
            // One id per finger of each touch device.
            int64_t id = static_cast<int64_t>((static_cast<uint64_t>(e.tfinger.touchId) << 20) ^
                                              static_cast<uint64_t>(e.tfinger.fingerId)) &
                         INT64_MAX;
            // The mask cleared the sign bit, so a finger's id is never negative and can't meet
            // kMouseId.
            if (e.type == SDL_FINGERDOWN)
                press(id, p);
            else if (e.type == SDL_FINGERMOTION)
                move(id, p);
            else
                release(id);
            break;
        }
        default:
            break;
    }
}

void SdlInput::poll(RawInput& into) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Measured again on each poll, so a resized window takes effect in the same frame.
    GameArea a = area();
    Screen::setSize(a.w, a.h);

    into = RawInput{};
    for (auto& f : fingers_) into.down.push_back({f.id, f.position});
    into.lifted = std::move(lifted_);
    into.cancelled = std::move(cancelled_);
    // A moved-from vector has no guaranteed content; clear() makes both lists empty for the next
    // frame.
    lifted_.clear(), cancelled_.clear();
    into.backKey = backHeld_;
    into.backPressed = backPressed_;
    into.quitRequested = quit_;
    // Only the press is used up here. backHeld_ lasts until the key goes up, and quit_ stays set
    // once asked for.
    backPressed_ = false;

    // Quick taps seen down now go up before the next poll.
    std::vector<int64_t> later;
    for (auto& f : fingers_) {
        // Must be cleared before release() below, which would otherwise put the lift off again.
        f.fresh = false;
        if (f.liftLater) later.push_back(f.id);
    }
    // release() erases from fingers_, hence the separate list of ids. The lift lands in lifted_
    // after this report was filled, so a quick tap is down in this poll and lifted in the next.
    for (auto id : later) release(id);
}

}  // namespace pb
