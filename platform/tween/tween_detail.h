#pragma once
// Building blocks shared by the tween makers (transform, sprite and UI
// tweens). Not for game code.
#include <memory>

#include "platform/tween/tween.h"

namespace pb::tween_detail {

// The target still exists and is not being destroyed.
bool targetAlive(const TweenData& d);
// Advances by dt seconds; ends the tween quietly when its target is gone.
void advance(TweenData& d, double dt);
// Jumps to the end value and runs the completion call (quietly ends when the
// target is gone).
void complete(TweenData& d);
// Writes the end value of a tween that ends, leaving it running.
void writeEnd(TweenData& d);

TweenSystem* currentSystem();
std::shared_ptr<TweenData> make(Object& target, TweenKind kind, float duration);
// Hands the tween to the current World's tween system.
TweenHandle submit(std::shared_ptr<TweenData> d);

inline float lerpValue(float a, float b, float t) { return lerpf(a, b, t); }
inline Vec3 lerpValue(Vec3 a, Vec3 b, float t) { return Vec3::lerp(a, b, t); }
inline Colour lerpValue(Colour a, Colour b, float t) { return Colour::lerp(a, b, t); }
inline Quat lerpValue(Quat a, Quat b, float t) { return Quat::slerp(a, b, t); }

// A tween from the value `get` reads when the tween starts to `to`, written
// through `set`.
template <class V, class Get, class Set>
TweenHandle tweenTo(Object& target, TweenKind kind, float duration, V to, Get get, Set set) {
    auto d = make(target, kind, duration);
    auto from = std::make_shared<V>();
    d->begin = [from, get] { *from = get(); };
    d->apply = [from, to, set](float e) { set(lerpValue(*from, to, e)); };
    return submit(std::move(d));
}

}  // namespace pb::tween_detail
