/*
 * Turns presses into door movements: a sliding pair that toggles on either wing, and a hinged door
 * made of two objects, closed and open, of which one is shown at a time. The hinged door also
 * decides whether the things behind it can be dragged, and opening it may lead to another scene.
 * Every press goes through OnTouchBegin, where the shared stop flag holds back both kinds of door
 * while a slide or a departure is under way.
 */
#include "flow/door_script.h"

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "ads/game_manager.h"
#include "ads/mob_ads_network.h"
#include "flow/leaving.h"
#include "flow/loading_scene.h"
#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(DoorScript, Component) {
    f.field("slidingDoor", &DoorScript::slidingDoor);
    f.field("slidingDoorLeft", &DoorScript::slidingDoorLeft);
    f.field("slidingDoorRight", &DoorScript::slidingDoorRight);
    f.field("doorClose", &DoorScript::doorClose);
    f.field("doorOpen", &DoorScript::doorOpen);
    f.field("placingObject", &DoorScript::placingObject);
    f.field("points", &DoorScript::points);
    f.field("hasPlacingObject", &DoorScript::hasPlacingObject);
    f.field("hasPoints", &DoorScript::hasPoints);
    f.field("gotoNextScene", &DoorScript::gotoNextScene);
    f.field("SceneNumber", &DoorScript::SceneNumber);
    f.field("slidingDoorSound", &DoorScript::slidingDoorSound);
    f.field("doorSound", &DoorScript::doorSound);
    f.field("doorCloseSound", &DoorScript::doorCloseSound);
    // Can also be called by name from content; it is harmless to repeat, since it just applies the
    // current doorOpened again.
    pb::operation(f, "checkChild", &DoorScript::checkChild);
}

namespace {
void playEffect(const AudioClipPtr& clip) {
    if (SoundManager* sounds = SoundManager::instance.get()) sounds->PlayEffect(clip);
}

// The point lies in the bounds of the object's box collider (an inactive
// object or a disabled collider has none).
bool touches(const Ref<GameObject>& area, Vec3 point) {
    if (!area) return false;
    auto* box = area->getComponent<BoxCollider2D>();
    if (!box) return false;
    Bounds2 b = box->bounds();
    return !b.isEmpty() && b.contains(point);
}

// Every interactable below `root` (inactive ones too) may be picked up, or not.
void allowDragBelow(GameObject& root, bool allow) {
    for (Interactable* thing : root.getComponentsInChildren<Interactable>(true)) {
        // Both switches are set together, so locking stops the component itself as well as the
        // dragging.
        thing->setEnabled(allow);
        thing->isAllowToDrag = allow;
    }
}
}  // namespace

void DoorScript::update() {
    if (Input::getMouseButtonDown(0)) OnTouchBegin();
}

void DoorScript::OnTouchBegin() {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec3 p = cam->screenToWorldPoint(Input::mousePosition());
    location = Vec3(p.x, p.y, 0);
    if (stop) return;
    tapSlidingDoor();
    // The else keeps one press from opening the door and closing it again at once. While the door
    // counts as not opened, a press that misses doorClose does not try doorOpen.
    if (doorClose && !doorOpened) {
        if (touches(doorClose, location)) openDoor();
    } else if (doorOpen && !doorClosed) {
        if (touches(doorOpen, location)) closeDoor();
    }
}

void DoorScript::tapSlidingDoor() {
    for (const Ref<GameObject>* wing : {&slidingDoorLeft, &slidingDoorRight}) {
        if (!touches(*wing, location)) continue;
        bool opening = !slidingDoorOpened;
        if (slidingDoor)
            if (auto* animator = slidingDoor->getComponent<Animator>()) {
                animator->play(opening ? "OpenDoorAnimation" : "CloseDoorAnimation");
                // The animator is enabled just for the slide; finishSliding switches it off again.
                animator->setEnabled(true);
            }
        playEffect(slidingDoorSound);
        slidingDoorOpened = opening;
        stop = true;
        startCoroutine(finishSliding(opening));
    }
}

Task DoorScript::finishSliding(bool opening) {
    co_await wait(kSlideSeconds);
    // If the state has turned since this slide began, the later slide's own wait does the
    // finishing.
    if (slidingDoorOpened != opening) co_return;
    if (slidingDoor)
        if (auto* animator = slidingDoor->getComponent<Animator>()) animator->setEnabled(false);
    stop = false;
}

// OnTouchBegin has already checked that doorClose is set, while doorOpen may be missing. Hiding
// the closed picture also takes its collider out of reach of touches().
void DoorScript::openDoor() {
    doorClose->setActive(false);
    if (doorOpen) doorOpen->setActive(true);
    playEffect(doorSound);
    doorOpened = true;
    doorClosed = false;
    if (gotoNextScene) startCoroutine(GoToNextScene());
    if (hasPlacingObject) startCoroutine(unlockLater());
}

void DoorScript::closeDoor() {
    doorOpen->setActive(false);
    if (doorClose) doorClose->setActive(true);
    doorOpened = false;
    doorClosed = true;
    playEffect(doorCloseSound);
    // Locks at once, whereas opening unlocks after a delay.
    if (hasPlacingObject) checkChild();
}

Task DoorScript::unlockLater() {
    co_await wait(kUnlockDelaySeconds);
    // The state is read after the wait, not when the door opened, so a door closed again in the
    // meantime leaves its things locked.
    checkChild();
}

void DoorScript::checkChild() {
    bool open = doorOpened;
    for (const Ref<GameObject>& area : placingObject) {
        if (!area) continue;
        // The area itself follows the door even when it is empty; the things below it are handled
        // separately.
        if (auto* placing = area->getComponent<PlacingObjectData>()) placing->setEnabled(open);
        if (area->transform().childCount() > 0) allowDragBelow(*area, open);
    }
    if (!hasPoints) return;
    for (const Ref<GameObject>& point : points)
        if (point && point->transform().childCount() > 0) allowDragBelow(*point, open);
}

Task DoorScript::GoToNextScene() {
    if (SceneNumber == 6 || SceneNumber == 7) GameManager::showAds = true;
    // Set before the first wait and not cleared here, so that further presses are ignored while
    // the scene is being left.
    stop = true;
    co_await wait(0.8f);
    Leaving::closeCover();
    Leaving::saveTheScene();
    // The load comes last, after the cover has been told to close, the scene has been saved and
    // the cover's time has passed.
    co_await waitRealtime(Leaving::coverWait());
    LoadingScene::LoadScene(SceneNumber);
}

}  // namespace pb
