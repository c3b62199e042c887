#pragma once
// Drop areas: a collider where things may be let go, usually with a row of
// placing points on which they settle. A point is free while it has no child.
// Also the small companion that tilts, sprinkles and hums a thing while held.
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/scene/game_object.h"

namespace pb {

class Interactable;

// Raised with the point a thing has arrived on.
using ObjectPlacedTo = Event<Transform*>;

class PlacingObjectData : public Component {
public:
    bool isTouchedObjectReset = false;
    bool isToUseWorldSpace = false;
    bool isManualMode = false;
    Ref<SpriteRenderer> objectForReference_SP;
    Ref<SkinnedSpriteMesh> objectForReference_SMI;
    int sortingOrderOfPlacingObject = 0;
    std::string sortingLayerNameOfPlacingObject;
    bool isAutoGet = false;
    std::vector<Ref<Transform>> arrayOfPoints;
    AnimationClipPtr clipToPlay;
    std::vector<AudioClipPtr> arrayOfObjectPlacedSounds;
    bool isLoopType = false;
    float ClipVolume = 0.5f;
    ObjectPlacedTo OnObjectPlaced;
    Ref<AudioSource> myAudioSource;
    Ref<Collider2D> myCollider2D;

    void onEnable() override;
    void start() override;

    // The sorting order for the lowest sprite of a thing placed here; follows
    // the reference renderer's current order unless in manual mode.
    int getSortingOrderToPlace();
    std::string getSortingLayerNameToPlace();
    // Tells the listeners that a thing has arrived on this point.
    void PlayObjectPlacedEvent(Transform* pointObject);
    void StopLoopSound();

private:
    void refreshOrderFromReference();
};

// Gives a thing a tilt, a particle effect and a looping sound while it is held.
class InteractableEventHandler : public Component {
public:
    static constexpr float kTiltSeconds = 0.5f;
    static constexpr float kTiltBackSeconds = 0.2f;

    float rotationAngle = 0;
    Ref<ParticleSystem> grainPS;
    AudioClipPtr soundToPlay;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void StartEffect();
    void EndEffect();

private:
    float initialAngle = 0;
    Ref<Interactable> subscribedTo;
};

// A marker on drop areas; it has no behaviour.
class PlacingObjectDataEventHandler : public Component {};

}  // namespace pb
