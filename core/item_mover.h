#pragma once
// The scene's single drag controller. On a touch begin it picks the draggable
// thing drawn on top under the finger, lifts it out of its place, draws it on
// the drag layer and makes it follow the finger, scaled by its height. When
// the touch ends it waits a moment and lets the thing decide where it lands.
#include "platform/core/math.h"
#include "platform/core/task.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace pb {

class Interactable;

class ItemMover : public Component {
public:
    // Radius around the finger within which a thing is found.
    static constexpr float kPickRadius = 0.1f;
    // Time between the lift of the finger and the drop decision.
    static constexpr float kSettleSeconds = 0.05f;
    // A thing whose highest sorting order is at or below this is never picked.
    static constexpr int kNoPick = -100;

    static inline Ref<ItemMover> instance;
    // The thing being dragged; none while nothing is.
    static inline Ref<GameObject> selectedItem;
    // Where the dragged thing was in the world when it was picked up.
    static inline Vec3 previousPosition{0, 0, 0};

    LayerMask interactableLayer{0};
    float TopYLimit = 0;
    float BottomYLimit = -2;
    float minScaling = 0.4f;
    float maxScaling = 1;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    // The lift on touch-down, and the room's scroll while a thing is held at its edge.
    void update() override;

    void OnTouchBegin(Vec3 mosPos);
    void OnTouchMoved();
    void OnTouchEnded();
    // Ends a drag: waits, then lets the thing land.
    Task x();
    // Sets the uniform scale of a thing by its height in the world.
    void ChangeMyScaleAccordingToWorld(Transform& objectToScale) const;

    // A drag is under way or settling (for tests and other drag owners).
    bool isBusy() const { return stop; }
    // The uniform size of a thing at world height `y` (the depth rule's size).
    float scaleForHeight(float y) const;

private:
    Camera* camera() const;
    Interactable* pickAt(Vec3 worldPoint) const;
    // Puts the held thing under the finger, sized by its height.
    void followFinger();
    // Back to the resting pose the lift began from.
    void endLift();
    // A drop below the reach of a finger, or outside the view, is a drop at
    // the nearest point inside it.
    void bringIntoReach(Transform& item) const;
    void liftOntoDragLayer(GameObject& item) const;
    void setOwnAreasEnabled(GameObject& item, bool on) const;

    Ref<Camera> myCamera;
    Vec3 location{0, 0, 0};
    bool stop = false;
    Vec3 offset{0, 0, 0};
    Vec3 curScreenPoint{};
    Vec3 curPosition{};
    float screenMaxHeight = 0;
    // The finger that picked the held thing is still down. After it lifts,
    // the thing waits for its landing and no other finger may move it.
    bool held = false;
    // Counts pick-ups, so the end of an earlier touch cannot end a newer drag.
    unsigned dragSerial = 0;

    // The lift under way on the thing just pressed, until the finger moves or lifts.
    struct Lift {
        Ref<Transform> thing;
        Vec3 restPosition{};
        Vec3 restScale{};
        uint64_t pressFrame = 0;
        float elapsed = 0;
    };
    Lift lift;
};

}  // namespace pb
