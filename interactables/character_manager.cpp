/*
 * Settles a person where the child lets go of it. A drop enters at InteractedWith, which tries the
 * drop areas around the feet, then the floor there, then what lies straight below, and falls back
 * on ResetMyCharacter; that one may run the landing again from the pick-up position, held to a
 * single retry by a flag. Placements set the final parent, size and draw order at once, and tweens
 * then show the way there. The clothing and arm code stands apart from this, apart from sharing
 * the sorting-order calls.
 */
#include "interactables/character_manager.h"

#include <algorithm>
#include <functional>

#include "camera/character_bar_controller.h"
#include "core/depth_rule.h"
#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/touch_feel.h"
#include "platform/core/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

// arrayOfBodyParts is not bound here because start() rebuilds it from the children.
PB_COMPONENT(CharacterManager, Interactable) {
    f.field("arrayOfDress", &CharacterManager::arrayOfDress);
    f.field("arrayOfPants", &CharacterManager::arrayOfPants);
    f.field("currentDressNumber", &CharacterManager::currentDressNumber);
    f.field("currentPantNumber", &CharacterManager::currentPantNumber);
    f.field("AutoGetParts", &CharacterManager::AutoGetParts);
    f.field("arrayOfHands", &CharacterManager::arrayOfHands);
    pb::operation(f, "ChangeLeftHandSorting", &CharacterManager::ChangeLeftHandSorting);
    pb::operation(f, "ChangeRightHandSorting", &CharacterManager::ChangeRightHandSorting);
    pb::operation(f, "ResetMyAnimatorEventValues", &CharacterManager::ResetMyAnimatorEventValues);
}

namespace {
// Every transform of the active hierarchy under (and with) `t`, depth first.
void forEachActive(Transform& t, const std::function<void(Transform&)>& visit) {
    // An inactive object ends the descent, so nothing below it is visited either.
    if (!t.gameObject().activeInHierarchy()) return;
    visit(t);
    for (Transform* c : t.children()) forEachActive(*c, visit);
}

// The scan runs on after a match, so a later active variant wins: with 1 and 3 active the answer
// is 3. activeSelf looks at the variant's own switch, so clothing still counts while a parent is
// hidden.
int lastActive(const std::vector<Ref<GameObject>>& variants, int current) {
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i] && variants[i]->activeSelf()) current = static_cast<int>(i);
    return current;
}

// Switches all variants off before one goes on, so two are not left showing. An index outside the
// list, such as -1, leaves none shown.
void showOnly(const std::vector<Ref<GameObject>>& variants, int index) {
    for (const Ref<GameObject>& v : variants)
        if (v) v->setActive(false);
    if (index >= 0 && static_cast<size_t>(index) < variants.size() && variants[index])
        variants[index]->setActive(true);
}
}  // namespace

void CharacterManager::start() {
    Interactable::start();
    // Slots 0 and 1 are written below without a check, and a scene may have given a shorter list;
    // the added entries are null.
    if (arrayOfHands.size() < 2) arrayOfHands.resize(2);
    if (AutoGetParts)
        forEachActive(transform(), [this](Transform& t) {
            // The hand is the arm's first child, so an arm without children has none to give.
            if (t.childCount() == 0) return;
            if (t.name() == "LeftArm_3") arrayOfHands[0] = t.child(0);
            if (t.name() == "RightArm_3") arrayOfHands[1] = t.child(0);
        });
    arrayOfBodyParts.clear();
    for (PlacingObjectData* area : gameObject().getComponentsInChildren<PlacingObjectData>())
        arrayOfBodyParts.push_back(area);
    // What is active in the scene overrules the numbers read from its fields; those stay when no
    // variant is active.
    GetActiveDressNumber();
    GetActivePantNumber();
}

void CharacterManager::GetActiveDressNumber() {
    currentDressNumber = lastActive(arrayOfDress, currentDressNumber);
}
void CharacterManager::GetActivePantNumber() {
    currentPantNumber = lastActive(arrayOfPants, currentPantNumber);
}
void CharacterManager::ChangeMyDressTo(int index) { showOnly(arrayOfDress, index); }
void CharacterManager::ChangeMyPantTo(int index) { showOnly(arrayOfPants, index); }

