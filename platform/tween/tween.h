#pragma once
// Tweens: move, rotate, scale, colour, fade and fill towards a target over a
// duration, with easing, a completion call, game or real time, and pausing or
// killing by target. A tween whose target is destroyed ends quietly (its
// completion call does not run).
//
//   Tween::move(item.transform(), point, 0.25f).onComplete([=] { ... });
//
// Timing: a tween advances on every TweenSystem::update after it was made,
// including the one of the frame in which it was made (a tween made inside a
// completion call waits for the next update). Its start value is read when
// it starts, that is after its delay. With a duration of 0 the end value is
// applied on the next update, which then runs the completion call.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/world_system.h"

namespace pb {

class Transform;
class SpriteRenderer;
class UiImage;
class UiText;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic
};
// The easing used wherever the game says "default easing".
constexpr Ease kDefaultEase = Ease::OutQuad;
// The eased fraction for a linear fraction t in [0, 1]; 0 maps to 0 and 1 to 1
// (the back and elastic curves overshoot in between).
float evaluateEase(Ease e, float t);

// What a tween animates, so that tweens of one kind can be ended together.
enum class TweenKind { Move, Rotate, Scale, Colour, Fill, Value, Call };

// The working state of one tween. Made by the Tween:: functions; held by the
// TweenSystem and by handles.
struct TweenData {
    Ref<Object> target;
    TweenKind kind = TweenKind::Value;
    float duration = 0;
    float delay = 0;
    Ease ease = kDefaultEase;
    bool realtime = false;
    bool yoyo = false;
    int loops = 1;  // passes in all; -1 forever

    // Reads the start value (when the delay is over) and writes the value at
    // an eased fraction. Both are called only while the target is alive.
    std::function<void()> begin;
    std::function<void(float)> apply;
    std::function<void()> complete;

    // Progress.
    double delayLeft = 0;
    double elapsed = 0;  // into the current pass
    int passesDone = 0;
    bool started = false;
    bool paused = false;
    bool done = false;  // completed or killed
};

// A handle to a running tween; settings chain. A default handle refers to no
// tween and ignores every call.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenData> d) : d_(std::move(d)) {}
    TweenHandle& ease(Ease e);
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& delay(float seconds);
    TweenHandle& realtime(bool on = true);  // unscaled time
    TweenHandle& loops(int count);          // passes in all; -1 forever
    TweenHandle& yoyo(bool on = true);      // every second pass runs backwards
    // Ends the tween; with `complete` it first jumps to its end value and runs
    // its completion call.
    void kill(bool complete = false);
    bool isActive() const;
    bool isPaused() const;
    void pause();
    void play();
    const std::shared_ptr<TweenData>& data() const { return d_; }

private:
    std::shared_ptr<TweenData> d_;
};

// Every running tween: an engine system of the World
// (FramePhase::AfterSequences), found with world.system<TweenSystem>().
class TweenSystem : public WorldSystem {
public:
    TweenSystem();
    // Kills what is left, so handles held elsewhere read as done.
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    TweenHandle add(std::shared_ptr<TweenData> d);
    // Advances every tween by this frame's time: game-time tweens by the
    // scaled delta, real-time ones by the real delta.
    void update(float scaledDelta, float realDelta);
    // One frame: update() by this frame's scaled and real time.
    void runFrame(World& world) override;
    void killAll();
    size_t activeCount() const;
    // By target (the object whose value the tween changes: the Transform for
    // moves, rotations and scales, the renderer or UI element for colours).
    void kill(const Object& target, bool complete = false);
    void kill(const Object& target, TweenKind kind, bool complete = false);
    void pause(const Object& target);
    void play(const Object& target);
    // Writes the values the target's tweens end at, without ending them or
    // running their completion calls (endless ones are skipped): where a
    // thing is going, for a record of the scene. The caller puts the target's
    // own values back.
    void writeEndValues(const Object& target);
    // True while a tween of the target is running or paused.
    bool isTweening(const Object& target) const;

private:
    template <class Fn>
    void forTarget(const Object& target, Fn fn);
    std::vector<std::shared_ptr<TweenData>> tweens_;
    std::vector<std::shared_ptr<TweenData>> added_;  // made during update
    bool updating_ = false;
};

namespace Tween {
// World position.
TweenHandle move(Transform& t, Vec3 to, float duration);
TweenHandle moveX(Transform& t, float to, float duration);
TweenHandle moveY(Transform& t, float to, float duration);
TweenHandle localMove(Transform& t, Vec3 to, float duration);
TweenHandle localMoveX(Transform& t, float to, float duration);
TweenHandle localMoveY(Transform& t, float to, float duration);
// World rotation to Euler angles (degrees), turning the shortest way.
TweenHandle rotate(Transform& t, Vec3 eulerTo, float duration);
TweenHandle localRotate(Transform& t, Vec3 eulerTo, float duration);
// Adds an angle (degrees about z) to the current local rotation; turns the
// whole angle, even beyond a full turn.
TweenHandle rotateBy(Transform& t, float degrees, float duration);
TweenHandle scale(Transform& t, Vec3 to, float duration);
TweenHandle scale(Transform& t, float uniform, float duration);
TweenHandle scaleX(Transform& t, float to, float duration);
TweenHandle scaleY(Transform& t, float to, float duration);
TweenHandle colour(SpriteRenderer& r, Colour to, float duration);
TweenHandle fade(SpriteRenderer& r, float alpha, float duration);
TweenHandle colour(UiImage& i, Colour to, float duration);
TweenHandle fade(UiImage& i, float alpha, float duration);
TweenHandle fade(UiText& t, float alpha, float duration);
TweenHandle fill(UiImage& i, float to, float duration);
// A value from `from` to `to`, handed to `set` each frame; `target` owns it.
TweenHandle value(Object& target, float from, float to, float duration, std::function<void(float)> set);
// A call after a delay (a tween of nothing), owned by `target`.
TweenHandle delayedCall(Object& target, float seconds, std::function<void()> fn);

void kill(const Object& target, bool complete = false);
// Ends the move tweens of a transform without completing them (a glide that
// is still running must not pull a picked-up thing away from the finger).
void killMoves(const Object& target);
void pause(const Object& target);
void play(const Object& target);
bool isTweening(const Object& target);
}  // namespace Tween

}  // namespace pb
