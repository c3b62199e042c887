/*
 * Runs a pour as a chain of timed steps, each started by the end of the one before. OnObjectPlaced
 * moves and tips the bottle, startRunning sets the liquid going, and halt waits, stops it, tips
 * the bottle back and sets it down. The bottle stays a child of its point throughout, which is how
 * halt finds it again. Bottle and point can disappear between steps, so they are held as Refs and
 * tested before use.
 */
#include "interactables/liquid_pouring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(LiquidPouring, Component) { f.field("pouringSound", &LiquidPouring::pouringSound); }

namespace {

// A thing without an Interactable is left as it is.
void setDraggable(Transform& thing, bool on) {
    if (auto* interactable = thing.gameObject().getComponent<Interactable>())
        interactable->isAllowToDrag = on;
}

// The bottle's own picture order; a bottle drawn only by its children goes by its lowest.
int bottleOrder(const Transform& bottle) {
    if (auto* sprite = bottle.gameObject().getComponent<SpriteRenderer>()) return sprite->sortingOrder;
    if (auto* interactable = bottle.gameObject().getComponent<Interactable>())
        return interactable->GetLowesetSortingOrder();
    return 0;
}

}  // namespace

// Names must match exactly, and others get the last offset. For a point at (2, 1), "bottle 4"
// pours from (2.4, 1.4) and an unlisted name from (2.55, 1.5).
Vec3 LiquidPouring::pouringPosition(const std::string& bottleName, Vec3 point) {
    if (bottleName == "bottle 3" || bottleName == "bottle 7" || bottleName == "bottle 8")
        return {point.x + 0.45f, point.y + 0.5f, 0};
    if (bottleName == "bottle 4") return {point.x + 0.4f, point.y + 0.4f, 0};
    return {point.x + 0.55f, point.y + 0.5f, 0};
}

// Looked up afresh at each stage, so no raw effect pointer is kept across a wait.
std::vector<ParticleSystem*> LiquidPouring::liquidEffects() const {
    std::vector<ParticleSystem*> liquids;
    for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>())
        if (p->gameObject().name == kLiquidName) liquids.push_back(p);
    return liquids;
}

void LiquidPouring::OnObjectPlaced(Transform* parentX) {
    if (!parentX) return;
    Log::info("LiquidPouring: a bottle on \"" + parentX->gameObject().name + "\"");
    Transform* bottle = placedThing(parentX);
    if (!bottle) return;
    // Done before the first move, so the bottle cannot be dragged off in the middle of the pour.
    setDraggable(*bottle, false);

    Ref<LiquidPouring> self(this);
    Ref<Transform> b(bottle), point(parentX);
    const Vec3 from = pouringPosition(bottle->gameObject().name, parentX->position());
    Tween::move(*bottle, from, kMoveSeconds).onComplete([self, b, point] {
        if (!self || !b) return;
        Tween::rotateBy(*b, kTipDegrees, kTipSeconds).onComplete([self, b, point] {
            if (self && b && point) self->startRunning(*b, *point);
        });
    });
}

void LiquidPouring::startRunning(Transform& bottle, Transform& point) {
    // A bottle at order 10 puts its liquid at 8.
    const int behindBottle = bottleOrder(bottle) - kLiquidBelowBottle;
    const std::vector<ParticleSystem*> liquids = liquidEffects();
    if (liquids.empty())
        Log::warning("LiquidPouring on \"" + name() + "\": no active effect named \"liquid\"");
    int before = 0;
    for (ParticleSystem* liquid : liquids) {
        before = liquid->sortingOrder;
        liquid->sortingOrder = behindBottle;
        liquid->play();
    }
    // Started even when no liquid was found, because halt is also what tips the bottle back and
    // makes it draggable again.
    startCoroutine(halt(before, &point));
}

Task LiquidPouring::halt(int num, Transform* parentObject) {
    // Taken before the first wait, since the point may be gone afterwards and the raw pointer
    // could not tell.
    const Ref<Transform> point(parentObject);
    if (SoundManager::instance) SoundManager::instance->PlayLoop(pouringSound);
    co_await wait(kPourSeconds);

    for (ParticleSystem* liquid : liquidEffects()) liquid->stop();
    if (SoundManager::instance) SoundManager::instance->StopLoop();
    co_await wait(kDripSeconds);

    // The draw order goes back only after the drip time, so the last drops still fall behind the
    // bottle.
    for (ParticleSystem* liquid : liquidEffects()) liquid->sortingOrder = num;
    // The bottle is asked for again through the point. If either has gone, there is nothing to tip
    // back.
    Transform* bottle = point ? placedThing(point.get()) : nullptr;
    if (!bottle) co_return;
    Ref<Transform> b(bottle);
    Tween::rotateBy(*bottle, -kTipDegrees, kTipSeconds).onComplete([b, point] {
        if (!b || !point) return;
        // The place is chosen only now, after the tip back, so it takes account of things put down
        // during the pour.
        Tween::move(*b, freeSetDownPosition(*point, *b), kMoveSeconds).onComplete([b] {
            if (!b) return;
            setDraggable(*b, true);
            b->detachFromParent();
        });
    });
}

Vec3 LiquidPouring::setDownPosition(const Transform& point) {
    // Beside the thing that holds the area, at its height; an area at the
    // top of the scene is its own holder.
    const Transform* area = point.parent();
    // For a point in an area on a rack this is the rack; for a point without a parent, the point
    // itself. A holder at (1, 2) gives (1.3, 2).
    const Transform* holder = area && area->parent() ? area->parent() : area ? area : &point;
    const Vec3 g = holder->position();
    return {g.x + kSetDownRight, g.y, 0};
}

Vec3 LiquidPouring::freeSetDownPosition(const Transform& point, const Transform& bottle) {
    // A bottle poured earlier may still stand on the spot: the next one stands
    // beside it, a bottle's width further right, so neither hides the other.
    const Vec3 first = setDownPosition(point);
    // The least step, for narrow bottles and those without a sprite of their own. From x 1.3 the
    // tries are 1.3, 1.9, 2.5, 3.1 and 3.7.
    float width = 0.6f;
    if (auto* sprite = bottle.gameObject().getComponent<SpriteRenderer>())
        width = std::max(width, sprite->bounds().size().x);
    std::vector<Vec3> others;
    if (World* world = World::current())
        for (Interactable* t : world->findObjectsOfType<Interactable>())
            if (&t->transform() != &bottle && !t->transform().isChildOf(&bottle)) others.push_back(t->transform().position());
    for (int step = 0; step < kSetDownTries; ++step) {
        const Vec3 at = first + Vec3(width * float(step), 0, 0);
        const bool taken = std::any_of(others.begin(), others.end(), [&](const Vec3& o) {
            // At width 0.6 a thing blocks a place when it is within 0.48 across and 0.6 in height.
            // The next place is 0.6 along, so a thing exactly on one place does not block its
            // neighbour.
            return std::abs(o.x - at.x) < width * 0.8f && std::abs(o.y - at.y) < width;
        });
        if (!taken) return at;
    }
    // With all the tries taken the bottle goes to the first place anyway and shares it.
    return first;
}

}  // namespace pb
