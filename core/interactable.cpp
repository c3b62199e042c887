/*
 * Decides where a thing comes to rest when it is let go, and keeps its draw order, size and sounds
 * in step with that place. awake and start record the set-up state that ResetMe and GlideHome
 * later restore. A drop enters at InteractedWith, which tries areas under the thing, free points
 * close by, the floor, and then what lies straight below. It ends in PlaceInArea, PlaceOnPoint, a
 * floor landing or a glide home. The moves are tweens whose callbacks finish the work later, so
 * those callbacks hold a Ref and test it first.
 */
#include "core/interactable.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "core/depth_rule.h"
#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "core/touch_feel.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

// Whatever originalScale, originalPosition and originalRotation held before, awake and start
// overwrite them with the transform's own values. myAudioSource is replaced in start for loop
// types and keeps its value for the others.
PB_COMPONENT(Interactable, Component) {
    f.field("arrayOfAreasToCollideWith", &Interactable::arrayOfAreasToCollideWith);
    f.field("isAllowToDrag", &Interactable::isAllowToDrag);
    f.field("isCheckDownwards", &Interactable::isCheckDownwards);
    f.field("isAllowToChangeAnimation", &Interactable::isAllowToChangeAnimation);
    f.field("animationToTrigger", &Interactable::animationToTrigger);
    f.field("isAllowToResetAnimationOnTouch", &Interactable::isAllowToResetAnimationOnTouch);
    f.field("tappingSound", &Interactable::tappingSound);
    f.field("arrayOfObjectPlacedSounds", &Interactable::arrayOfObjectPlacedSounds);
    f.field("isLoopType", &Interactable::isLoopType);
    f.field("ClipVolume", &Interactable::ClipVolume);
    f.field("myAudioSource", &Interactable::myAudioSource);
    f.field("originalScale", &Interactable::originalScale);
    f.field("originalPosition", &Interactable::originalPosition);
    f.field("originalRotation", &Interactable::originalRotation);
    f.field("lastInteractedWithObject", &Interactable::lastInteractedWithObject);
}

namespace {

// Every sprite renderer and skinned sprite mesh of the thing, inactive ones too.
struct SpriteStack {
    std::vector<SpriteRenderer*> sprites;
    std::vector<SkinnedSpriteMesh*> meshes;
    explicit SpriteStack(const GameObject& go)
        : sprites(go.getComponentsInChildren<SpriteRenderer>(true)),
          meshes(go.getComponentsInChildren<SkinnedSpriteMesh>(true)) {}
    bool empty() const { return sprites.empty() && meshes.empty(); }
    int first() const {
        return sprites.empty() ? meshes.front()->sortingOrder : sprites.front()->sortingOrder;
    }
};

// The area that lists `point` among its placing points, if any.
PlacingObjectData* areaOfPoint(const Transform* point) {
    // Climbs through all ancestors: an area on the way that does not list the point is passed
    // over, and the climb goes on to the next one. A null point, as for a thing set up at the root
    // of the scene, belongs to no area.
    if (!point) return nullptr;
    for (const Transform* t = point->parent(); t; t = t->parent()) {
        auto* area = t->gameObject().getComponent<PlacingObjectData>();
        if (!area) continue;
        for (const Ref<Transform>& p : area->arrayOfPoints)
            if (p.get() == point) return area;
    }
    return nullptr;
}

// The thing itself does not count, so one still sitting on its own set-up point does not find that
// point taken.
bool holdsAnother(const Transform& point, const Transform& self) {
    for (const Transform* c : point.children())
        if (c != &self) return true;
    return false;
}

// For tween callbacks: the thing may be gone by the time its move completes, and then nothing
// happens.
void settleLater(const Ref<Interactable>& self) {
    if (self) TouchFeel::settle(self->transform());
}

}  // namespace

// ---- set-up --------------------------------------------------------------------

void Interactable::awake() {
    // Scale and position are local, so they mean something only under the set-up parent or a point
    // standing in for it; homePlace picks that parent.
    originalScale = transform().localScale();
    originalPosition = transform().localPosition();
    initAllowToDrag = isAllowToDrag;
    // A negative result means there is no such layer, and the object keeps the one it has.
    int layer = Layers::nameToLayer("InteractableObject");
    if (layer >= 0) gameObject().layer = layer;
}

