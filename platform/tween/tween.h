#pragma once
// Tweens: move, rotate, scale, colour, fade and fill towards a target over a
// duration, with easing, a completion call, game or real time, and pausing or
// killing by target. A tween whose target is destroyed ends quietly (its
// completion call does not run).
//
//   Tween::move(item.transform(), point, 0.25f).onComplete([=] { ... });
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pb {

class Transform;
class SpriteRenderer;
class UiImage;
class UiText;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine,
                  InBack, OutBack, InOutBack, OutBounce, OutElastic };
// The easing used wherever the game says "default easing".
constexpr Ease kDefaultEase = Ease::OutQuad;
float evaluateEase(Ease e, float t);

// What a tween animates, so that tweens of one kind can be ended together.
enum class TweenKind { Move, Rotate, Scale, Colour, Fill, Value };

struct TweenData;

// A handle to a running tween; settings chain.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenData> d) : d_(std::move(d)) {}
    TweenHandle& ease(Ease e);
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& delay(float seconds);
    TweenHandle& realtime(bool on = true);  // unscaled time
    TweenHandle& loops(int count);          // -1 forever; yoyo alternates
    TweenHandle& yoyo(bool on = true);
    void kill(bool complete = false);
    bool isActive() const;
    bool isPaused() const;
    void pause();
    void play();

private:
    std::shared_ptr<TweenData> d_;
};

class TweenSystem {
public:
    TweenSystem();
    ~TweenSystem();
    TweenHandle add(std::shared_ptr<TweenData> d);
    // Advances every tween by this frame's time.
    void update(float scaledDelta, float realDelta);
    void killAll();
    size_t activeCount() const;
    // By target (the object whose value the tween changes).
    void kill(const Object& target, bool complete = false);
    void kill(const Object& target, TweenKind kind, bool complete = false);
    void pause(const Object& target);
    void play(const Object& target);
    bool isTweening(const Object& target) const;

private:
    std::vector<std::shared_ptr<TweenData>> tweens_;
    std::vector<std::shared_ptr<TweenData>> added_;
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
// Adds an angle (degrees about z) to the current local rotation.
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
void killMoves(const Object& target);
void pause(const Object& target);
void play(const Object& target);
bool isTweening(const Object& target);
}  // namespace Tween

}  // namespace pb
