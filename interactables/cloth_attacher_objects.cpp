/*
 * Decides where a garment lands once it is let go, and keeps its picture and box collider in step
 * with its number. InteractedWith tries people, then areas touching the piece, then floor touching
 * it, then a ray downwards, and stops at the first that takes it. A swap trades
 * currentIndexHolding with the person's number, and dressAfterSwap may follow only a successful
 * swapWith, because it indexes both picture lists unchecked. Landings on the floor end in
 * restOnFloor, those on an area's points in placeOnPoint. clothesHandler works apart from this,
 * going by the picture a placed piece shows.
 */
#include "interactables/cloth_attacher_objects.h"

#include <limits>

#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/placing_object_data.h"
#include "core/touch_feel.h"
#include "interactables/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

// The renderer and the two current sprites are not listed because they are filled at run time: the
// first by start, the others by dressAfterSwap.
PB_COMPONENT(ClothAttacherObjects, Interactable) {
    f.field("arrayOfFoldedTextures", &ClothAttacherObjects::arrayOfFoldedTextures);
    f.field("arrayOfUnfoldedTextures", &ClothAttacherObjects::arrayOfUnfoldedTextures);
    f.field("currentIndexHolding", &ClothAttacherObjects::currentIndexHolding);
    f.field("targetObjectTag", &ClothAttacherObjects::targetObjectTag);
}
PB_COMPONENT(clothesHandler, Component) {}

namespace {

// Runs at the end of a tween, when the piece may already be gone, hence the test.
void settleLater(const Ref<ClothAttacherObjects>& self) {
    if (self) TouchFeel::settle(self->transform());
}

// The place of the folded picture shown by `shown` among `folded`, or -1.
int foldedIndexOf(const std::vector<SpritePtr>& folded, const SpritePtr& shown) {
    if (!shown) return -1;
    // Pictures are matched by name, not by pointer. Empty entries are passed over, and of two
    // entries with the same name the first wins.
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i] && folded[i]->name == shown->name) return static_cast<int>(i);
    return -1;
}

// The looks for a landing place start at the piece itself, so its own colliders can turn up among
// the hits and must not count as a place to land.
bool isOwnPart(const Collider2D& c, const Transform& self) { return c.transform().isChildOf(&self); }

}  // namespace

// ---- set-up and pictures -----------------------------------------------------------

void ClothAttacherObjects::start() {
    Interactable::start();
    mySpriteRenderer = getComponent<SpriteRenderer>();
    if (!mySpriteRenderer) Log::warning("ClothAttacherObjects on \"" + name() + "\": no picture of its own");
    // Unequal lists only warn, as validIndex guards the shorter one later. With 6 folded and 5
    // unfolded pictures, number 5 can still be shown folded but can never be swapped.
    if (arrayOfFoldedTextures.size() != arrayOfUnfoldedTextures.size())
        Log::warning("ClothAttacherObjects on \"" + name() +
                     "\": " + std::to_string(arrayOfFoldedTextures.size()) + " folded pictures but " +
                     std::to_string(arrayOfUnfoldedTextures.size()) + " unfolded ones");
}

// The sign is tested before the cast, since -1 as a size_t would be a huge number. The -1 of
// foldedIndexOf therefore fails here, and callers need no test of their own.
bool ClothAttacherObjects::validIndex(const std::vector<SpritePtr>& pictures, int n) {
    return n >= 0 && static_cast<size_t>(n) < pictures.size() && pictures[n];
}

const Sprite* ClothAttacherObjects::shownPicture() const {
    return mySpriteRenderer ? mySpriteRenderer->sprite.get() : nullptr;
}

// An empty picture leaves the old one in place, so a gap in the lists never blanks the piece.
void ClothAttacherObjects::show(const SpritePtr& picture) {
    if (mySpriteRenderer && picture) mySpriteRenderer->sprite = picture;
}

void ClothAttacherObjects::refitCollider() {
    // A box without a size of its own fits the picture and follows it, the
    // way a freshly made one would.
    auto* box = getComponent<BoxCollider2D>();
    if (!box) box = gameObject().addComponent<BoxCollider2D>();
    box->offset = Vec2(0, 0);
    box->setSize(Vec2(0, 0));
    box->refitToPicture();
}