void CharacterManager::ChangeLeftHandSorting(int orderNumber) { setArmOrder("LeftArm_2", orderNumber); }
void CharacterManager::ChangeRightHandSorting(int orderNumber) { setArmOrder("RightArm_2", orderNumber); }
void CharacterManager::ResetMyAnimatorEventValues() { stopAnimationEvent = false; }

// One flag serves both arms: the first call after ResetMyAnimatorEventValues takes effect and
// later ones are ignored until the next reset. With pictures drawn from 10 to 20, an orderNumber
// of 1 gives the arm 21 and any other value gives 9.
void CharacterManager::setArmOrder(const char* arm, int orderNumber) {
    if (stopAnimationEvent) return;
    stopAnimationEvent = true;
    const int order = orderNumber == 1 ? GetHighestSortingOrder() + 1 : GetLowesetSortingOrder() - 1;
    Transform* meshes = transform().find("SpriteMeshes");
    Transform* armMesh = meshes ? meshes->find(arm) : nullptr;
    if (!armMesh) return;
    if (auto* mesh = armMesh->gameObject().getComponent<SkinnedSpriteMesh>()) mesh->sortingOrder = order;
}

// ---- landing -------------------------------------------------------------------

void CharacterManager::showHands() {
    for (const Ref<Transform>& hand : arrayOfHands)
        if (hand) hand->gameObject().setActive(true);
}

void CharacterManager::InteractedWith() {
    showHands();
    if (auto* own = getComponent<PlacingObjectData>()) own->setEnabled(true);
    // Without leave to change animation, the inherited ground search handles the landing, and none
    // of the seat and floor tests below run.
    if (!isAllowToChangeAnimation) {
        DetectNearestGround(true);
        return;
    }
    const Vec2 here = transform().position().xy();

    // Under its feet: a seat or a bench it was let go on, or the floor.
    bool ground = false;
    // Floor is only noted here, because a collider later in the list may be an area with room, and
    // that takes precedence. A full or unlisted area makes landOnArea return false and the search
    // goes on.
    for (Collider2D* c : Physics2D::overlapCircleAll(here, kLandingRadius)) {
        if (c->gameObject().getComponent<PlacingObjectData>()) {
            if (landOnArea(*c, false)) return;
        } else if (c->gameObject().compareTag("Ground")) {
            ground = true;
        }
    }
    if (ground) {
        standHere();
        return;
    }

    // Straight below it.
    ground = false;
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here, Vec2(0, -3))) {
        Collider2D* c = hit.collider;
        if (!c) continue;
        // With no areas listed, a collider that has a drop area can still count as floor here if
        // it is tagged Ground; in the overlap test above it cannot.
        if (c->gameObject().getComponent<PlacingObjectData>() && !arrayOfAreasToCollideWith.empty()) {
            if (landOnArea(*c, true)) return;
        } else if (c->gameObject().compareTag("Ground")) {
            ground = true;
        }
    }
    if (ground)
        DetectNearestGround(false);
    else
        ResetMyCharacter();
}

// The caller must have checked that the collider carries a PlacingObjectData, since it is used
// here unchecked. False means no listed entry could take the person, and nothing about it has been
// changed.
bool CharacterManager::landOnArea(Collider2D& collider, bool below) {
    PlacingObjectData* area = collider.gameObject().getComponent<PlacingObjectData>();
    for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
        if (arrayOfAreasToCollideWith[j].get() != &collider) continue;
        Log::info(below ? "We raycasted and get an area with points or nor.."
                        : "Object is dragged inside an area");
        // An area without points has no places to run out of, so it accepts the person without a
        // vacancy test.
        if (area->arrayOfPoints.empty()) {
            placeInArea(*area, below);
            return true;
        }
        // The search takes the area's index in the list, not the area itself, and answers -1 when
        // no point is free.
        const int point = FindNearestAvailableChildPointInArea(static_cast<int>(j));
        if (point == -1) continue;
        placeOnPoint(*area, point);
        return true;
    }
    return false;
}

