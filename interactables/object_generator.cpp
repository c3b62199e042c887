/*
 * Turns a press into one handed-out thing. start takes away the dragging of everything in the
 * list, and handOut gives it back to one entry at a time, ending either in the item mover's grip
 * or at the put-down point. GenerateObject picks the source: the list while currentIndexToActive
 * is inside it or the spawner repeats, otherwise the spawner's own children. The list's objects
 * themselves are moved, not copied, so a repeating spawner brings the same ones back.
 */
#include "interactables/object_generator.h"

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(ObjectGenerator, Component) {
    f.field("arrayOfObjectsHolding", &ObjectGenerator::arrayOfObjectsHolding);
    f.field("isObjectToHideAutoAtStart", &ObjectGenerator::isObjectToHideAutoAtStart);
    f.field("currentIndexToActive", &ObjectGenerator::currentIndexToActive);
    f.field("instantiationPoint", &ObjectGenerator::instantiationPoint);
    f.field("isGenerateInfinite", &ObjectGenerator::isGenerateInfinite);
    f.field("isObjectPickWhenClick", &ObjectGenerator::isObjectPickWhenClick);
    f.field("tappingSound", &ObjectGenerator::tappingSound);
}

void ObjectGenerator::start() {
    for (const Ref<GameObject>& item : arrayOfObjectsHolding) {
        if (!item) continue;
        if (auto* thing = item->getComponent<Interactable>()) thing->isAllowToDrag = false;
        if (isObjectToHideAutoAtStart) item->setActive(false);
    }
}

void ObjectGenerator::onPointerDown() { GenerateObject(); }

void ObjectGenerator::onPointerUp() {
    // A thing that went straight into the finger keeps the view still until
    // the item mover has let it land.
    if (!ItemMover::instance || !ItemMover::instance->isBusy()) CameraController::stop = false;
}

void ObjectGenerator::GenerateObject() {
    CameraController::stop = true;
    // Leaves before the sound and the count, so a tap made while carrying uses up no entry.
    if (ItemMover::selectedItem) return;
    if (tappingSound && SoundManager::instance) SoundManager::instance->PlayEffect(tappingSound);

    const int count = static_cast<int>(arrayOfObjectsHolding.size());
    if (currentIndexToActive < count || isGenerateInfinite) {
        if (count == 0) return;  // infinite with nothing to hand out
        // With three things and an index of 3, a repeating spawner goes back to 0, hands out entry
        // 0 and ends at 1; one that does not repeat never gets here and turns to its leftovers. A
        // negative index passes the test above, so it is caught here before it can index the list.
        if (currentIndexToActive >= count || currentIndexToActive < 0) currentIndexToActive = 0;
        if (GameObject* item = arrayOfObjectsHolding[currentIndexToActive].get()) handOut(*item);
        // Counts on even when the entry was null or had no Interactable; that tap hands out
        // nothing, but the next one moves past the gap.
        ++currentIndexToActive;
    } else {
        handOutLeftover();
    }
}

void ObjectGenerator::handOut(GameObject& item) {
    auto* thing = item.getComponent<Interactable>();
    if (!thing) {
        Log::warning("ObjectGenerator \"" + name() + "\": \"" + item.name + "\" has no Interactable");
        return;
    }
    item.transform().detachFromParent();
    // Draggable before it wakes, so a hidden thing remembers itself as one
    // and stays one after a refused drop puts it back.
    thing->isAllowToDrag = true;
    item.setActive(true);

    Camera* cam = Camera::main();
    if (isObjectPickWhenClick && cam && ItemMover::instance) {
        // The thing must be under the finger before the mover gets the touch at that same screen
        // point. Its depth is set to 0 because the converted point carries the camera's depth.
        Vec3 under = cam->screenToWorldPoint(Input::mousePosition());
        under.z = 0;
        item.transform().setPosition(under);
        ItemMover::instance->OnTouchBegin(Input::mousePosition());
        return;
    }
    if (instantiationPoint) item.transform().setPosition(instantiationPoint->position());
    thing->InteractedWith();
}

void ObjectGenerator::handOutLeftover() {
    Transform& box = transform();
    // The child at index 0 is never taken. With three children, two taps each take the one at
    // index 1, and the third tap finds a single child and does nothing.
    if (box.childCount() < 2) return;
    Transform* leftover = box.child(1);
    GameObject& item = leftover->gameObject();
    item.setActive(true);
    if (instantiationPoint) leftover->setPosition(instantiationPoint->position());
    // Out of the box before it lands, so the landing keeps the place it finds.
    leftover->detachFromParent();
    if (auto* thing = item.getComponent<Interactable>()) {
        thing->isAllowToDrag = true;
        thing->InteractedWith();
    }
}

}  // namespace pb