void ClothAttacherObjects::showUnfoldedOfShown() {
    if (!mySpriteRenderer) return;
    // The number comes from the picture on show, not from currentIndexHolding. A piece already
    // unfolded gives -1, unless its picture shares a name with a folded one, and is left alone.
    const int n = foldedIndexOf(arrayOfFoldedTextures, mySpriteRenderer->sprite);
    if (!validIndex(arrayOfUnfoldedTextures, n)) return;
    show(arrayOfUnfoldedTextures[n]);
    refitCollider();
}

void ClothAttacherObjects::resetDressSprite(GameObject& startDress) {
    // Empty until the first swap, and from then on the unfolded picture of the garment last taken
    // off a person. Before that, the number has to be read from the folded picture on show.
    if (currentDressSprite) {
        show(currentDressSprite);
    } else if (auto* shown = startDress.getComponent<SpriteRenderer>()) {
        const int n = foldedIndexOf(arrayOfFoldedTextures, shown->sprite);
        if (validIndex(arrayOfUnfoldedTextures, n)) show(arrayOfUnfoldedTextures[n]);
    }
    refitCollider();
}

void ClothAttacherObjects::resetPantSprite() {
    // Before the first swap there is nothing stored, so the picture stays and only the collider is
    // fitted again.
    if (currentPantSprite) show(currentPantSprite);
    refitCollider();
}

void ClothAttacherObjects::DressSprite() {
    // The picture on show may be the unfolded one by now, so the number decides here. The value
    // set for currentIndexHolding must therefore match the picture the piece starts with, or
    // letting go would change the garment.
    if (validIndex(arrayOfFoldedTextures, currentIndexHolding))
        show(arrayOfFoldedTextures[currentIndexHolding]);
    refitCollider();
}

// ---- the swap with a person ----------------------------------------------------------

bool ClothAttacherObjects::swapWith(CharacterManager& person) {
    const bool dress = gameObject().compareTag("dress");
    if (!dress && !gameObject().compareTag("pant")) return false;
    // A reference into the person, so the swap below writes the person's own number without a
    // second assignment.
    int& worn = dress ? person.currentDressNumber : person.currentPantNumber;
    const auto& variants = dress ? person.arrayOfDress : person.arrayOfPants;
    // Both garments must exist on both sides, or the person would be left
    // with nothing on and the piece with no picture.
    auto wearable = [&](int n) {
        return n >= 0 && static_cast<size_t>(n) < variants.size() && variants[n] &&
               validIndex(arrayOfFoldedTextures, n) && validIndex(arrayOfUnfoldedTextures, n);
    };
    if (!wearable(currentIndexHolding) || !wearable(worn)) {
        Log::warning("ClothAttacherObjects \"" + name() + "\": \"" + person.name() + "\" has no garment " +
                     std::to_string(currentIndexHolding) + " or " + std::to_string(worn) + " to swap");
        return false;
    }
    // With the piece at 2 and the person wearing 5, the person now has 2 and the piece 5. The
    // numbers change first because the calls below pass on the person's new one.
    std::swap(worn, currentIndexHolding);
    if (dress)
        person.ChangeMyDressTo(person.currentDressNumber);
    else
        person.ChangeMyPantTo(person.currentPantNumber);
    return true;
}

void ClothAttacherObjects::dressAfterSwap() {
    // No index check is needed here: swapWith has just proved that this number has both pictures.
    // The unfolded one is kept for the next pick-up.
    show(arrayOfFoldedTextures[currentIndexHolding]);
    (gameObject().compareTag("dress") ? currentDressSprite : currentPantSprite) =
        arrayOfUnfoldedTextures[currentIndexHolding];
    refitCollider();
    GoToGround();
}

// ---- the landing ---------------------------------------------------------------------