TweenHandle CharacterManager::glideSizeFrom(Vec3 carried, float seconds) {
    const Vec3 placed = transform().localScale();
    if (placed == carried) return {};
    transform().setLocalScale(carried);
    return Tween::scale(transform(), placed, seconds);
}

void CharacterManager::placeInArea(PlacingObjectData& area, bool below) {
    transform().setParent(&area.transform(), true);
    // Read after the change of parent, because a local scale is relative to the parent and must be
    // comparable with originalScale set next.
    const Vec3 carried = transform().localScale();
    transform().setLocalScale(originalScale);
    ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");
    lastInteractedWithObject = &area.gameObject();
    const float seconds = below ? kSlideSeconds : kGlideSeconds;
    TweenHandle resize = glideSizeFrom(carried, seconds);
    // The person or the area may be gone by the time a tween ends, so the callback holds Refs and
    // tests them instead of keeping plain pointers.
    Ref<CharacterManager> self(this);
    Ref<PlacingObjectData> landedOn(&area);
    auto arrive = [self, landedOn] {
        if (!self) return;
        if (landedOn)
            self->PlayARandomPlaceOrItemSound(landedOn->arrayOfObjectPlacedSounds, landedOn->isLoopType,
                                              landedOn->myAudioSource);
        TouchFeel::settle(self->transform());
    };
    // The arrival hangs on whichever tween marks the end: the slide when there is one, else the
    // change of size. With neither running, no completion would come, so it is called directly.
    if (below) {
        // Slides down onto the bench, keeping its x; heard as it arrives.
        const Vec3 to(transform().position().x, area.transform().position().y, 0);
        Tween::move(transform(), to, seconds).onComplete(arrive);
    } else if (resize.isActive()) {
        resize.onComplete(arrive);  // it stays where it was let go, inside the area
    } else {
        arrive();
    }
}

void CharacterManager::placeOnPoint(PlacingObjectData& area, int point) {
    Transform* seat = area.arrayOfPoints[point].get();
    // On a point the sound plays at once, while placeInArea keeps it for the arrival.
    PlayARandomPlaceOrItemSound(area.arrayOfObjectPlacedSounds, area.isLoopType, area.myAudioSource);
    transform().setParent(seat, true);
    const Vec3 carried = transform().localScale();
    transform().setLocalScale(originalScale);
    ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");
    // Made before the move, so its last size is written when the move arrives.
    glideSizeFrom(carried, kGlideSeconds);
    Ref<PlacingObjectData> placedOn(&area);
    Ref<Transform> arrivedAt(seat);
    Ref<CharacterManager> self(this);
    Tween::move(transform(), seat->position(), kGlideSeconds).onComplete([placedOn, arrivedAt, self] {
        if (placedOn) placedOn->PlayObjectPlacedEvent(arrivedAt.get());
        if (self) TouchFeel::settle(self->transform());
    });
    if (area.clipToPlay)
        if (auto* animator = getComponent<Animator>()) animator->play(area.clipToPlay->name);
    lastInteractedWithObject = &area.gameObject();
}

void CharacterManager::standHere() {
    PlayARandomPlaceOrItemSound({}, false, nullptr);  // its own step on the floor, when it has one
    const Vec3 here = transform().position();
    const Vec2 spot = LandingSpot::floorSpot(*this, here.x, here.y, LandingSpot::lowestReachableY());
    // An unchanged spot means nothing there would hide the person, so it needs no glide and is
    // ordered and settled immediately.
    if (spot == here.xy()) {
        ChangeMySortingOrderAccordingToWorld();
        TouchFeel::settle(transform());
        return;
    }
    // Let go behind something that would hide it: it steps out in front.
    if (ItemMover::instance) {
        // The size is worked out for the height it is going to, so that it changes along with the
        // step and fits on arrival.
        const float s = ItemMover::instance->scaleForHeight(spot.y);
        Tween::scale(transform(), Vec3(s, s, s), kGlideSeconds);
    }
    Ref<CharacterManager> self(this);
    if (spot.x != here.x) Tween::moveX(transform(), spot.x, kGlideSeconds);
    // This tween runs even when only x differs, because its completion sets the draw order and
    // settles the person. The order has to wait for that, as it is computed from the position
    // reached.
    Tween::moveY(transform(), spot.y, kGlideSeconds).onComplete([self] {
        if (!self) return;
        self->ChangeMySortingOrderAccordingToWorld();
        TouchFeel::settle(self->transform());
    });
}

