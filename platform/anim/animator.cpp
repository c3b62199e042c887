/*
 * Plays keyframe clips on an object and its descendants and calls operations at the clips' event
 * times. play() returns relative tracks to rest, switches the clip, then binds each track to a
 * transform and records its pose; bound_ matches the clip's tracks by index. advance() fires the
 * events passed before it samples the pose, so an event that switches the state or stops the
 * animator ends that step before time or pose is written. The serial raised by play() is how the
 * event loop notices a switch.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/anim_registry.h"
#include "platform/core/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/ui/ui.h"

namespace pb {

// Clips and speed are the registered fields; the playing state is not, and play() builds it anew.
PB_COMPONENT(Animator, Component) {
    f.field("clips", &Animator::clips);
    f.field("speed", &Animator::speed);
    // For buttons and events bound in content: {"call": "Play", "argument": "Door_Open"}.
    Operations::add(typeid(Animator), "Play",
                    [](Component& c, const OpArg& a) { static_cast<Animator&>(c).play(a.text); });
    pb::operation(f, "Rebind", &Animator::rebind);
}

// ---- writing one property ------------------------------------------------------------

namespace {
// The first component found wins, in this order. The pointer leads into the component itself, so
// writing through it changes the drawn colour; null means there is nothing to colour and the track
// has no effect.
Colour* colourOf(GameObject& go) {
    if (auto* s = go.getComponent<SpriteRenderer>()) return &s->colour;
    if (auto* m = go.getComponent<SkinnedSpriteMesh>()) return &m->colour;
    if (auto* g = go.getComponent<UiGraphic>()) return &g->colour;
    return nullptr;
}

SpritePtr* spriteOf(GameObject& go) {
    if (auto* s = go.getComponent<SpriteRenderer>()) return &s->sprite;
    if (auto* m = go.getComponent<SkinnedSpriteMesh>()) return &m->sprite;
    if (auto* i = go.getComponent<UiImage>()) return &i->sprite;
    return nullptr;
}

void setLocalZRotation(Transform& t, float degrees) {
    // For a unit quaternion x and y are the axis parts times the sine of half the angle, so both
    // near zero means a turn about z or none.
    Quat q = t.localRotation();
    // The usual 2D case keeps an exact rotation about z; otherwise the
    // turns about x and y stay as they are.
    if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f) {
        t.setLocalRotation(Quat::aroundZ(degrees));
    } else {
        Vec3 e = t.localEulerAngles();
        t.setLocalEulerAngles({e.x, e.y, degrees});
    }
}

// Writes one track's value at a time. Relative values are worked out from the pose stored in the
// binding, not from the current one, so repeated frames do not add up: rest 30 degrees and key 15
// give 45 every frame.
void applyTrack(const AnimTrack& track, const Animator::Binding& b, Transform& t, float time) {
    if (track.property == AnimProperty::Sprite) {
        const AnimSpriteKey* k = track.spriteAt(time);
        if (SpritePtr* s = spriteOf(t.gameObject()); s && k) *s = k->resolve();
        return;
    }
    AnimKey k = track.sample(time);
    const float* v = k.v;
    const bool rel = track.relative;
    Vec3 rp = b.restPosition, rs = b.restScale;
    switch (track.property) {
        case AnimProperty::Position: {
            Vec3 p(v[0], v[1], v[2]);
            t.setLocalPosition(rel ? rp + p : p);
            break;
        }
        case AnimProperty::PositionX:
        case AnimProperty::PositionY:
        case AnimProperty::PositionZ: {
            // Starts from the current position so that the other axes keep what another track or
            // game code gave them.
            Vec3 p = t.localPosition();
            int axis = track.property == AnimProperty::PositionX   ? 0
                       : track.property == AnimProperty::PositionY ? 1
                                                                   : 2;
            float rest = axis == 0 ? rp.x : axis == 1 ? rp.y : rp.z;
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = rel ? rest + v[0] : v[0];
            t.setLocalPosition(p);
            break;
        }
        case AnimProperty::Rotation:
            setLocalZRotation(t, rel ? b.restRotation + v[0] : v[0]);
            break;
        case AnimProperty::Scale: {
            Vec3 sc(v[0], v[1], v[2]);
            // With rest scale (2, 2, 1) a relative key of (1.5, 1.5, 1) gives (3, 3, 1).
            t.setLocalScale(rel ? Vec3::scale(rs, sc) : sc);
            break;
        }
        case AnimProperty::ScaleX:
        case AnimProperty::ScaleY: {
            Vec3 sc = t.localScale();
            if (track.property == AnimProperty::ScaleX)
                sc.x = rel ? rs.x * v[0] : v[0];
            else
                sc.y = rel ? rs.y * v[0] : v[0];
            t.setLocalScale(sc);
            break;
        }
        case AnimProperty::Colour:
            if (Colour* c = colourOf(t.gameObject())) *c = Colour(v[0], v[1], v[2], v[3]);
            break;
        case AnimProperty::Alpha:
            if (Colour* c = colourOf(t.gameObject())) c->a = v[0];
            break;
        case AnimProperty::Active:
            t.gameObject().setActive(v[0] > 0.5f);
            break;
        // Sprite tracks have returned above, as they use their own key list.
        case AnimProperty::Sprite:
            break;
    }
}

// Puts a relative track's object back on the pose the track offsets.
void restoreTrack(const AnimTrack& track, const Animator::Binding& b, Transform& t) {
    switch (track.property) {
        case AnimProperty::Position:
        case AnimProperty::PositionX:
        case AnimProperty::PositionY:
        case AnimProperty::PositionZ:
            // A single-axis track also puts the whole vector back, including the axes it does not
            // drive.
            t.setLocalPosition(b.restPosition);
            break;
        case AnimProperty::Rotation:
            setLocalZRotation(t, b.restRotation);
            break;
        case AnimProperty::Scale:
        case AnimProperty::ScaleX:
        case AnimProperty::ScaleY:
            t.setLocalScale(b.restScale);
            break;
        default:
            break;
    }
}
}  // namespace

// ---- states --------------------------------------------------------------------------

const AnimationClip* Animator::findClip(std::string_view name) const {
    for (auto& c : clips)
        if (c && c->name == name) return c.get();
    return nullptr;
}

bool Animator::hasState(std::string_view name) const { return findClip(name) != nullptr; }

// Looks at the first slot alone: if that is null the result is empty, even when later slots hold
// clips, and start() and rebind() then do nothing.
std::string Animator::firstClipName() const {
    return !clips.empty() && clips[0] ? clips[0]->name : std::string();
}

void Animator::play(std::string_view stateName) {
    AnimationClipPtr found;
    for (auto& c : clips)
        if (c && c->name == stateName) {
            found = c;
            break;
        }
    if (!found) {
        Log::warning("Animator on \"" + name() + "\" has no state \"" + std::string(stateName) + "\"");
        return;
    }
    // Relative tracks of the state that ends hand back the pose they
    // offset, so that restarting never adds offset onto offset.
    restoreRest();
    // stateName may be a view of current_, so it must not be read after this assignment.
    current_ = found->name;
    clip_ = std::move(found);
    time_ = 0;
    finished_ = false;
    // Raised also when the same state restarts, which a comparison of names would miss.
    ++playSerial_;
    bind();
}

// play() alone leaves the pose to the next advance(); sampling here shows it at once. Events at
// time 0 still wait for that advance.
void Animator::rebind() {
    std::string entry = firstClipName();
    if (entry.empty()) return;
    play(entry);
    sample(0);
}

void Animator::restoreRest() {
    if (!clip_ || !clip_->data) return;
    const auto& tracks = clip_->data->tracks;
    for (size_t i = 0; i < tracks.size() && i < bound_.size(); ++i)
        if (Transform* t = bound_[i].target.get(); t && tracks[i].relative)
            restoreTrack(tracks[i], bound_[i], *t);
}

void Animator::bind() {
    bound_.clear();
    if (!clip_ || !clip_->data) return;
    for (auto& track : clip_->data->tracks) {
        Transform* t = track.path.empty() ? &transform() : transform().find(track.path);
        if (!t)
            Log::warning("Animator on \"" + name() + "\": clip \"" + clip_->name + "\" animates \"" +
                         track.path + "\", which is not below it");
        Binding b;
        b.target = t;
        if (t) {
            b.restPosition = t->localPosition();
            b.restRotation = t->localEulerAngles().z;
            b.restScale = t->localScale();
        }
        // Pushed even without a target, so that later tracks keep their index.
        bound_.push_back(b);
    }
}

float Animator::normalizedTime() const {
    if (!clip_) return 0;
    // Tested before the length, so that an ended clip of zero length reports 1.
    if (finished_) return 1;
    return clip_->length > 0 ? static_cast<float>(time_ / clip_->length) : 0.f;
}

void Animator::start() {
    // A state that game code played before start() is kept.
    if (current_.empty() && !firstClipName().empty()) play(firstClipName());
}

void Animator::onEnable() { anim_registry::join(this); }
// Time and bindings stay, so enabling again carries on from the same point.
void Animator::onDisable() { anim_registry::leave(this); }

// ---- playing ---------------------------------------------------------------------------

void Animator::sample(float time) {
    if (!clip_ || !clip_->data) return;
    const auto& tracks = clip_->data->tracks;
    for (size_t i = 0; i < tracks.size() && i < bound_.size(); ++i)
        if (Transform* t = bound_[i].target.get()) applyTrack(tracks[i], bound_[i], *t, time);
}

bool Animator::fireEvents(double from, double to, bool includeEnd) {
    if (!clip_ || !clip_->data) return true;
    uint64_t serial = playSerial_;
    AnimationClipPtr keep = clip_;  // an event may play another state
    for (auto& e : keep->data->events) {
        if (e.time < from) continue;
        // Relies on the events being sorted by time.
        if (e.time > to || (e.time == to && !includeEnd)) break;
        int handled = Operations::sendMessage(gameObject(), e.function, e.argument);
        if (handled == 0 &&
            std::find(warnedEvents_.begin(), warnedEvents_.end(), e.function) == warnedEvents_.end()) {
            // Remembered per animator across states, so a missing operation is logged once, not on
            // each loop.
            warnedEvents_.push_back(e.function);
            Log::warning("animation event \"" + e.function + "\" of clip \"" + keep->name +
                         "\": no component of \"" + name() + "\" has that operation");
        }
        if (serial != playSerial_ || !isActiveAndEnabled() || isDestroyPending()) return false;
    }
    return true;
}

namespace {
// At speed 1 and a step of 1/60 s, this is passed by clips shorter than about 0.26 ms.
constexpr double kMaxPassesPerFrame = 64;
}

void Animator::advance(float dt) {
    if (!clip_ || finished_) return;
    double length = clip_->length;
    // A negative speed counts as 0. The range is then empty and no event fires.
    double from = time_, to = time_ + static_cast<double>(dt) * std::max(0.f, speed);
    // A looping clip without length takes this branch too, as the wrap below divides by the length
    // and subtracts it.
    if (!clip_->loop || length <= 0) {
        // Plays once and holds its last pose (written once, so game code may
        // move the object afterwards).
        if (to >= length) {
            // Runs before finished_ is set, so a state played by an end event is not marked as
            // finished.
            if (!fireEvents(from, length, true)) return;
            time_ = length;
            finished_ = true;
            sample(static_cast<float>(length));
            return;
        }
        if (!fireEvents(from, to, false)) return;
    } else {
        // Each pass fires its events once; an event at the very end fires
        // before the wrap, one at 0 after it. A clip far shorter than a
        // frame skips its events rather than looping thousands of times.
        if ((to - from) / length > kMaxPassesPerFrame) {
            from = 0;
            to = std::fmod(to, length);
        }
        // With length 1, time 0.9 and a step of 0.3, to is 1.2: events in [0.9, 1] fire, then
        // those in [0, 0.2), and time becomes 0.2.
        while (to >= length) {
            if (!fireEvents(from, length, true)) return;
            from = 0;
            to -= length;
        }
        // The end is left out because the next frame starts there; an event exactly at that time
        // fires once, then.
        if (!fireEvents(from, to, false)) return;
    }
    time_ = to;
    sample(static_cast<float>(to));
}

}  // namespace pb