void ClothAttacherObjects::InteractedWith() {
    const Vec2 here = transform().position().xy();
    // A picture 2 units wide gives a look of 0.5. Without a renderer the width comes from
    // dropTestWidth.
    const float width = mySpriteRenderer ? mySpriteRenderer->bounds().size().x : dropTestWidth();

    // Under the piece: a person who can wear it comes before any area, and an
    // area before the floor, each in the order found (a floor made before
    // the person or the rack standing on it must not hide them).
    const std::vector<Collider2D*> under = Physics2D::overlapCircleAll(here, kOverlapShareOfWidth * width);
    for (Collider2D* c : under) {
        if (isOwnPart(*c, transform()) || targetObjectTag.empty() ||
            !c->gameObject().compareTag(targetObjectTag))
            continue;
        // The tag alone is not enough. A tagged object without a CharacterManager, or one whose
        // swap is refused, is passed over and the next hit gets its turn.
        auto* person = c->gameObject().getComponent<CharacterManager>();
        if (person && swapWith(*person)) {
            dressAfterSwap();
            return;
        }
    }
    bool groundUnder = false;
    for (Collider2D* c : under) {
        if (isOwnPart(*c, transform())) continue;
        GameObject& hit = c->gameObject();
        // People had their chance in the first loop, so a person who refused the piece counts here
        // neither as an area nor as floor.
        if (!targetObjectTag.empty() && hit.compareTag(targetObjectTag)) continue;
        if (hit.getComponent<PlacingObjectData>()) {
            // An area that is full or not on this piece's list refuses, and the search goes on.
            if (tryAreaUnder(*c)) return;
        } else if (hit.compareTag("Ground")) {
            // Only noted, not acted on, so that an area later in the list can still take the
            // piece.
            groundUnder = true;
        }
    }
    if (groundUnder) {
        restOnFloor(here.y, kGlideSeconds);  // it lies where it was let go
        return;
    }

    // Straight below.
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here, Vec2(0, -3))) {
        Collider2D* c = hit.collider;
        if (!c || isOwnPart(*c, transform())) continue;
        if (c->gameObject().getComponent<PlacingObjectData>()) {
            if (tryAreaBelow(*c)) return;
            continue;
        }
        if (c->gameObject().compareTag("Ground")) {
            // The hit only proves that there is floor below. GoToGround picks the floor itself, by
            // distance.
            GoToGround();
            return;
        }
    }

    // Nothing takes it: back home, seen on its way.
    GlideHome();
}

// Succeeds only for a collider listed in arrayOfAreasToCollideWith. The caller has already found a
// PlacingObjectData on it, so `area` is used without a test.
bool ClothAttacherObjects::tryAreaUnder(Collider2D& c) {
    auto* area = c.gameObject().getComponent<PlacingObjectData>();
    for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
        if (arrayOfAreasToCollideWith[j].get() != &c) continue;
        Log::info("Object is dragged inside an area");
        if (area->arrayOfPoints.empty()) {
            placeInArea(*area);
            return true;
        }
        // The search takes the area's place in the list, not the area itself, and answers with an
        // index into arrayOfPoints, or -1 when no point is available.
        const int i = FindNearestAvailableChildPointInArea(static_cast<int>(j));
        if (i == -1) continue;
        placeOnPoint(*area, i, true);
        return true;
    }
    return false;
}

bool ClothAttacherObjects::tryAreaBelow(Collider2D& c) {
    auto* area = c.gameObject().getComponent<PlacingObjectData>();
    for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
        if (arrayOfAreasToCollideWith[j].get() != &c) continue;
        Log::info("We raycasted and get an area with points or nor..");
        if (area->arrayOfPoints.empty()) {
            placeInArea(*area);
            // An area without points has no spot to aim at, so the piece keeps its x and slides to
            // the area's own height.
            const Vec3 to(transform().position().x, c.transform().position().y, 0);
            Tween::move(transform(), to, kFallSeconds);
            return true;
        }
        const int i = FindNearestAvailableChildPointInArea(static_cast<int>(j));
        if (i == -1) continue;
        placeOnPoint(*area, i, false);
        return true;
    }
    return false;
}

void ClothAttacherObjects::placeInArea(PlacingObjectData& area) {
    transform().setParent(&area.transform(), true);
    transform().setLocalScale(originalScale);
    ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");
}