// Records what ResetMe needs besides the values from awake: the parent, the rotation and the
// lowest sorting order at set-up.
void Interactable::start() {
    initParent = transform().parent();
    originalRotation = transform().localRotation();
    initSortingOrder = GetLowesetSortingOrder();
    if (auto* sr = gameObject().getComponentInChildren<SpriteRenderer>(false)) {
        // The width of the first renderer found, sprites before meshes. InteractedWith derives its
        // search radius from it.
        boundsArea = sr->bounds().size().x;
    } else if (auto* mesh = gameObject().getComponentInChildren<SkinnedSpriteMesh>(false)) {
        boundsArea = mesh->bounds().size().x;
    }
    if (isLoopType) myAudioSource = addPlacedLoopSource(gameObject(), ClipVolume);
}

// ---- draw order ----------------------------------------------------------------

namespace {
// Calls `f` with the sorting order of every sprite renderer and skinned
// sprite mesh of `g` and what it holds, inactive ones too, without making
// the lists SpriteStack makes.
template <class F>
void forEachSortingOrder(const GameObject& g, F& f) {
    // Walks the tree directly and skips renderers already waiting to be destroyed, so a dying one
    // cannot set the lowest or highest order.
    for (const auto& c : g.components()) {
        const Renderer* r = componentCast<SpriteRenderer>(c.get());
        if (!r) r = componentCast<SkinnedSpriteMesh>(c.get());
        if (r && !r->isDestroyPending()) f(r->sortingOrder);
    }
    for (const Transform* child : g.transform().children()) forEachSortingOrder(child->gameObject(), f);
}

// The lowest or highest of the orders (0 without any renderer).
template <class Pick>
int extremeSortingOrder(const GameObject& g, Pick pick) {
    // The first order seeds the result instead of being compared with the starting 0: orders 5 and
    // 7 give a lowest of 5, where starting from 0 would give 0.
    bool any = false;
    int out = 0;
    auto f = [&](int order) {
        out = any ? pick(out, order) : order;
        any = true;
    };
    forEachSortingOrder(g, f);
    return out;
}
}  // namespace

int Interactable::GetLowesetSortingOrder() const {
    return extremeSortingOrder(gameObject(), [](int a, int b) { return std::min(a, b); });
}

int Interactable::GetHighestSortingOrder() const {
    return extremeSortingOrder(gameObject(), [](int a, int b) { return std::max(a, b); });
}

void Interactable::ChangeMySortingOrderAccordingToPlace(int l, const std::string& sortingOrderLayer) {
    // Moves the whole stack by one shift, so its parts keep their order among themselves and the
    // lowest lands on `l`. With parts at 3 and 5 and `l` = 10 the shift is 7, giving 10 and 12.
    // The shift has to be taken before the loops, since they change the orders it is computed
    // from.
    int shift = l - GetLowesetSortingOrder();
    SpriteStack stack(gameObject());
    for (auto* r : stack.sprites) {
        r->sortingLayerName = sortingOrderLayer;
        r->sortingOrder += shift;
    }
    for (auto* r : stack.meshes) {
        r->sortingLayerName = sortingOrderLayer;
        r->sortingOrder += shift;
    }
}

int Interactable::floorOrderAt(Vec3 at) const {
    return DepthRule::sortingOrderAt(at.y, MainScript::maxHeightFromCenter);
}

void Interactable::ChangeMySortingOrderAccordingToWorld() {
    // The order follows from the world height alone, through the same rule seenOnPoint uses to
    // foresee it.
    int order = floorOrderAt(transform().position());
    if (ItemMover::instance) ItemMover::instance->ChangeMyScaleAccordingToWorld(transform());
    ChangeMySortingOrderAccordingToPlace(order, "Default");
}

// ---- putting back ----------------------------------------------------------------

