#pragma once
// Input from SDL events: touches, the left mouse button as a touch, the back
// key (Escape or the Android back button) and closing the window. Positions
// become game screen pixels: inside the letterboxed game area, origin at its
// bottom left.
#include <cstdint>
#include <vector>

#include "platform/input/input.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace pb {

// Where the game's screen lies in a window: the largest centred rectangle of
// the game's 85:48 aspect (top-left origin, in the window's pixels).
struct GameArea {
    int x = 0, y = 0, w = 1, h = 1;
    constexpr bool operator==(const GameArea&) const = default;
};
constexpr int kAspectWide = 85, kAspectHigh = 48;
GameArea fitGameArea(int width, int height);

class SdlInput : public InputSource {
public:
    // The finger id the mouse's left button reports as.
    static constexpr int64_t kMouseId = -2;

    // `renderer` may be null; with one, positions are mapped to its output
    // pixels (they differ from window pixels on high-density screens).
    SdlInput(SDL_Window* window, SDL_Renderer* renderer);

    // Pumps SDL's event queue and reports this frame's state.
    void poll(RawInput& into) override;
    // Takes one event into account (poll() feeds every pending event here).
    void handle(const SDL_Event& e);

    // The game area in output pixels, and a window position mapped into it.
    GameArea area() const;
    Vec2 toScreen(float windowX, float windowY) const;

private:
    struct Finger {
        int64_t id;
        Vec2 position;
        bool fresh;      // not reported by a poll yet
        bool liftLater;  // went up before any poll saw it down
    };
    void press(int64_t id, Vec2 screen);
    void move(int64_t id, Vec2 screen);
    void release(int64_t id);
    void cancelAll();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::vector<Finger> fingers_;
    std::vector<int64_t> lifted_, cancelled_;
    bool backHeld_ = false, backPressed_ = false, quit_ = false;
};

}  // namespace pb
