#pragma once
// A cupboard, fridge, drawer or box that a touch opens and closes. What is
// inside it are the things in its drop areas (by their place in the scene
// tree, not by where they stand). While it is closed they cannot be picked
// up, its areas take no drops and, if asked, the areas and their things are
// hidden. A picture locker swaps an open and a closed picture; a turning
// locker turns its own object about the vertical axis like a door, and frees
// its things only once the door stands open. Every locker starts closed.
#include <functional>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace pb {

class Interactable;
class PlacingObjectData;

enum class lockerState { open = 0, close = 1 };

class LockerObject : public Component {
public:
    // A turn of the door, open or shut, in seconds.
    static constexpr float kTurnSeconds = 1.f;

    // The colliders of the drop areas inside; each carries a PlacingObjectData.
    std::vector<Ref<Collider2D>> arrayOfAreaUnderConsidration;
    // Closing also deactivates the areas, so their things are not seen.
    bool isToHideAlsoWhenClosed = false;
    // Listens to touches itself; false: only calls from elsewhere (a button) switch it.
    bool isWorkingIndependently = true;
    // Turns like a door instead of swapping pictures.
    bool isAngleBased = true;
    // The open door's angle about the vertical axis (degrees).
    float rotationAngleY = 0;
    Ref<GameObject> OpenStateImage;
    Ref<GameObject> CloseStateImage;
    // The pictures' boxes come from their colliders instead of their sprites.
    bool isColliderBased = false;
    AudioClipPtr openingSound;
    AudioClipPtr closingSound;

    void onEnable() override;
    void onDisable() override;
    // Locks what is inside and closes, so the scene starts with every locker shut.
    void start() override;

    lockerState CurrentState() const { return currentState; }
    // Stores the state and opens or closes to match.
    void setCurrentState(lockerState state);

    // The opening and the closing; they leave the state to the caller.
    void OpenTheLocker();
    void CloseTheLocker();
    // The things inside can no longer be picked up, the areas take nothing
    // (and hide when so set). The state saver also calls it before a save.
    void LockObjects();
    // Frees the things inside and shows and opens the areas again.
    void UnlockObjects();
    // The things inside (what LockObjects locks).
    std::vector<Interactable*> contents() const;

    // The dispatcher's touch begin (a screen point) and touch end.
    void OnTouchBegin(Vec3 position);
    void OnTouchEnded();

    // For tests: a turn is under way, and the pictures' boxes taken at start.
    bool isTurning() const { return stop; }
    Bounds2 openBounds() const { return openStateBound; }
    Bounds2 closeBounds() const { return closeStateBound; }

private:
    void setContentsDraggable(bool on);
    void setAreasOpen(bool on);
    void showPicture(bool open);
    // Turns the door to `angleY` about the vertical axis; `done` runs when it stands there.
    void turnTo(float angleY, std::function<void()> done);
    Bounds2 pictureBounds(const Ref<GameObject>& picture) const;
    void touchPicture(Vec3 position);
    void touchDoor(Vec3 position);
    // The touch at this screen point lands on the door.
    bool touchesDoor(Vec3 position) const;

    lockerState currentState = lockerState::open;
    float defaultRotationY = 0;
    bool stop = false;
    Bounds2 openStateBound;
    Bounds2 closeStateBound;
    TweenHandle turn;
};

}  // namespace pb