Interactable::Home Interactable::homePlace() const {
    // The set-up parent is the answer unless it is a listed point of an area and something else
    // sits on it. A null parent is a valid answer and means the root of the scene.
    Transform* setUp = initParent.get();
    PlacingObjectData* area = areaOfPoint(setUp);
    if (!area || !holdsAnother(*setUp, transform())) return {setUp, false};
    // Its point holds another thing now: one over the other would hide one.
    Transform* nearest = nullptr;
    // Picks the free point nearest to the set-up point, not to where the thing is now. On a tie
    // the point listed first wins, because a later one must be strictly nearer.
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<Transform>& p : area->arrayOfPoints) {
        if (!p || holdsAnother(*p, transform())) continue;
        float d = Vec3::distance(p->position(), setUp->position());
        if (d < best) {
            best = d;
            nearest = p.get();
        }
    }
    // With no free point left the set-up point is still returned, as the place to start from, and
    // toFloor tells ResetMe to drop the thing from there.
    return nearest ? Home{nearest, false} : Home{setUp, true};
}

void Interactable::ResetMe() {
    // The parent comes first, since the scale and position written next are local to it. If
    // homePlace chose another point, the thing takes the same offset from that point as it had
    // from its own.
    const Home home = homePlace();
    transform().setParent(home.parent, true);
    transform().setLocalScale(originalScale);
    transform().setLocalPosition(originalPosition);
    transform().setRotation(originalRotation);
    isAllowToDrag = initAllowToDrag;
    ChangeMySortingOrderAccordingToPlace(initSortingOrder, "Default");
    if (home.toFloor) {
        // Every point of its area is taken: down onto the floor in front of it.
        transform().detachFromParent();
        // Starts from the set-up position just written, so the thing falls from its home and not
        // from where it was dropped.
        DetectNearestGround(false);
    }
}

// Glides to the spot ResetMe would give, then calls ResetMe on arrival to write the parent, order,
// rotation and drag flag, which the glide itself leaves alone.
void Interactable::GlideHome() {
    const Home home = homePlace();
    Transform* parent = home.parent;
    // originalPosition is local, so it is turned into a world position for the move; without a
    // parent the two are the same.
    const Vec3 to = parent ? parent->transformPoint(originalPosition) : originalPosition;
    if (!transform().parent()) {
        // A root's local scale is its world scale, so the target has to include the home parent's:
        // a parent at 2 with an originalScale of 0.5 gives 1. On arrival ResetMe parents the thing
        // and writes 0.5, which looks the same size.
        const Vec3 size = parent ? Vec3::scale(parent->lossyScale(), originalScale) : originalScale;
        Tween::scale(transform(), size, kHomeGlideSeconds);
    }
    if (SoundManager::instance) SoundManager::instance->PlayRefusedDrop();
    Ref<Interactable> self(this);
    homeGlide_ = Tween::move(transform(), to, kHomeGlideSeconds).onComplete([self] {
        if (!self) return;
        // Asked again on arrival, because another thing may have taken the place, or left it,
        // during the glide.
        const bool toFloor = self->homePlace().toFloor;
        self->ResetMe();
        if (toFloor || self->stepOutAtHome()) return;  // the floor's landing settles it
        settleLater(self);
    });
}

// For a thing that is back home on open floor: if something there would hide it, it moves to a
// better floor spot. Returns true when that move has begun, which tells GlideHome that the
// settling is taken care of; false means the thing stays put.
bool Interactable::stepOutAtHome() {
    if (areaOfPoint(transform().parent())) return false;  // a point's own place
    const Vec3 here = transform().position();
    bool onFloor = false;
    for (Collider2D* c : Physics2D::overlapCircleAll(here.xy(), kGroundTouchRadius))
        onFloor = onFloor || c->gameObject().compareTag("Ground");
    if (!onFloor) return false;
    const Vec2 spot = LandingSpot::searchFloorSpot(*this, here.x, here.y, LandingSpot::lowestReachableY());
    // An unchanged spot means nothing needs to move, so neither the floor sound nor a second
    // settle is started.
    if (spot == here.xy()) return false;
    SettleOnFloorHere();
    return true;
}

void Interactable::StartAction() { OnTouchDown.invoke(); }
void Interactable::EndAction() { OnTouchEnded.invoke(); }

// ---- sounds ----------------------------------------------------------------------

