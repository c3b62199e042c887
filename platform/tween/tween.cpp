/*
 * Runs values towards their targets over time. A maker function in Tween fills a shared TweenData
 * with closures that read the start value and write an eased one, then submits it to the current
 * World's TweenSystem; the returned handle shares that same record. Each update advances the
 * records by game or real time, then drops the finished ones. A tween ends by having `done` set,
 * and the record may stay listed until the next update, so code that walks the lists has to check
 * the flag. Tweens made while an update runs wait in a second list until it is over.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"
#include "platform/tween/tween_detail.h"

namespace pb {

// ---- easing ------------------------------------------------------------------

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Sets the overshoot of the back curves: with this value OutBack peaks at about 1.1, near t =
// 0.58.
constexpr float kBack = 1.70158f;

// Four parabolas of equal curvature, each shifted to its own lowest point. They meet at 1, where
// the bounce touches: at t = 2/d the second gives 7.5625 * (0.5/2.75)^2 + 0.75 = 1, and the third
// starts from 1 as well.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
}  // namespace

float evaluateEase(Ease e, float t) {
    t = clamp01(t);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack:
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would also halve the overshoot; the larger factor
            // brings it back to about 0.1.
            constexpr float s = kBack * 1.525f;
            float u = 2 * t;
            if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::OutElastic: {
            // The formula misses the end slightly, giving about 1.0005 at t = 1, so both ends are
            // returned exactly.
            if (t <= 0 || t >= 1) return t;
            return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
        }
    }
    return t;
}

// ---- one tween ----------------------------------------------------------------

namespace tween_detail {

// The closures in this file hold raw pointers to their targets, so this check must pass before
// `begin` or `apply` is called.
bool targetAlive(const TweenData& d) {
    Object* o = d.target.get();
    // Destroying an object marks its whole subtree and their components.
    return o && !o->isDestroyPending();
}

namespace {
// Writes the value at `frac` of pass `pass` (yoyo passes of odd index run back).
void write(TweenData& d, double frac, int pass) {
    // A delayed call has nothing to write.
    if (!d.apply) return;
    // Time is reversed before easing, so a backward pass retraces the same curve: at a quarter of
    // the pass InQuad is taken at 0.75. A yoyo tween with an even number of passes therefore ends
    // at its start value.
    bool back = d.yoyo && (pass % 2 == 1);
    float f = static_cast<float>(back ? 1 - frac : frac);
    d.apply(evaluateEase(d.ease, f));
}

void startIfNeeded(TweenData& d) {
    if (d.started) return;
    d.started = true;
    d.delayLeft = 0;
    if (d.begin) d.begin();
}

void finishAndCall(TweenData& d) {
    // Set before the call, so that a kill or completion of this tween from inside its own callback
    // does nothing and the callback can't run twice.
    d.done = true;
    if (d.complete) {
        auto fn = d.complete;  // the call may replace or drop the tween's own copy
        fn();
    }
}

// Accumulated frame times are not exact; a pass that is short of its end by
// less than this counts as finished.
constexpr double kEndSlack = 1e-5;
}  // namespace

// Spends the frame's time on the delay first, then on as many passes as it covers. With a duration
// of 0.1, three loops and a first dt of 0.25, passes 0 and 1 are written at their ends and pass 2
// at 0.5.
void advance(TweenData& d, double dt) {
    if (d.done || d.paused) return;
    if (!targetAlive(d)) {
        d.done = true;
        return;
    }
    if (!d.started) {
        if (dt < d.delayLeft) {
            d.delayLeft -= dt;
            return;
        }
        // What is left after the delay counts towards the first pass: 0.1 of delay and a dt of
        // 0.15 start the tween 0.05 in. The subtraction must precede startIfNeeded, which clears
        // delayLeft.
        dt -= d.delayLeft;
        startIfNeeded(d);
    }
    d.elapsed += dt;
    for (;;) {
        bool passOver = d.duration <= 0 || d.elapsed + kEndSlack >= d.duration;
        if (!passOver) {
            write(d, d.elapsed / d.duration, d.passesDone);
            return;
        }
        int pass = d.passesDone++;
        // passesDone already includes the pass just ended. A negative loop count never reaches its
        // last pass, and 0 is treated as 1.
        bool last = d.loops >= 0 && d.passesDone >= std::max(d.loops, 1);
        write(d, 1, pass);
        if (last) {
            finishAndCall(d);
            return;
        }
        // Without this return an endless tween of zero duration would never leave the loop.
        if (d.duration <= 0) {  // a pass of no length: one per update
            d.elapsed = 0;
            return;
        }
        // Carries the surplus into the next pass, so looping tweens don't drift. The slack can
        // leave this slightly below zero; evaluateEase clamps the resulting fraction.
        d.elapsed -= d.duration;
    }
}

// The end value of a tween that ends, written without ending it. One still
// waiting out its delay reads its start value now (and again when it starts).
void writeEnd(TweenData& d) {
    if (d.done || d.loops < 0 || !targetAlive(d)) return;
    // `started` stays false, so the delay goes on and `begin` runs again later. The start value is
    // needed even for the end: rotateBy, for one, builds its end rotation from it.
    if (!d.started && d.begin) d.begin();
    write(d, 1, d.loops > 0 ? d.loops - 1 : 0);
}

// Skips any remaining delay and passes, and runs the completion call before returning. An endless
// tween has no last pass, so it jumps to the end of a forward one, whereas writeEnd leaves it
// alone.
void complete(TweenData& d) {
    if (d.done) return;
    if (!targetAlive(d)) {
        d.done = true;
        return;
    }
    startIfNeeded(d);
    int lastPass = d.loops > 0 ? d.loops - 1 : 0;
    write(d, 1, lastPass);
    finishAndCall(d);
}

}  // namespace tween_detail

// ---- handles ------------------------------------------------------------------

TweenHandle& TweenHandle::ease(Ease e) {
    if (d_) d_->ease = e;
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (d_) d_->complete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::delay(float seconds) {
    // The tween has already been added when a handle is chained, so the countdown has to be set
    // along with the delay. Calling this again before the start restarts the wait; after the start
    // it is ignored.
    if (d_ && !d_->started) {
        d_->delay = std::max(0.f, seconds);
        d_->delayLeft = d_->delay;
    }
    return *this;
}
TweenHandle& TweenHandle::realtime(bool on) {
    if (d_) d_->realtime = on;
    return *this;
}
TweenHandle& TweenHandle::loops(int count) {
    // Any negative count means endless, and 0 becomes a single pass.
    if (d_) d_->loops = count < 0 ? -1 : std::max(count, 1);
    return *this;
}
TweenHandle& TweenHandle::yoyo(bool on) {
    if (d_) d_->yoyo = on;
    return *this;
}
// Without `complete` this sets the flag and leaves the value where it is; the system drops the
// record later. With it, the completion call runs inside this function.
void TweenHandle::kill(bool complete) {
    if (!d_) return;
    if (complete)
        tween_detail::complete(*d_);
    else
        d_->done = true;
}
// A paused tween, or one still waiting out its delay, counts as active.
bool TweenHandle::isActive() const { return d_ && !d_->done && tween_detail::targetAlive(*d_); }
bool TweenHandle::isPaused() const { return d_ && !d_->done && d_->paused; }
void TweenHandle::pause() {
    if (d_) d_->paused = true;
}
void TweenHandle::play() {
    if (d_) d_->paused = false;
}

// ---- the system ---------------------------------------------------------------

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() { killAll(); }

void TweenSystem::runFrame(World&) { update(Time::deltaTime(), Time::unscaledDeltaTime()); }

// A null record gives an empty handle. During an update the tween goes to added_, which keeps
// tweens_ from growing under the running loop and holds back the tween's first advance until the
// next update.
TweenHandle TweenSystem::add(std::shared_ptr<TweenData> d) {
    if (!d) return {};
    d->delayLeft = d->started ? 0 : d->delay;
    (updating_ ? added_ : tweens_).push_back(d);
    return TweenHandle(std::move(d));
}

void TweenSystem::update(float scaledDelta, float realDelta) {
    // Clears the flag even if a callback throws. Its scope closes before the lists are merged
    // below.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    {
        Guard g(updating_);
        // Indexing, not iterators: completion calls only append to added_.
        for (size_t i = 0; i < tweens_.size(); ++i) {
            std::shared_ptr<TweenData> d = tweens_[i];
            tween_detail::advance(*d, d->realtime ? realDelta : scaledDelta);
        }
    }
    std::erase_if(tweens_, [](const auto& d) { return d->done; });
    // New tweens join after the finished ones are gone; one killed before its first update is
    // never moved over. The moves leave null pointers in added_, so it must be cleared before
    // anything walks it again.
    for (auto& d : added_)
        if (!d->done) tweens_.push_back(std::move(d));
    added_.clear();
}

// Marks the records first, because handles may outlive the lists. During an update the lists are
// left in place, as the loop is still indexing tweens_; that update then drops the marked records
// itself.
void TweenSystem::killAll() {
    for (auto& d : tweens_) d->done = true;
    for (auto& d : added_) d->done = true;
    if (!updating_) {
        tweens_.clear();
        added_.clear();
    }
}

// Ended tweens can linger until the next update, so the list sizes alone would count too many.
size_t TweenSystem::activeCount() const {
    auto live = [](const auto& d) { return !d->done; };
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), live) +
                               std::count_if(added_.begin(), added_.end(), live));
}

// Runs `fn` on the target's unfinished tweens from both lists. An earlier call may end a tween
// later in the snapshot, so `fn` must cope with one that is already done, as complete and writeEnd
// do by returning early.
template <class Fn>
void TweenSystem::forTarget(const Object& target, Fn fn) {
    // A snapshot: completion calls run from here may add or end tweens.
    std::vector<std::shared_ptr<TweenData>> hits;
    for (auto* list : {&tweens_, &added_})
        for (auto& d : *list)
            if (!d->done && d->target.get() == &target) hits.push_back(d);
    for (auto& d : hits) fn(*d);
}

// A tween that a completion call starts on the same target is not in the snapshot, so it survives
// this kill.
void TweenSystem::kill(const Object& target, bool complete) {
    forTarget(target, [complete](TweenData& d) {
        if (complete)
            tween_detail::complete(d);
        else
            d.done = true;
    });
}

void TweenSystem::kill(const Object& target, TweenKind kind, bool complete) {
    forTarget(target, [complete, kind](TweenData& d) {
        if (d.kind != kind) return;
        if (complete)
            tween_detail::complete(d);
        else
            d.done = true;
    });
}

void TweenSystem::pause(const Object& target) {
    forTarget(target, [](TweenData& d) { d.paused = true; });
}

void TweenSystem::play(const Object& target) {
    forTarget(target, [](TweenData& d) { d.paused = false; });
}

// Tweens are written in list order; where two of them change the same value, the later one's end
// value stays.
void TweenSystem::writeEndValues(const Object& target) {
    forTarget(target, [](TweenData& d) { tween_detail::writeEnd(d); });
}

bool TweenSystem::isTweening(const Object& target) const {
    for (auto* list : {&tweens_, &added_})
        for (auto& d : *list)
            if (!d->done && d->target.get() == &target) return true;
    return false;
}

// ---- the tween makers -----------------------------------------------------------

namespace tween_detail {

// Returns null after logging when there is no World or it has no tween system. submit then hands
// back an empty handle, so chained settings are harmless no-ops.
TweenSystem* currentSystem() {
    World* w = World::current();
    TweenSystem* tweens = w ? w->system<TweenSystem>() : nullptr;
    if (!tweens) Log::error("Tween: there is no World with tweens; the tween is ignored");
    return tweens;
}

// A negative duration becomes 0, which finishes a pass on the update after any delay.
std::shared_ptr<TweenData> make(Object& target, TweenKind kind, float duration) {
    auto d = std::make_shared<TweenData>();
    d->target = &target;
    d->kind = kind;
    d->duration = std::max(0.f, duration);
    return d;
}

TweenHandle submit(std::shared_ptr<TweenData> d) {
    TweenSystem* s = currentSystem();
    return s ? s->add(std::move(d)) : TweenHandle{};
}

}  // namespace tween_detail

namespace Tween {
using tween_detail::make;
using tween_detail::submit;
using tween_detail::tweenTo;

// One axis of a transform's vector (world or local position, local scale):
// only that axis moves, the others stay as they are each frame.
static TweenHandle oneAxis(Transform& t, TweenKind kind, float Vec3::*axis, float to, float duration,
                           Vec3 (Transform::*get)() const, void (Transform::*set)(Vec3)) {
    Transform* tr = &t;
    return tweenTo(
        t, kind, duration, to, [tr, get, axis] { return (tr->*get)().*axis; },
        [tr, get, set, axis](float v) {
            // The vector is read afresh at every write, so a moveX and a moveY running together
            // don't undo each other's axis.
            Vec3 p = (tr->*get)();
            p.*axis = v;
            (tr->*set)(p);
        });
}

TweenHandle move(Transform& t, Vec3 to, float duration) {
    Transform* tr = &t;
    return tweenTo(
        t, TweenKind::Move, duration, to, [tr] { return tr->position(); },
        [tr](Vec3 p) { tr->setPosition(p); });
}

TweenHandle moveX(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Move, &Vec3::x, to, duration, &Transform::position, &Transform::setPosition);
}

TweenHandle moveY(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Move, &Vec3::y, to, duration, &Transform::position, &Transform::setPosition);
}

// Shares the Move kind with the world-space moves, so killMoves ends both sorts.
TweenHandle localMove(Transform& t, Vec3 to, float duration) {
    Transform* tr = &t;
    return tweenTo(
        t, TweenKind::Move, duration, to, [tr] { return tr->localPosition(); },
        [tr](Vec3 p) { tr->setLocalPosition(p); });
}

TweenHandle localMoveX(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Move, &Vec3::x, to, duration, &Transform::localPosition,
                   &Transform::setLocalPosition);
}

TweenHandle localMoveY(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Move, &Vec3::y, to, duration, &Transform::localPosition,
                   &Transform::setLocalPosition);
}

// Spherical interpolation between the start and the end rotation takes the
// shorter way round (350 to 10 degrees turns +20, not -340).
TweenHandle rotate(Transform& t, Vec3 eulerTo, float duration) {
    Transform* tr = &t;
    return tweenTo(
        t, TweenKind::Rotate, duration, Quat::euler(eulerTo), [tr] { return tr->rotation(); },
        [tr](Quat q) { tr->setRotation(q); });
}

TweenHandle localRotate(Transform& t, Vec3 eulerTo, float duration) {
    Transform* tr = &t;
    return tweenTo(
        t, TweenKind::Rotate, duration, Quat::euler(eulerTo), [tr] { return tr->localRotation(); },
        [tr](Quat q) { tr->setLocalRotation(q); });
}

TweenHandle rotateBy(Transform& t, float degrees, float duration) {
    Transform* tr = &t;
    auto d = make(t, TweenKind::Rotate, duration);
    // Shared because `begin` fills it and `apply` reads it; two captures by value would be
    // separate copies.
    auto from = std::make_shared<Quat>();
    d->begin = [tr, from] { *from = tr->localRotation(); };
    // Scales the angle instead of interpolating between two rotations, so 720 degrees makes two
    // full turns. Working from the fixed start rotation keeps rounding errors from adding up over
    // the frames.
    d->apply = [tr, from, degrees](float e) {
        tr->setLocalRotation((*from * Quat::aroundZ(degrees * e)).normalized());
    };
    return submit(std::move(d));
}

TweenHandle scale(Transform& t, Vec3 to, float duration) {
    Transform* tr = &t;
    return tweenTo(
        t, TweenKind::Scale, duration, to, [tr] { return tr->localScale(); },
        [tr](Vec3 s) { tr->setLocalScale(s); });
}

// Sets z as well as x and y.
TweenHandle scale(Transform& t, float uniform, float duration) {
    return scale(t, Vec3(uniform, uniform, uniform), duration);
}

TweenHandle scaleX(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Scale, &Vec3::x, to, duration, &Transform::localScale,
                   &Transform::setLocalScale);
}

TweenHandle scaleY(Transform& t, float to, float duration) {
    return oneAxis(t, TweenKind::Scale, &Vec3::y, to, duration, &Transform::localScale,
                   &Transform::setLocalScale);
}

TweenHandle colour(SpriteRenderer& r, Colour to, float duration) {
    SpriteRenderer* sr = &r;
    return tweenTo(
        r, TweenKind::Colour, duration, to, [sr] { return sr->colour; }, [sr](Colour c) { sr->colour = c; });
}

// The target is the renderer, not its Transform, so a kill by Transform doesn't reach this tween.
// Only alpha is written, leaving the other channels to other code.
TweenHandle fade(SpriteRenderer& r, float alpha, float duration) {
    SpriteRenderer* sr = &r;
    return tweenTo(
        r, TweenKind::Colour, duration, alpha, [sr] { return sr->colour.a; },
        [sr](float a) { sr->colour.a = a; });
}

// `from` is given, so no start value is read. From 10 to 20 with the default easing, halfway
// through the time `set` receives 17.5, since OutQuad maps 0.5 to 0.75.
TweenHandle value(Object& target, float from, float to, float duration, std::function<void(float)> set) {
    auto d = make(target, TweenKind::Value, duration);
    d->apply = [from, to, set = std::move(set)](float e) {
        if (set) set(lerpf(from, to, e));
    };
    return submit(std::move(d));
}

// The wait is the tween's duration, not its delay, so a delay set on the handle adds to it. `fn`
// takes the completion slot: a later onComplete on the handle replaces it.
TweenHandle delayedCall(Object& target, float seconds, std::function<void()> fn) {
    auto d = make(target, TweenKind::Call, seconds);
    d->complete = std::move(fn);
    return submit(std::move(d));
}

void kill(const Object& target, bool complete) {
    if (auto* s = tween_detail::currentSystem()) s->kill(target, complete);
}
// The moves' completion calls don't run, and the transform stays where the last write left it.
void killMoves(const Object& target) {
    if (auto* s = tween_detail::currentSystem()) s->kill(target, TweenKind::Move, false);
}
void pause(const Object& target) {
    if (auto* s = tween_detail::currentSystem()) s->pause(target);
}
void play(const Object& target) {
    if (auto* s = tween_detail::currentSystem()) s->play(target);
}
// With no tween system this logs an error and answers false.
bool isTweening(const Object& target) {
    auto* s = tween_detail::currentSystem();
    return s && s->isTweening(target);
}

}  // namespace Tween
}  // namespace pb