void ClothAttacherObjects::placeOnPoint(PlacingObjectData& area, int point, bool playPlacedSound) {
    Transform* spot = area.arrayOfPoints[point].get();
    if (playPlacedSound)
        PlayARandomPlaceOrItemSound(area.arrayOfObjectPlacedSounds, area.isLoopType, area.myAudioSource);
    transform().setParent(spot, true);
    // Read after the change of parent, so that it is the local scale under the spot and can be
    // compared with originalScale.
    const Vec3 carried = transform().localScale();
    transform().setLocalScale(originalScale);
    ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");

    // Copied now because the callback runs after the glide and must follow the same branch as the
    // code below.
    const bool swallowed = area.isTouchedObjectReset;
    Ref<ClothAttacherObjects> self(this);
    if (!swallowed && carried != originalScale) {
        // The size it hangs at arrives with the glide.
        transform().setLocalScale(carried);
        Tween::scale(transform(), originalScale, kGlideSeconds);
    }
    Ref<PlacingObjectData> placedOn(&area);
    Ref<Transform> arrivedAt(spot);
    Tween::move(transform(), spot->position(), kGlideSeconds)
        .onComplete([placedOn, arrivedAt, self, swallowed] {
            // Told on arrival, not at the drop, and also for a piece that is being swallowed.
            if (placedOn) placedOn->PlayObjectPlacedEvent(arrivedAt.get());
            if (!swallowed) settleLater(self);
        });
    if (swallowed) {
        // The area takes the piece in, and it comes back where it started.
        transform().setLocalScale(carried);
        Tween::scale(transform(), 0.f, kGlideSeconds).onComplete([self] {
            if (self) self->ResetMe();
        });
    }
    if (area.clipToPlay) {
        // Found under it, the whole thing it now hangs in plays the clip; found below, the piece does.
        GameObject& holder = playPlacedSound ? transform().root()->gameObject() : gameObject();
        if (auto* animator = holder.getComponent<Animator>()) animator->play(area.clipToPlay->name);
    }
}

// ---- the floor -----------------------------------------------------------------------

void ClothAttacherObjects::GoToGround() {
    const Vec3 here = transform().position();
    const GameObject* nearest = nullptr;
    // Starting at infinity lets the first floor win. Later ones must be strictly nearer, so of two
    // at equal distance the first found stays.
    float best = std::numeric_limits<float>::infinity();
    if (World* world = World::current()) {
        for (const GameObject* ground : world->findAllWithTag("Ground")) {
            const float d = Vec3::distance(here, ground->transform().position());
            if (d < best) {
                best = d;
                nearest = ground;
            }
        }
    }
    if (!nearest) {
        // No floor in this scene: it stays where it was let go.
        restOnFloor(here.y, kGlideSeconds);
        return;
    }
    restOnFloor(nearest->transform().position().y, kFallSeconds);
}

void ClothAttacherObjects::restOnFloor(float y, float seconds) {
    const Vec3 here = transform().position();
    Vec3 target(here.x, y, 0);
    // The reach is applied first, and floorSpot then works from the clamped point, so the final
    // spot may differ from the `y` asked for.
    if (Camera* cam = Camera::main()) target = LandingSpot::clampToReach(target, *cam);
    const Vec2 spot = LandingSpot::floorSpot(*this, target.x, target.y, LandingSpot::lowestReachableY());
    Ref<ClothAttacherObjects> self(this);
    auto land = [self] {
        if (!self) return;
        self->PlayARandomPlaceOrItemSound({}, false, nullptr);  // its own sound, when it has one
        self->ChangeMySortingOrderAccordingToWorld();
        settleLater(self);
    };
    // Already on its spot: there is nothing to glide, so the ending runs at once and the scale is
    // left as it is.
    if (spot == here.xy()) {
        land();
        return;
    }
    if (ItemMover::instance) {
        const float s = ItemMover::instance->scaleForHeight(spot.y);
        Tween::scale(transform(), Vec3(s, s, s), seconds);
    }
    if (spot.x != here.x) Tween::moveX(transform(), spot.x, seconds);
    // The vertical move runs even when only x changes, and it alone carries the ending, so the
    // landing happens once however many tweens were started.
    Tween::moveY(transform(), spot.y, seconds).onComplete(land);
}

// ---- the rack that shows clothes unfolded -------------------------------------------

void clothesHandler::OnObjectPlaced(Transform* parentX) {
    Transform* piece = placedThing(parentX);
    logPlaced("clothesHandler", piece);
    if (!piece) return;
    // The raw pointers become Refs here, which the coroutine holds by value and can test after its
    // wait.
    startCoroutine(unfoldLater(piece, parentX));
}

Task clothesHandler::unfoldLater(Ref<Transform> piece, Ref<Transform> point) {
    co_await wait(kUnfoldDelaySeconds);
    // Taken away (or swallowed) meanwhile: it is shown as its new place wants.
    if (!piece || !point || piece->parent() != point.get()) co_return;
    if (auto* cloth = piece->gameObject().getComponent<ClothAttacherObjects>()) cloth->showUnfoldedOfShown();
}

}  // namespace pb