void Interactable::PlayARandomPlaceOrItemSound(const std::vector<AudioClipPtr>& PODSounds, bool isLoop,
                                               const Ref<AudioSource>& mySource) {
    // The area's sounds win over the thing's own, which are a fallback for an empty list. A
    // looping area without a source plays nothing, and the fallback is not used then either. For
    // the fallback it is the thing's own isLoopType that decides between a single effect and a
    // loop, not the `isLoop` passed in.
    if (!PODSounds.empty()) {
        const AudioClipPtr& clip = PODSounds[Random::range(0, static_cast<int>(PODSounds.size()))];
        if (!isLoop) {
            if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
        } else if (mySource) {
            mySource->clip = clip;
            mySource->play();
        }
        return;
    }
    if (arrayOfObjectPlacedSounds.empty()) return;
    if (!isLoopType) {
        const AudioClipPtr& clip =
            arrayOfObjectPlacedSounds[Random::range(0, static_cast<int>(arrayOfObjectPlacedSounds.size()))];
        if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
    } else {
        PlayLoopSound();
    }
}

void Interactable::PlayLoopSound() {
    if (!myAudioSource || arrayOfObjectPlacedSounds.empty()) return;
    myAudioSource->clip =
        arrayOfObjectPlacedSounds[Random::range(0, static_cast<int>(arrayOfObjectPlacedSounds.size()))];
    myAudioSource->play();
}

void Interactable::StopLoopSound() { stopPlacedLoopSource(myAudioSource.get()); }

// ---- the drop --------------------------------------------------------------------

PlacingObjectData* Interactable::areaAt(int index) const {
    // Null covers an index out of range, a collider that is gone and a collider without a
    // PlacingObjectData, so callers need just one test.
    if (index < 0 || index >= static_cast<int>(arrayOfAreasToCollideWith.size())) return nullptr;
    Collider2D* c = arrayOfAreasToCollideWith[index].get();
    return c ? c->gameObject().getComponent<PlacingObjectData>() : nullptr;
}

int Interactable::FindNearestAvailableChildPointInArea(int Index) { return nearestPoint(Index, nullptr); }

// Like FindNearestAvailableChildPointInArea, but free points where the thing would be hidden are
// left out. Returns -1 when no point is left.
int Interactable::nearestSeenPoint(int index) {
    PlacingObjectData* area = areaAt(index);
    if (!area) return -1;
    return nearestPoint(index, [&](const Transform& p) { return seenOnPoint(*area, p); });
}

bool Interactable::seenOnPoint(PlacingObjectData& area, const Transform& point) const {
    if (area.isTouchedObjectReset) return true;  // swallowed: it is not left there to be seen
    // Foresees the order and size the thing would get on the point, before anything is changed. In
    // a world-space area both come from the thing's present height, not the point's, to match
    // AreaSorting, which runs before the glide to the point.
    const float height = transform().position().y;
    float size = originalScale.x;
    int order = 0;
    if (area.isToUseWorldSpace) {
        order = DepthRule::sortingOrderAt(height, MainScript::maxHeightFromCenter);
        if (ItemMover::instance) size = ItemMover::instance->scaleForHeight(height);
    } else {
        order = area.getSortingOrderToPlace();
    }
    // The size is local to the point, so the point's world scale is multiplied in: 0.5 on a point
    // scaled by 2 is tested as 1.
    return LandingSpot::seenAmongThings(*this, point, area.transform(), size * point.lossyScale().x, order);
}

int Interactable::nearestPoint(int Index, const std::function<bool(const Transform&)>& usable) {
    PlacingObjectData* area = areaAt(Index);
    if (!area || area->arrayOfPoints.empty()) return -1;
    const Vec3 here = transform().position();
    // One score per point, in the same order, so an index into the scores is an index into
    // arrayOfPoints. Lower is better, and kUnavailablePoint marks a point that cannot be used.
    std::vector<float> score;
    score.reserve(area->arrayOfPoints.size());
    for (const Ref<Transform>& point : area->arrayOfPoints) {
        Transform* p = point.get();
        if (!p) {
            score.push_back(kUnavailablePoint);  // a point gone from the scene holds nothing
        } else if (p->childCount() == 0) {
            // `usable` is asked for empty points alone; an empty function accepts them all. The
            // point the thing already sits on is taken without asking.
            score.push_back(usable && !usable(*p) ? kUnavailablePoint : Vec3::distance(here, p->position()));
        } else if (transform().parent() == p) {
            score.push_back(-1.f);  // already sitting there: staying beats any move
        } else {
            score.push_back(kUnavailablePoint);
        }
    }
    // Starts from point 0, or from -1 if that one is unavailable, and moves on to strictly lower
    // scores. Scores of 3, 4 and 1.5 give index 2; of two equal scores the earlier index stays.
    int result = score[0] == kUnavailablePoint ? -1 : 0;
    float best = score[0];
    for (size_t i = 1; i < score.size(); ++i) {
        if (score[i] < best) {
            result = static_cast<int>(i);
            best = score[i];
        }
    }
    return result;
}