// Adds the order due to height to the highest order of a neighbour behind. If that neighbour
// reaches 40 and the height gives 100, the result is 140; with nobody behind it is 100.
int CharacterManager::floorOrderAt(Vec3 at) const {
    int neighbour = 0;
    const LayerMask interactables = LayerMask::getMask({"InteractableObject"});
    for (Collider2D* c : Physics2D::overlapCircleAll(at.xy(), kNeighbourRadius, interactables)) {
        GameObject& other = c->gameObject();
        if (other.name == gameObject().name) continue;
        auto* item = other.getComponent<Interactable>();
        if (!item) continue;
        const Vec3 there = other.transform().position();
        // The overlap test finds colliders, but this measures to the object's own position: a wide
        // thing touching the circle with its origin 0.5 away is passed over.
        if (Vec3::distance(there, at) > kNeighbourReach) continue;
        // One standing just behind it: the person draws in front of all of it.
        if (there.y > at.y) neighbour = item->GetHighestSortingOrder();
    }
    // Summed in a wider type so that two large orders cannot overflow before the clamp brings the
    // result into range.
    const long long order = static_cast<long long>(neighbour) +
                            DepthRule::sortingOrderAt(at.y, MainScript::maxHeightFromCenter);
    return static_cast<int>(std::clamp<long long>(order, 0, DepthRule::kMaxSortingOrder));
}

void CharacterManager::ChangeMySortingOrderAccordingToWorld() {
    const int order = floorOrderAt(transform().position());
    if (ItemMover::instance) ItemMover::instance->ChangeMyScaleAccordingToWorld(transform());
    // The layer is given along with the order because standInBar puts people on Character_Layer,
    // and one now on the floor must sort among the things of the room.
    ChangeMySortingOrderAccordingToPlace(order, "Default");
}

// ---- going home ----------------------------------------------------------------

bool CharacterManager::standInBar() {
    // The checks come before any change, so a false return leaves the person as it was and
    // ResetMyCharacter can go on to its other way home.
    CharacterBarController* bar = CharacterBarController::instance.get();
    if (!bar) return false;
    const int index = bar->FindTheNearestChild_WithoutParent(gameObject());
    if (index < 0 || index >= static_cast<int>(bar->arrayOfStandingPoints.size())) return false;
    Transform* point = bar->arrayOfStandingPoints[index].get();
    if (!point) return false;
    transform().setParent(point, true);
    transform().setLocalPosition(Vec3(0, 0, 0));
    ChangeMySortingOrderAccordingToPlace(initSortingOrder, "Character_Layer");
    const float f = bar->CharacterScalingUpFactor;
    transform().setLocalScale(Vec3(f, f, 1));
    return true;
}

// The pick-up height decides the way home: taken at y -4 it tries the bar, as that is below -3.5;
// taken at y -1 it goes back to where it was. A bar with no standing point to give also leads to
// the second way.
void CharacterManager::ResetMyCharacter() {
    Log::info("Resetting the Character Position.");
    transform().setRotation(originalRotation);
    // Taken out of the bar: back onto it.
    if (ItemMover::previousPosition.y <= kBarPickupHeight && standInBar()) return;
    // Taken elsewhere: back where it was picked up, and placed once more from there.
    transform().detachFromParent();
    // Must come before the retry, since InteractedWith looks for areas and floor around the
    // current position.
    transform().setPosition(ItemMover::previousPosition);
    // The retried landing can fail and come back here. Without the flag the two methods would call
    // each other endlessly from the same position; with it, the inner call skips this block and
    // ends below.
    if (!stopRecursion) {
        stopRecursion = true;
        InteractedWith();
        stopRecursion = false;
        return;
    }
    // Nothing to stand on there either: it stays, drawn by its height, and
    // can be taken again.
    ChangeMySortingOrderAccordingToWorld();
}

}  // namespace pb
