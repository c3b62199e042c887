#pragma once
// What the item mover asks of a clothing piece when it is picked up or let
// go: show it unfolded while carried, folded when released. The clothing
// pieces implement it; a thing without it is handled like any other.
namespace pb {

class GameObject;

class ClothingPickup {
public:
    virtual ~ClothingPickup() = default;
    // A piece tagged "dress" is picked up; `startDress` is its own scene object.
    virtual void resetDressSprite(GameObject& startDress) = 0;
    // A piece tagged "pant" is picked up.
    virtual void resetPantSprite() = 0;
    // A piece tagged "dress" is let go, before it lands.
    virtual void DressSprite() = 0;
};

}  // namespace pb
