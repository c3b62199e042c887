#include "core/idle_hint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/interactable.h"
#include "core/item_mover.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(IdleHint, Component) {
    f.field("idleSeconds", &IdleHint::idleSeconds);
    f.field("pulseSeconds", &IdleHint::pulseSeconds);
    f.field("beats", &IdleHint::beats);
    f.field("growth", &IdleHint::growth);
    f.field("maxThings", &IdleHint::maxThings);
}

namespace {

// A thing this close to the edge of the view is as good as out of it.
constexpr float kViewMargin = 0.4f;
// Sizes closer than this count as the same (re-parenting rounds).
constexpr float kSameSize = 1e-4f;

bool inView(const Transform& t) {
    Camera* cam = Camera::main();
    if (!cam) return true;
    Vec3 c = cam->transform().position();
    Vec3 p = t.position();
    return std::abs(p.x - c.x) <= cam->halfWidth() - kViewMargin &&
           std::abs(p.y - c.y) <= cam->orthographicSize - kViewMargin;
}

Vec3 parentScale(const Transform* parent) { return parent ? parent->lossyScale() : Vec3(1, 1, 1); }

Vec3 divide(Vec3 a, Vec3 b) {
    auto d = [](float x, float y) { return y == 0 ? 0.f : x / y; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}

bool sameSize(Vec3 a, Vec3 b) {
    return std::abs(a.x - b.x) <= kSameSize && std::abs(a.y - b.y) <= kSameSize &&
           std::abs(a.z - b.z) <= kSameSize;
}

}  // namespace

bool IdleHint::touched() const {
    if (Input::touchCount() > 0 || Input::getMouseButtonDown(0) || Input::getMouseButton(0)) return true;
    // A thing still settling after its drop belongs to the last touch.
    return ItemMover::selectedItem || (ItemMover::instance && ItemMover::instance->isBusy());
}

void IdleHint::update() {
    if (touched()) {
        endAll();
        idleFor_ = 0;
        return;
    }
    const float dt = Time::deltaTime();
    advance(dt);
    idleFor_ += dt;
    if (idleFor_ >= idleSeconds && pulses_.empty()) {
        idleFor_ = 0;
        beginPulses();
    }
}

void IdleHint::onDisable() { endAll(); }

std::vector<GameObject*> IdleHint::pulsingThings() const {
    std::vector<GameObject*> out;
    for (const Pulse& p : pulses_)
        if (Transform* t = p.thing.get()) out.push_back(&t->gameObject());
    return out;
}

bool IdleHint::canPulse(const Interactable& thing) const {
    if (!thing.isAllowToDrag || !thing.isActiveAndEnabled()) return false;
    const Transform& t = thing.transform();
    // Never fight a drag, a glide, a drop or a shrink.
    if (ItemMover::selectedItem == &thing.gameObject() || Tween::isTweening(t)) return false;
    return inView(t);
}

void IdleHint::beginPulses() {
    World* world = World::current();
    if (!world || maxThings < 1) return;
    std::vector<Interactable*> candidates;
    for (Interactable* thing : world->findObjectsOfType<Interactable>())
        if (canPulse(*thing)) candidates.push_back(thing);
    const int count = std::min(Random::range(1, maxThings + 1), static_cast<int>(candidates.size()));
    for (int i = 0; i < count; ++i) {
        const int pick = Random::range(0, static_cast<int>(candidates.size()));
        Transform& t = candidates[pick]->transform();
        candidates.erase(candidates.begin() + pick);
        pulses_.push_back({&t, t.parent(), t.localScale(), t.localScale(), 0});
    }
}

float IdleHint::factorAt(float t) const {
    // sin² swells: soft at the start and end of every beat, back to 1 between.
    const float s = std::sin(std::numbers::pi_v<float> * std::max(beats, 1) * t / pulseSeconds);
    return 1 + growth * s * s;
}

void IdleHint::advance(float dt) {
    for (Pulse& p : pulses_) {
        Transform* t = p.thing.get();
        if (t && t->parent() != p.parent.get()) {
            end(p);
            continue;
        }
        // Something else sized it meanwhile (a tween, an animator): theirs stands.
        if (!t || t->localScale() != p.written) {
            p.thing = nullptr;
            continue;
        }
        p.elapsed += dt;
        if (p.elapsed >= pulseSeconds) {
            end(p);
            continue;
        }
        p.written = p.base * factorAt(p.elapsed);
        t->setLocalScale(p.written);
    }
    std::erase_if(pulses_, [](const Pulse& p) { return !p.thing; });
}

std::optional<Vec3> IdleHint::restScaleOf(const Transform& thing) const {
    for (const Pulse& p : pulses_)
        if (p.thing.get() == &thing && thing.parent() == p.parent.get() && thing.localScale() == p.written)
            return p.base;
    return std::nullopt;
}

void IdleHint::end(Pulse& p) const {
    Transform* t = p.thing.get();
    p.thing = nullptr;
    if (!t) return;
    Transform* parentThen = p.parent.get();
    if (t->parent() == parentThen) {
        if (t->localScale() == p.written) t->setLocalScale(p.base);
        return;
    }
    // Moved to another parent (a pick-up that ran before this component in
    // the frame) keeping its size in the world, the pulse's included. If it
    // still has that size, it gets the size the move would have kept without
    // the pulse; a size given to it since then stands.
    const Vec3 then = parentScale(parentThen);
    const Vec3 now = parentScale(t->parent());
    if (sameSize(t->lossyScale(), Vec3::scale(then, p.written)))
        t->setLocalScale(divide(Vec3::scale(then, p.base), now));
}

void IdleHint::endAll() {
    for (Pulse& p : pulses_) end(p);
    pulses_.clear();
}

}  // namespace pb
