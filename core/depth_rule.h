#pragma once
// The depth rule: a thing standing lower on the floor is nearer the child, so
// it draws over what stands behind it and is drawn bigger. Dragging, dropping
// and scene files ("sortingOrder": "depth", "scale": "depth") all use these
// two functions, so a thing set up in a file matches one dropped there.
#include "platform/scene/game_object.h"

namespace pb {

class ItemMover;

namespace DepthRule {
// The draw order of a thing whose feet are at world height `y`, under a
// background `maxHeightFromCenter` high above its centre.
int sortingOrderAt(float y, float maxHeightFromCenter);
// The uniform size the scene's item mover gives a thing at world height `y`.
float scaleAt(const ItemMover& mover, float y);
}  // namespace DepthRule

}  // namespace pb