// Does nothing without a clip or without an Animator on the holder. The clip is played by its
// name, so the animator has to know it under that name.
void Interactable::playOn(GameObject& holder, const AnimationClipPtr& clip) const {
    if (!clip) return;
    if (auto* animator = holder.getComponent<Animator>()) animator->play(clip->name);
}

void Interactable::AreaSorting(PlacingObjectData& area) {
    // The world rule also passes the transform to the item mover for scaling. Both placements
    // therefore write originalScale before this call and start the size glide after it.
    if (area.isToUseWorldSpace)
        ChangeMySortingOrderAccordingToWorld();
    else
        ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");
}

// Tries one collider and places the thing if it can. Placed means the drop is finished and the
// caller must stop; Ground is just reported, so the caller can look for something better first.
Interactable::Verdict Interactable::tryAreaOrGround(Collider2D& c, bool below) {
    PlacingObjectData* area = c.gameObject().getComponent<PlacingObjectData>();
    if (area && area->enabled()) {
        for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
            if (arrayOfAreasToCollideWith[j].get() != &c) continue;
            // An area without points takes the thing anywhere inside it; one with points takes it
            // on a free point where it would be seen.
            if (area->arrayOfPoints.empty()) {
                PlaceInArea(*area, below);
                return Verdict::Placed;
            }
            int k = nearestSeenPoint(static_cast<int>(j));
            if (k != -1) {
                PlaceOnPoint(*area, k, below);
                return Verdict::Placed;
            }
        }
        // An enabled area that does not accept the thing, or has no fitting point, ends here, so
        // it does not count as floor even if it is tagged Ground.
        return Verdict::Nothing;
    }
    return c.gameObject().compareTag("Ground") ? Verdict::Ground : Verdict::Nothing;
}

void Interactable::InteractedWith() {
    const Vec2 here = transform().position().xy();

    // Under the thing.
    bool groundHere = false;
    // The radius is a quarter of the width measured in start: a thing 2 wide searches 0.5 around
    // its centre. Floor is noted without stopping, since a later collider in the list may be an
    // area that accepts the thing.
    for (Collider2D* c : Physics2D::overlapCircleAll(here, boundsArea * 0.25f)) {
        Verdict v = tryAreaOrGround(*c, false);
        if (v == Verdict::Placed) return;
        if (v == Verdict::Ground) groundHere = true;
    }
    // A drop near a free point of an accepting area is meant for it.
    if (PlaceOnNearbyPoint()) return;
    if (groundHere) {
        SettleOnFloorHere();
        return;
    }
    // Without the downward check the thing goes to the floor and skips any area below. It is not
    // sent home either: DetectNearestGround lands it where it is if there is no floor.
    if (!isCheckDownwards) {
        DetectNearestGround(false);
        return;
    }

    // Straight below.
    bool groundBelow = false;
    // The first area along the ray that accepts the thing wins. Floor is again kept for after the
    // loop, so an accepting area behind it still gets its chance.
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here, Vec2(0, -1))) {
        if (!hit.collider) continue;
        Verdict v = tryAreaOrGround(*hit.collider, true);
        if (v == Verdict::Placed) return;
        if (v == Verdict::Ground) groundBelow = true;
    }
    // Neither an area nor floor below: this is the one way a drop is refused.
    if (groundBelow)
        DetectNearestGround(false);
    else
        GlideHome();
}

