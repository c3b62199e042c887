#pragma once
// Slides the view of a wide scene sideways under the finger and keeps it
// inside the background picture. It reads the pointer itself and yields to
// every other drag: while `stop` is set, no scroll starts and a scroll under
// way does not follow the finger.
#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace pb {

class CameraController : public Component {
public:
    // The camera's z after every scroll.
    static constexpr float kCameraZ = -10.f;
    // A carried thing held this near the view's left or right edge (world
    // units, about a child's fingertip) takes the room along that way.
    static constexpr float kCarryEdgeWidth = 1.2f;
    // That scroll starts gently and speeds up the longer the thing is held
    // there, up to a pace the eye can still follow (world units per second).
    static constexpr float kCarryScrollStartSpeed = 1.5f;
    static constexpr float kCarryScrollGrowth = 3.f;  // per second held
    static constexpr float kCarryScrollMaxSpeed = 7.f;

    static inline Ref<CameraController> instance;
    // Holds the scroll still while a thing, a door or a panel is being dragged.
    static inline bool stop = false;

    bool isTouchEnabled = false;
    Ref<Transform> bgTransform;

    void awake() override;
    void start() override;
    void update() override;

    // The x limits from the background and the screen.
    void SetCameraRelatedSettings();
    void OnTouchBegin(Vec3 mousePosition);
    void OnTouchMoved();
    void OnTouchEnded();
    // A thing is carried with the pointer at this screen point: near an edge
    // the view moves that way by this frame's share, within its limits.
    // True when the view moved.
    bool ScrollForCarry(Vec3 pointerScreen, float dt);
    // The carried thing left the edge or was let go: the next scroll starts gently.
    void EndCarryScroll() { carryEdgeHeldFor = 0; }

    float minimumX() const { return minimum_CameraX; }
    float maximumX() const { return maximum_CameraX; }
    bool isScrolling() const { return onTouchMove; }

private:
    Ref<Camera> myCamera;
    float minimum_CameraX = 0;
    float maximum_CameraX = 0;
    Vec3 TouchStartingPosition{0, 0, 0};
    Vec3 currentTouchPosition{0, 0, 0};
    Vec3 CameraStartingPostion{0, 0, 0};
    bool onTouchMove = false;
    int currentFingerID = 0;
    // Seconds the carried thing has been held at an edge.
    float carryEdgeHeldFor = 0;

    float clampX(float x) const;
};

}  // namespace pb
