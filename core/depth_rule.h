#pragma once
// The depth rule: a thing standing lower on the floor is nearer the child, so
// it draws over what stands behind it and is drawn bigger. Dragging, dropping
// and scene files ("sortingOrder": "depth", "scale": "depth") all use these
// two functions, so a thing set up in a file matches one dropped there.
#include "platform/scene/game_object.h"

namespace pb {

class ItemMover;

namespace DepthRule {
// The highest draw order the rule gives: things farther below the top than
// that (only in broken content, a background of 1e30 units) all get it. It
// leaves room below int's end for the small offsets that stack pictures on
// one thing ("depth+1") and the shifts of a lifted thing.
inline constexpr int kMaxSortingOrder = 1'000'000'000;
// The draw order of a thing whose feet are at world height `y`, under a
// background `maxHeightFromCenter` high above its centre: 0 to
// kMaxSortingOrder.
int sortingOrderAt(float y, float maxHeightFromCenter);
// The uniform size the scene's item mover gives a thing at world height `y`.
float scaleAt(const ItemMover& mover, float y);
}  // namespace DepthRule

}  // namespace pb
