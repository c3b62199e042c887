/*
 * Supplies what a thing needs to settle on a drop area: the points it may take, the sorting order
 * and layer it is drawn at, and a looping source kept by the area itself. Order and layer are
 * copied from a reference renderer whenever they are asked for, so they follow it as it changes.
 * The second component listens to the Interactable on its own object: touch-down starts a tilt,
 * particles and a shared loop, and release undoes them.
 */
#include "core/placing_object_data.h"

#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(PlacingObjectData, Component) {
    f.field("isTouchedObjectReset", &PlacingObjectData::isTouchedObjectReset);
    f.field("isToUseWorldSpace", &PlacingObjectData::isToUseWorldSpace);
    f.field("isManualMode", &PlacingObjectData::isManualMode);
    f.field("objectForReference_SP", &PlacingObjectData::objectForReference_SP);
    f.field("objectForReference_SMI", &PlacingObjectData::objectForReference_SMI);
    f.field("sortingOrderOfPlacingObject", &PlacingObjectData::sortingOrderOfPlacingObject);
    f.field("sortingLayerNameOfPlacingObject", &PlacingObjectData::sortingLayerNameOfPlacingObject);
    f.field("isAutoGet", &PlacingObjectData::isAutoGet);
    f.field("arrayOfPoints", &PlacingObjectData::arrayOfPoints);
    f.field("clipToPlay", &PlacingObjectData::clipToPlay);
    f.field("arrayOfObjectPlacedSounds", &PlacingObjectData::arrayOfObjectPlacedSounds);
    f.field("isLoopType", &PlacingObjectData::isLoopType);
    f.field("ClipVolume", &PlacingObjectData::ClipVolume);
    f.field("myAudioSource", &PlacingObjectData::myAudioSource);
    f.field("myCollider2D", &PlacingObjectData::myCollider2D);
}

PB_COMPONENT(InteractableEventHandler, Component) {
    f.field("rotationAngle", &InteractableEventHandler::rotationAngle);
    f.field("grainPS", &InteractableEventHandler::grainPS);
    f.field("soundToPlay", &InteractableEventHandler::soundToPlay);
}

PB_COMPONENT(PlacingObjectDataEventHandler, Component) {}

// ---- PlacingObjectData ---------------------------------------------------------

void PlacingObjectData::onEnable() {
    if (isAutoGet) {
        // Re-read each time, so points added or removed since are picked up; a
        // thing on a point is a grandchild and never becomes a point.
        arrayOfPoints.clear();
        // The points keep the order of the children, and a list bound from the scene is replaced.
        for (Transform* child : transform().children()) arrayOfPoints.emplace_back(child);
    }
    if (!isManualMode) refreshOrderFromReference();
}

void PlacingObjectData::start() {
    // Overwrites a collider bound from the scene: the one on this object counts, and without one
    // the field ends up empty.
    myCollider2D = getComponent<Collider2D>();
    // The area detects drops but pushes nothing.
    if (myCollider2D) myCollider2D->isTrigger = true;
    if (isLoopType) myAudioSource = addPlacedLoopSource(gameObject(), ClipVolume);
}

// One above the reference, so that the thing is drawn just in front of it. The mesh is read last
// and wins when both are set: a sprite at 4 and a mesh at 9 give 10. With neither, the stored
// order stays.
void PlacingObjectData::refreshOrderFromReference() {
    if (objectForReference_SP) sortingOrderOfPlacingObject = objectForReference_SP->sortingOrder + 1;
    if (objectForReference_SMI) sortingOrderOfPlacingObject = objectForReference_SMI->sortingOrder + 1;
}

int PlacingObjectData::getSortingOrderToPlace() {
    if (!isManualMode) refreshOrderFromReference();
    return sortingOrderOfPlacingObject;
}

// The layer is taken over unchanged, with the mesh again winning over the sprite. The field itself
// is overwritten, so the scene's own value is gone once a reference has been read.
std::string PlacingObjectData::getSortingLayerNameToPlace() {
    // Without a reference the scene's value stands, as the order does.
    if (!isManualMode) {
        if (objectForReference_SP) sortingLayerNameOfPlacingObject = objectForReference_SP->sortingLayerName;
        if (objectForReference_SMI)
            sortingLayerNameOfPlacingObject = objectForReference_SMI->sortingLayerName;
    }
    return sortingLayerNameOfPlacingObject;
}

void PlacingObjectData::PlayObjectPlacedEvent(Transform* pointObject) { OnObjectPlaced.invoke(pointObject); }

// An area that is not of the loop type may have no source; the helper accepts null.
void PlacingObjectData::StopLoopSound() { stopPlacedLoopSource(myAudioSource.get()); }

// ---- InteractableEventHandler ----------------------------------------------------

void InteractableEventHandler::start() { initialAngle = transform().eulerAngles().z; }

void InteractableEventHandler::onEnable() {
    Interactable* thing = getComponent<Interactable>();
    if (!thing) return;
    // Remembered so that onDisable takes the handlers off the same thing they were added to,
    // without looking it up again.
    subscribedTo = thing;
    thing->OnTouchDown.add(this, handlerId<&InteractableEventHandler::StartEffect>(),
                           [this] { StartEffect(); });
    thing->OnTouchEnded.add(this, handlerId<&InteractableEventHandler::EndEffect>(), [this] { EndEffect(); });
}

void InteractableEventHandler::onDisable() {
    if (Interactable* thing = subscribedTo.get()) {
        thing->OnTouchDown.remove(this, handlerId<&InteractableEventHandler::StartEffect>());
        thing->OnTouchEnded.remove(this, handlerId<&InteractableEventHandler::EndEffect>());
    }
    subscribedTo = nullptr;
}

// The angle is a target, not an addition: a thing resting at 10 with rotationAngle 30 turns to 30,
// and EndEffect brings it back to 10.
void InteractableEventHandler::StartEffect() {
    Tween::rotate(transform(), Vec3(0, 0, rotationAngle), kTiltSeconds);
    if (grainPS) grainPS->play();
    if (soundToPlay && SoundManager::instance) SoundManager::instance->PlayLoop(soundToPlay);
}

void InteractableEventHandler::EndEffect() {
    Tween::rotate(transform(), Vec3(0, 0, initialAngle), kTiltBackSeconds);
    if (grainPS) grainPS->stop();
    if (soundToPlay && SoundManager::instance) SoundManager::instance->StopLoop();
}

}  // namespace pb
