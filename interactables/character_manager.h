#pragma once
// A person in a building: a thing the child carries onto seats, the floor or
// back into the character bar. It wears one dress and one pair of trousers out
// of several (numbered like the clothing pieces), holds things in its two
// hands, and has drop areas on its body (hat, glasses, hands). Its own landing
// seats it on the nearest free point of an area under it, stands it on the
// floor where it was let go, slides it onto what is below, or sends it home.
#include <vector>

#include "core/interactable.h"

namespace pb {

class PlacingObjectData;

class CharacterManager : public Interactable {
public:
    // The overlap test around the person's feet when it lands.
    static constexpr float kLandingRadius = 0.15f;
    // The look for neighbours that decide its draw order on the floor.
    static constexpr float kNeighbourRadius = 0.1f;
    static constexpr float kNeighbourReach = 0.2f;
    // Picked up at or below this height: it came out of the character bar.
    static constexpr float kBarPickupHeight = -3.5f;
    static constexpr float kSlideSeconds = 0.5f;

    // The dress and trouser variants; exactly the one worn is active, and its
    // place in the list is its number.
    std::vector<Ref<GameObject>> arrayOfDress;
    std::vector<Ref<GameObject>> arrayOfPants;
    int currentDressNumber = 0;
    int currentPantNumber = 0;
    // Find the hands by name ("LeftArm_3", "RightArm_3") at start.
    bool AutoGetParts = false;
    // Left hand, right hand; a held thing hangs from a hand's first child.
    std::vector<Ref<Transform>> arrayOfHands = std::vector<Ref<Transform>>(2);
    // The drop areas on the body, found at start.
    std::vector<Ref<PlacingObjectData>> arrayOfBodyParts;

    void start() override;
    void InteractedWith() override;

    // The number of the last active variant; unchanged when none is active.
    void GetActiveDressNumber();
    void GetActivePantNumber();
    // Shows only the variant at `index` (the caller sets the number).
    void ChangeMyDressTo(int index);
    void ChangeMyPantTo(int index);
    // Sends the person back after a drop that found nothing to stand on.
    void ResetMyCharacter();

    // Animation events: the arm passes in front of (1) or behind the body.
    void ChangeLeftHandSorting(int orderNumber);
    void ChangeRightHandSorting(int orderNumber);
    void ResetMyAnimatorEventValues();

    // Its own depth rule's order standing at `at`: in front of all of the
    // thing standing just behind it there, else by its height.
    int floorOrderAt(Vec3 at) const override;
    // An arm swung behind the body is drawn one below the lowest picture.
    int orderDipWhileMoving() const override { return 1; }

private:
    // The person's own depth rule on the floor: in front of the neighbour
    // standing just behind it, then by its height like any thing.
    void ChangeMySortingOrderAccordingToWorld();
    // One collider of a landing that carries a drop area: the first entry of
    // arrayOfAreasToCollideWith naming it that has room takes the person.
    bool landOnArea(Collider2D& collider, bool below);
    // On an area without points: where it was let go, or slid down onto it.
    void placeInArea(PlacingObjectData& area, bool below);
    // On a free point: a glide there, and the area's listeners on arrival.
    void placeOnPoint(PlacingObjectData& area, int point);
    // On the floor where it was let go, or just in front of what would hide it.
    void standHere();
    // Onto the bar's nearest free standing point; false when it has none.
    bool standInBar();
    // The size a placement has just set, reached in `seconds` from `carried`.
    TweenHandle glideSizeFrom(Vec3 carried, float seconds);
    void showHands();
    void setArmOrder(const char* arm, int orderNumber);

    bool stopRecursion = false;
    bool stopAnimationEvent = false;
};

}  // namespace pb
