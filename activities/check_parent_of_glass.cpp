/*
 * Each frame matches the inner collider to the glasses' parent, off on the shelf and on elsewhere.
 */
#include "activities/check_parent_of_glass.h"

#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(checkParentOfGlass, Component) {}

void checkParentOfGlass::update() {
    const Transform* parent = transform().parent();
    if (!parent) return;  // carried: nothing changes
    const Transform* inner = transform().child(0);
    BoxCollider2D* box = inner ? inner->gameObject().getComponent<BoxCollider2D>() : nullptr;
    if (!box) return;
    const bool onShelf = parent->gameObject().name == kShelfName;
    // Equality means the collider is in the wrong state, so setEnabled runs only on a change.
    if (box->enabled() == onShelf) box->setEnabled(!onShelf);
}

}  // namespace pb
