#pragma once
// Clothes: a dress or a pair of trousers out of a numbered set, shown folded
// where it lies and unfolded while a child carries it (or once it hangs on a
// rack). Dropped on a person it swaps: the person puts on the piece's number
// and the piece becomes what the person wore, folded, and falls to the floor.
// Elsewhere it lands like other things: on the nearest free spot of a rack or
// shelf under or below it, on the floor, or back where it came from.
//
// Number n is the same garment in a person's dresses or trousers and in a
// piece's folded and unfolded pictures.
#include <string>
#include <vector>

#include "core/interactable.h"
#include "interactables/placement_reactions.h"
#include "platform/assets/assets.h"
#include "platform/core/task.h"
#include "platform/render/renderers.h"

namespace pb {

class CharacterManager;
class PlacingObjectData;

class ClothAttacherObjects : public Interactable {
public:
    // The look around the piece when it lands: this share of its picture's width.
    static constexpr float kOverlapShareOfWidth = 0.25f;
    // The fall to the floor and the slide onto a shelf below.
    static constexpr float kFallSeconds = 0.5f;

    // The folded and the unfolded picture of each garment number.
    std::vector<SpritePtr> arrayOfFoldedTextures;
    std::vector<SpritePtr> arrayOfUnfoldedTextures;
    // The garment number this piece is now.
    int currentIndexHolding = 0;
    // The tag of the people who can wear it.
    std::string targetObjectTag;

    // The base start, then its own picture.
    void start() override;
    // Where the piece lands when let go (a person, a spot, the floor, home).
    void InteractedWith() override;
    // Falls onto the nearest floor (an object tagged "Ground"); with no floor
    // in the scene it stays where it is, drawn by its height.
    void GoToGround();

    // Picked up ("dress"): shows the piece unfolded. `startDress` is the
    // piece's own object, whose picture tells its number before any swap.
    void resetDressSprite(GameObject& startDress);
    // Picked up ("pant"): unfolded once it has been swapped at least once.
    void resetPantSprite();
    // Let go ("dress"), before it lands: folded.
    void DressSprite();
    // Shows the unfolded picture of the folded one shown now (its collider
    // refitted); nothing changes when the shown picture is not one of its
    // folded ones.
    void showUnfoldedOfShown();

    // The picture shown now (for tests and the racks).
    const Sprite* shownPicture() const;

private:
    // Swaps numbers with a person; false when the person cannot wear it.
    bool swapWith(CharacterManager& person);
    // After a swap: the garment taken off, folded, falls to the floor.
    void dressAfterSwap();
    bool tryAreaUnder(Collider2D& c);
    bool tryAreaBelow(Collider2D& c);
    void placeInArea(PlacingObjectData& area);
    void placeOnPoint(PlacingObjectData& area, int point, bool playPlacedSound);
    // Comes to rest on the open floor at height `y` (or in front of what
    // would hide it there), drawn and sized by its height.
    void restOnFloor(float y, float seconds);
    void show(const SpritePtr& picture);
    // The box collider takes the outline of the new picture at once.
    void refitCollider();
    static bool validIndex(const std::vector<SpritePtr>& pictures, int n);

    Ref<SpriteRenderer> mySpriteRenderer;
    SpritePtr currentDressSprite;
    SpritePtr currentPantSprite;
};

// On a rack or shelf: a piece placed on one of its spots shows unfolded one
// second after it arrives (while it still hangs there).
class clothesHandler : public PlacementReaction {
public:
    static constexpr float kUnfoldDelaySeconds = 1.f;
    void OnObjectPlaced(Transform* parentX) override;

private:
    Task unfoldLater(Ref<Transform> piece, Ref<Transform> point);
};

}  // namespace pb
