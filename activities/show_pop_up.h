#pragma once
// Close-up pop-ups of the examination rooms. A press on one of the scene's
// openers shows its pop-up with an instruction that stays 5 seconds, and
// keeps the rest of the scene still while the pop-up is open: the listed
// tap-driven things lose their colliders, the listed things to carry and
// people may not be dragged, the listed buttons go away, and the view stops
// scrolling.
//
// In the eye specialist's room two pop-ups are small games:
// - "EyeTestPopUp1": eight arrow buttons steer two plus signs, at `speed`
//   units a second and never past minX/maxX/minY/maxY, until both are inside
//   the centre mark;
// - "EyeTestPopUp2": picture tiles are dragged onto the chart picture that
//   shows the same picture; a magnifying glass can be dragged around.
// A finished game cheers, closes its pop-up and takes it (with its opener)
// out of the lists, so that it cannot be opened again in this visit.
//
// The component reads the pointer itself every frame; the touch dispatcher
// and the item mover go on beside it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class ShowPopUp : public Component {
public:
    static constexpr const char* kEyeScene = "7. EyeSpecialist Scene";
    static constexpr const char* kSteeringPopUp = "EyeTestPopUp1";
    static constexpr const char* kMatchingPopUp = "EyeTestPopUp2";
    // The instruction is read (or heard) before the pop-up takes presses.
    static constexpr float kDialogueSeconds = 5.f;
    // A finished game: the cheer a second later, the pop-up shut a second after that.
    static constexpr float kEndStepSeconds = 1.f;
    static constexpr const char* kHeldLayer = "PopUpDrag_Layer";
    static constexpr const char* kPopUpLayer = "PopUp_Layer";

    // Openers and their pop-ups and instructions, parallel lists.
    std::vector<Ref<GameObject>> popupObject;
    std::vector<Ref<GameObject>> popup;
    std::vector<Ref<GameObject>> dialogueBox;
    // What is kept still while a pop-up is open.
    std::vector<Ref<GameObject>> tapObject;
    std::vector<Ref<GameObject>> dragObject;
    std::vector<Ref<GameObject>> characterObject;
    std::vector<Ref<GameObject>> buttons;

    // "EyeTestPopUp1": the plus signs, the arrows that steer each (…1 steer
    // the left sign), the mark, the pace and the limits.
    Ref<GameObject> leftPlusSign, rightPlusSign;
    Ref<GameObject> left1, right1, up1, down1;
    Ref<GameObject> left, right, up, down;
    Ref<GameObject> centrePoint;
    float speed = 1;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    // "EyeTestPopUp2": the glass, the tiles, the pictures dealt to them, the
    // chart (working lists and the full chart in order).
    Ref<GameObject> magnifyingGlass;
    std::vector<Ref<GameObject>> elements;
    std::vector<SpritePtr> elementSprite;
    std::vector<Ref<GameObject>> images, imagesBig;
    std::vector<Ref<GameObject>> imagesR, imagesBigR;

    AudioClipPtr correctSound, completeSound, endSound;
    Ref<ParticleSystem> completePS, endPS;

    void start() override;
    void update() override;

    // The pointer's steps, called by update().
    void OnTouchBegin();
    void OnTouchMoved();
    void OnTouchEnded();
    // Shuts the open pop-up for good: the scene moves again (the view stays
    // still), and the pop-up and its opener leave the lists.
    void closePopUp();
    // The close button's press: shuts the open pop-up once it takes presses
    // (not while its instruction shows, nor while a finished game ends).
    void closeByButton();
    // The end of a game: its sound and effect, then a cheer.
    void TaskComplete();
    // The working chart again in full, in order.
    void resetValues();

    // What is open now (for the scene's tests and its close button).
    bool isPopUpOn() const { return popupOn; }
    GameObject* openPopUp() const { return activePopUp.get(); }
    bool takesPresses() const { return popupOn && !stop; }
    GameObject* heldThing() const { return selectedItem.get(); }

private:
    std::string sceneName;
    bool popupOn = false;
    Ref<GameObject> activePopUp, popUpObj, activeDialogueBox;
    bool stop = false;
    bool pressed = false;
    bool useCondition = false;
    bool doOnce = false;
    // A finished game is ending: a release does not let presses in again.
    bool ending = false;
    Ref<GameObject> selectedItem;
    Vec3 location{};
    Vec3 previousPosition{}, lastPosition{};
    Vec3 leftPlusSignPosition{}, rightPlusSignPosition{};
    // Counts openings, so that a late instruction timer of a pop-up closed
    // early does nothing to the next one.
    uint64_t opening = 0;

    // What the scene was before the lock, restored as it was.
    struct Locked {
        std::vector<std::pair<Ref<Component>, bool>> colliders;
        std::vector<std::pair<Ref<Component>, bool>> drags;
        std::vector<std::pair<Ref<GameObject>, bool>> shown;
    } locked;

    void dealTheChart();
    bool isEyeRoom() const { return sceneName == kEyeScene; }
    bool isOpen(const char* name) const;
    void pointerToWorld();
    void tryOpen();
    void open(size_t i);
    void lockScene();
    void unlockScene();
    void steer(float dt);
    void meetingTest();
    void takeUp();
    void followPointer();
    void putBack();
    void placeTile(size_t tile, size_t picture);
    Task removeDialogue(Ref<GameObject> box, uint64_t which);
    Task halt();
};

// A round button on a pop-up that shuts it (ShowPopUp::closeByButton) when pressed.
class PopUpCloseButton : public Component {
public:
    Ref<ShowPopUp> showPopUp;
    void onPointerDown() override;
};

// Shows, at the centre of the magnifying glass, the big twin of the chart
// picture under it (the twins are drawn by their renderers only while under
// the glass; a twin whose picture was matched has gone with it).
class MagnifierLens : public Component {
public:
    std::vector<Ref<GameObject>> pictures, twins;
    // How near the glass's centre a picture must be to show through it.
    float radius = 0.6f;
    // Where the twin is drawn, from the glass's own position.
    Vec3 lensOffset{};
    void lateUpdate() override;
};

}  // namespace pb
