#pragma once
// A building's doors, tapped open and shut. A sliding door has two wings
// whose touch areas play its opening or closing animation (the door takes no
// taps for the 2.2 seconds it moves). A hinged door is two pictures, closed
// and open, that swap; it may lock the shelves and spots behind it (closed:
// they take no drops and their things cannot be picked up; open: both work
// again half a second after it opens) and it may lead into another scene by
// its catalogue number when it opens. One DoorScript handles one sliding
// door, one hinged door, or both. Shared templates: "SlidingDoor",
// "HingedDoor".
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class DoorScript : public Component {
public:
    const char* typeName() const override { return "DoorScript"; }
    // How long a sliding door moves; taps are ignored meanwhile.
    static constexpr float kSlideSeconds = 2.2f;
    // Opening unlocks what is behind a hinged door this much later.
    static constexpr float kUnlockDelaySeconds = 0.5f;

    // The sliding door: its animator has "OpenDoorAnimation" and
    // "CloseDoorAnimation"; its two wings' touch areas (box colliders).
    Ref<GameObject> slidingDoor;
    Ref<GameObject> slidingDoorLeft, slidingDoorRight;
    // The hinged door's closed and open pictures, each with its touch area.
    Ref<GameObject> doorClose, doorOpen;
    // Placing areas and single spots behind the hinged door.
    std::vector<Ref<GameObject>> placingObject;
    std::vector<Ref<GameObject>> points;
    bool hasPlacingObject = false;  // the door locks placingObject (and points)
    bool hasPoints = false;         // ... and points
    bool gotoNextScene = false;     // opening it leads into scene SceneNumber
    int SceneNumber = 0;
    AudioClipPtr slidingDoorSound, doorSound, doorCloseSound;

    void update() override;
    // The tap test at the pointer.
    void OnTouchBegin();
    // Locks or unlocks what is behind the hinged door, as the door stands.
    void checkChild();

    bool isBusy() const { return stop; }
    bool isSlidingDoorOpen() const { return slidingDoorOpened; }
    bool isDoorOpen() const { return doorOpened; }

private:
    void tapSlidingDoor();
    void openDoor();
    void closeDoor();
    Task finishSliding(bool opening);
    Task unlockLater();
    Task GoToNextScene();

    bool stop = false;
    Vec3 location{};
    bool slidingDoorOpened = false;
    bool doorOpened = false;
    bool doorClosed = true;
};

}  // namespace pb