// Looks at the points of all accepting areas at once, measured in the plane without depth. Returns
// false, with nothing changed, when none is within kForgivingReach.
bool Interactable::PlaceOnNearbyPoint() {
    const Vec2 here = transform().position().xy();
    PlacingObjectData* bestArea = nullptr;
    int bestPoint = -1;
    float best = kForgivingReach;
    for (const Ref<Collider2D>& entry : arrayOfAreasToCollideWith) {
        Collider2D* c = entry.get();
        // The colliders come from the thing's own list and not from a physics query, so disabled
        // and inactive ones have to be sorted out here.
        if (!c || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        PlacingObjectData* area = c->gameObject().getComponent<PlacingObjectData>();
        if (!area || !area->isActiveAndEnabled()) continue;
        for (size_t k = 0; k < area->arrayOfPoints.size(); ++k) {
            Transform* p = area->arrayOfPoints[k].get();
            if (!p || p->childCount() != 0) continue;
            float d = (here - p->position().xy()).length();
            // The first candidate may lie exactly at kForgivingReach; after that a point must be
            // strictly nearer than the best so far. seenOnPoint comes last, so it is asked just
            // for points that would otherwise win.
            if (d > best || (bestArea && d >= best) || !seenOnPoint(*area, *p)) continue;
            best = d;
            bestArea = area;
            bestPoint = static_cast<int>(k);
        }
    }
    if (!bestArea) return false;
    PlaceOnPoint(*bestArea, bestPoint, false);
    return true;
}

// The empty list makes the call fall through to the thing's own sounds, looped or not as
// isLoopType says.
void Interactable::PlayFloorSound() { PlayARandomPlaceOrItemSound({}, false, nullptr); }

void Interactable::SettleOnFloorHere() {
    PlayFloorSound();
    const Vec3 here = transform().position();
    // floorSpot returns the position unchanged when the thing can stay, and the exact comparison
    // below relies on that.
    const Vec2 spot = LandingSpot::floorSpot(*this, here.x, here.y, LandingSpot::lowestReachableY());
    const float y = spot.y;
    if (y == here.y && spot.x == here.x) {
        // It stays where it was let go, a root of the scene, drawn by its height.
        ChangeMySortingOrderAccordingToWorld();
        TouchFeel::settle(transform());
        return;
    }
    // Let go behind something that would hide it: it steps out in front.
    if (ItemMover::instance) {
        // The size for the height it is going to, reached together with the move.
        const float s = ItemMover::instance->scaleForHeight(y);
        Tween::scale(transform(), Vec3(s, s, s), kGlideSeconds);
    }
    Ref<Interactable> self(this);
    // The sideways move runs only if needed, while the vertical one is started even for an
    // unchanged height, because its completion sets the order and settles the thing.
    if (spot.x != here.x) Tween::moveX(transform(), spot.x, kGlideSeconds);
    Tween::moveY(transform(), y, kGlideSeconds).onComplete([self] {
        if (!self) return;
        self->ChangeMySortingOrderAccordingToWorld();
        settleLater(self);
    });
}

// Call it once the final scale is written: it takes that as the target, puts the carried size back
// and glides between the two. Carried at 1.2 and placed at 0.8, the thing shows 1.2 and shrinks to
// 0.8. Equal sizes start no tween and return an empty handle.
TweenHandle Interactable::glideScaleFrom(Vec3 carried, float seconds) {
    const Vec3 placed = transform().localScale();
    if (placed == carried) return {};
    transform().setLocalScale(carried);
    return Tween::scale(transform(), placed, seconds);
}

Vec3 Interactable::clearSpotIn(const PlacingObjectData& area, Vec3 at) const {
    // Only where things lie by their height (crates, baskets): a counter or a
    // tray at one order is a work top whose activity lays things out itself.
    const Collider2D* box = area.gameObject().getComponent<Collider2D>();
    // Without a collider, or with empty bounds, there is no region to search, so the wanted spot
    // is returned as it is. The depth of `at` is kept in both cases.
    if (!area.isToUseWorldSpace || !box || box->bounds().isEmpty()) return at;
    const Vec2 spot = LandingSpot::areaSpot(*this, box->bounds(), at.xy());
    return Vec3(spot.x, spot.y, at.z);
}

// Placements A (under) and C (below): an area without points.
void Interactable::PlaceInArea(PlacingObjectData& area, bool below) {
    // The parent changes before the carried scale is read, so `carried` and originalScale are both
    // local to the area and can be glided between.
    transform().setParent(&area.transform(), true);
    const Vec3 carried = transform().localScale();
    transform().setLocalScale(originalScale);
    AreaSorting(area);
    // It comes to rest where it is seen and buries nothing (a crate already
    // holding food): where it was let go, or the nearest free spot in the area.
    const Vec3 here = transform().position();
    // From above, the thing falls straight down to the height of the area's own position, at depth
    // 0: let go at (3, 5) over an area at height 1, it aims for (3, 1, 0). clearSpotIn may then
    // shift that.
    const Vec3 to = clearSpotIn(area, below ? Vec3(here.x, area.transform().position().y, 0) : here);
    // The size changes along with the fall (or, in place, in a glide's time).
    Ref<Interactable> self(this);
    // Started before the move, and its handle kept: when the thing does not slide, the end of this
    // tween is the moment to settle.
    TweenHandle resize = glideScaleFrom(carried, below ? kDropSeconds : kGlideSeconds);
    if (below) {
        // Heard as it lands on the area, not as it leaves the finger.
        Ref<PlacingObjectData> landedOn(&area);
        // If the area is gone by the landing, its sound is skipped but the thing still settles.
        Tween::move(transform(), to, kDropSeconds).onComplete([self, landedOn] {
            if (self && landedOn)
                self->PlayARandomPlaceOrItemSound(landedOn->arrayOfObjectPlacedSounds, landedOn->isLoopType,
                                                  landedOn->myAudioSource);
            settleLater(self);
        });
    } else {
        PlayARandomPlaceOrItemSound(area.arrayOfObjectPlacedSounds, area.isLoopType, area.myAudioSource);
        // Three ways to the same settle: after the slide, after the resize if there is no slide,
        // or at once if neither is needed.
        if (to.xy() != here.xy()) {
            // Over what is there already: it slides aside to the free spot.
            Tween::move(transform(), to, kGlideSeconds).onComplete([self] { settleLater(self); });
        } else if (resize.isActive()) {
            resize.onComplete([self] { settleLater(self); });
        } else {
            TouchFeel::settle(transform());
        }
    }
    playOn(gameObject(), animationToTrigger);
    lastInteractedWithObject = &area.gameObject();
}

// Placements B (under) and D (below): a free point k.
void Interactable::PlaceOnPoint(PlacingObjectData& area, int k, bool below) {
    // `k` must be the index of a point that still exists, as it is used without a test.
    // nearestPoint and PlaceOnNearbyPoint both leave out points that are gone.
    Transform* point = area.arrayOfPoints[k].get();
    PlayARandomPlaceOrItemSound(area.arrayOfObjectPlacedSounds, area.isLoopType, area.myAudioSource);
    // Parenting takes the point at once, before the glide arrives, so another thing's search
    // already finds it occupied.
    transform().setParent(point, true);
    const Vec3 carried = transform().localScale();
    transform().setLocalScale(originalScale);
    transform().setLocalRotation(originalRotation);
    // With the world rule, the height at the moment of the drop counts, not the point's.
    AreaSorting(area);

    // Copied now because the callback runs later, when the area may be gone or its flag changed.
    const bool swallowed = area.isTouchedObjectReset;
    // Made before the move, so its last size is written when the move arrives.
    if (!swallowed) glideScaleFrom(carried, kGlideSeconds);
    Ref<PlacingObjectData> placedOn(&area);
    Ref<Transform> arrivedAt(point);
    Ref<Interactable> self(this);
    Tween::move(transform(), point->position(), kGlideSeconds)
        .onComplete([placedOn, arrivedAt, self, swallowed] {
            // The area's event waits for the arrival. A swallowed thing does not settle, as it is
            // shrinking to nothing over the same time.
            if (placedOn) placedOn->PlayObjectPlacedEvent(arrivedAt.get());
            if (!swallowed) settleLater(self);
        });

    if (swallowed) {
        // The area swallows the thing, from the size it was carried at; it
        // reappears at its set-up place.
        transform().setLocalScale(carried);
        Tween::scale(transform(), 0.f, kGlideSeconds).onComplete([self] {
            if (!self) return;
            // ResetMe restores the size from 0 along with parent and place, so the thing is
            // visible again before stepOutAtHome looks at where it stands.
            self->ResetMe();
            self->stepOutAtHome();
        });
        // A thing swallowed from above goes on: it may play the area's clip and does remember the
        // area.
        if (!below) return;  // not remembered
    }
    // The area's clip comes before the thing's own. The snap in the second case is for drops
    // directly on the area or near a point; one from above keeps gliding.
    if (area.clipToPlay) {
        playOn(gameObject(), area.clipToPlay);
    } else if (!below && animationToTrigger) {
        // The area plays the thing's clip instead: the thing snaps onto the
        // point and the glide never completes; its size arrives at once too.
        if (World* world = World::current())
            if (TweenSystem* tweens = world->system<TweenSystem>())
                tweens->kill(transform(), TweenKind::Scale, true);
        // The paused move does not reach its callback, so in this case neither
        // PlayObjectPlacedEvent nor the settle runs.
        Tween::pause(transform());
        transform().setLocalPosition(Vec3(0, 0, 0));
        playOn(area.gameObject(), animationToTrigger);
        if (auto* areaThing = area.gameObject().getComponent<Interactable>())
            areaThing->isAllowToChangeAnimation = false;
    }
    lastInteractedWithObject = &area.gameObject();
}

// Sends the thing down to the nearest floor below. With `onGround` true, floor already touching it
// ends the search and it lands where it is.
void Interactable::DetectNearestGround(bool onGround) {
    const Vec3 here = transform().position();
    if (onGround) {
        for (Collider2D* c : Physics2D::overlapCircleAll(here.xy(), kGroundTouchRadius)) {
            if (c->gameObject().compareTag("Ground")) {
                Landing();
                return;
            }
        }
    }
    Transform* nearest = nullptr;
    float best = kUnavailablePoint;
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here.xy(), Vec2(0, -1))) {
        if (!hit.collider || !hit.collider->gameObject().compareTag("Ground")) continue;
        Rigidbody2D* body = hit.collider->attachedRigidbody();
        // Measured to the position of the floor object, or of the body it is attached to, not to
        // where the ray hits. From (0, 3), a floor at (0, 0) is 3 away and one at (4, 1) about
        // 4.5, so the first is chosen although the second is higher.
        Transform& hitObject = body ? body->transform() : hit.collider->transform();
        float distance = Vec3::distance(here, hitObject.position());
        if (distance < best) {
            best = distance;
            nearest = &hitObject;
        }
    }
    if (!nearest) {
        // No floor below: the thing stays where it was let go, drawn by its
        // height, and can be picked up again.
        Landing();
        return;
    }
    // Down to the floor's height, or on in front of what would hide it there.
    const float floorY = nearest->position().y;
    const Vec2 spot = LandingSpot::floorSpot(*this, here.x, floorY, LandingSpot::lowestReachableY());
    const float y = spot.y;
    // Sideways, size and fall all take kDropSeconds and so end together. The fall carries the
    // callback and is started even when the height stays the same.
    if (spot.x != here.x) Tween::moveX(transform(), spot.x, kDropSeconds);
    if (ItemMover::instance) {
        const float s = ItemMover::instance->scaleForHeight(y);
        Tween::scale(transform(), Vec3(s, s, s), kDropSeconds);
    }
    Ref<Interactable> self(this);
    Tween::moveY(transform(), y, kDropSeconds).onComplete([self] {
        if (self) self->Landing();
    });
}

// The common end of a floor drop. The thing must be at its final position, because its order is
// taken from its height here.
void Interactable::Landing() {
    PlayFloorSound();
    ChangeMySortingOrderAccordingToWorld();
    if (gameObject().compareTag("box")) {
        // From here on physics can no longer move or turn a landed box.
        if (auto* body = getComponent<Rigidbody2D>()) body->setConstraints(FreezeAll);
    }
    TouchFeel::settle(transform());
}

}  // namespace pb
