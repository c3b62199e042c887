#pragma once
// Input as the game reads it: touches with phases, the primary pointer that
// follows the first touch (or the left mouse button), and the back key.
// Screen points are pixels with the origin at the bottom left.
//
// A backend (SDL events, or a script in tests) reports raw finger and key
// state; the InputSystem turns it into per-frame phases:
//   Began     the finger went down this frame
//   Moved     it moved this frame
//   Stationary it stayed
//   Ended     it went up this frame (reported for one frame, then gone)
//   Canceled  the platform took it away (reported for one frame)
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/world_system.h"

namespace pb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{};
    Vec2 deltaPosition{};
};

// What a backend reports for one frame: fingers currently down (in screen
// pixels, origin bottom left), fingers lifted or cancelled since last frame,
// and the back key.
struct RawInput {
    struct Finger {
        int64_t id;
        Vec2 position;
    };
    std::vector<Finger> down;              // in the order the fingers touched
    std::vector<int64_t> lifted;           // went up since the last frame
    std::vector<int64_t> cancelled;        // taken away since the last frame
    bool backKey = false;                  // held now
    bool backPressed = false;              // pressed since the last frame (even if released again)
    bool quitRequested = false;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(RawInput& into) = 0;
};

// This frame's touches, pointer and keys: an engine system of the World
// (FramePhase::Input, first), found with world.system<InputSystem>().
class InputSystem : public WorldSystem {
public:
    InputSystem();
    void setSource(std::shared_ptr<InputSource> s) { source_ = std::move(s); }
    InputSource* source() const { return source_.get(); }
    // Reads the backend and builds this frame's touches.
    void beginFrame();
    // One frame: beginFrame().
    void runFrame(World&) override { beginFrame(); }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch getTouch(int i) const { return i >= 0 && i < touchCount() ? touches_[i] : Touch{}; }
    Vec3 mousePosition() const { return {pointer_.x, pointer_.y, 0}; }
    bool pointerDown() const { return pointerDown_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerUp() const { return pointerUp_; }
    bool backKeyDown() const { return backDown_; }
    bool backKeyHeld() const { return backHeld_; }
    bool quitRequested() const { return quit_; }

private:
    struct Tracked {
        int64_t id;
        int fingerId;
        Vec2 position;
        Vec2 last;
        bool fresh;
    };
    std::shared_ptr<InputSource> source_;
    std::vector<Tracked> tracked_;
    std::vector<Touch> touches_;
    Vec2 pointer_{};
    std::optional<int64_t> pointerFinger_;  // the finger the pointer follows
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    bool backDown_ = false, backHeld_ = false, quit_ = false;
};

// A source driven by code: tests and the --input-script option.
class ScriptedInput : public InputSource {
public:
    void fingerDown(int64_t id, Vec2 screen);
    void fingerMove(int64_t id, Vec2 screen);
    void fingerUp(int64_t id);
    void fingerCancel(int64_t id);
    void pressBack();
    // The platform takes every finger away (the app left the screen).
    void cancelAll();
    void poll(RawInput& into) override;

private:
    RawInput pending_;
    std::vector<RawInput::Finger> down_;
    std::vector<int64_t> fresh_;      // went down since the last poll
    std::vector<int64_t> liftLater_;  // lifted before any frame saw them down
};

// The game's view of input (reads the current World's InputSystem).
namespace Input {
int touchCount();
Touch getTouch(int i);
Vec3 mousePosition();
bool getMouseButtonDown(int button);
bool getMouseButton(int button);
bool getMouseButtonUp(int button);
bool backKeyDown();
bool backKey();
}  // namespace Input

// The UI event system's tests. The UI canvas answers them; without one,
// nothing is ever over a control.
namespace EventSystem {
struct Provider {
    virtual ~Provider() = default;
    virtual bool isPointerOverControl(Vec2 screen) const = 0;
    virtual bool hasSelectedControl() const = 0;
};
void setProvider(Provider* p);
bool isPointerOverGameObject();  // over a UI control at the primary pointer
bool hasSelected();              // a UI control is currently selected
}  // namespace EventSystem

}  // namespace pb
