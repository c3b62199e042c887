/*
 * Slides a bar of waiting characters in and out together with the camera, scrolls it under the
 * finger and takes in characters dropped on it. start lays the bar out, notes its closed height
 * and closes it; from then on OpenPanel and ClosePanel share slide, which moves button, bar and
 * view at once and finishes the change of state in a callback. Touches arrive through MainScript's
 * events while the component is enabled, and are ignored while stop is set. Each standing point
 * holds its character as first child, and that parent link is the record of who stands where.
 * CameraController::stop is borrowed during slides and bar touches, so each path that sets it
 * needs one that clears it.
 */
#include "camera/character_bar_controller.h"

#include <algorithm>

#include <limits>

#include "camera/camera_controller.h"
#include "core/attacher_objects.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "interactables/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(CharacterBarController, Component) {
    f.field("isScrollingOff", &CharacterBarController::isScrollingOff);
    f.field("isCharacterPanelOpen", &CharacterBarController::isCharacterPanelOpen);
    f.field("isAutoGetStandingPoints", &CharacterBarController::isAutoGetStandingPoints);
    f.field("arrayOfStandingPoints", &CharacterBarController::arrayOfStandingPoints);
    f.field("CharacterScalingUpFactor", &CharacterBarController::CharacterScalingUpFactor);
    f.field("CharacterScalingDownFactor", &CharacterBarController::CharacterScalingDownFactor);
    f.field("MakeScalingUpFactor_CharacterScale",
            &CharacterBarController::MakeScalingUpFactor_CharacterScale);
    f.field("characterPanelTransform", &CharacterBarController::characterPanelTransform);
    f.field("ButtonYPositionWithHiddenPanel", &CharacterBarController::ButtonYPositionWithHiddenPanel);
    f.field("ButtonYPositionWithShowingPanel", &CharacterBarController::ButtonYPositionWithShowingPanel);
    f.field("myBarRenderer", &CharacterBarController::myBarRenderer);
    pb::operation(f, "PanelButtonFunction", &CharacterBarController::PanelButtonFunction);
    pb::operation(f, "OpenPanel", &CharacterBarController::OpenPanel);
    pb::operation(f, "ClosePanel", &CharacterBarController::ClosePanel);
}

PB_CLASS_STATE_RESET(CharacterBarController, { CharacterBarController::instance = nullptr; });

namespace {

const char* const kCharacterTag = "Character";
const char* const kBarLayer = "Character_Layer";

// Ends the running scale tweens of a thing, so a new one starts from where it is.
void killScaleTweens(Transform& t) {
    // Without a current world or a tween system there is nothing to end, and the call does
    // nothing.
    if (World* world = World::current())
        if (TweenSystem* tweens = world->system<TweenSystem>()) tweens->kill(t, TweenKind::Scale);
}

// Every renderer of the person, shown or not: a dress or a pair of
// trousers put on in the bar is shown then, and draws with the rest of her.
void drawOnBarLayer(GameObject& character) {
    for (auto* r : character.getComponentsInChildren<SpriteRenderer>(true)) r->sortingLayerName = kBarLayer;
    for (auto* r : character.getComponentsInChildren<SkinnedSpriteMesh>(true)) r->sortingLayerName = kBarLayer;
}

// A character without a CharacterManager has no list of hands and is left as it is.
void hideHands(GameObject& character) {
    auto* person = character.getComponent<CharacterManager>();
    if (!person) return;
    for (const Ref<Transform>& hand : person->arrayOfHands)
        if (hand) hand->gameObject().setActive(false);
}

void disableOwnArea(GameObject& character) {
    if (auto* area = character.getComponent<PlacingObjectData>()) area->setEnabled(false);
}

float clampBetween(float x, float lo, float hi) {
    // Limits the wrong way round (a bar narrower than the view) pin it to one of them.
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

}  // namespace

void CharacterBarController::awake() { instance = this; }

// Subscribing here and unsubscribing in onDisable ties the touches to the bar being active. The
// ids must be the same in both places, since removal finds a handler by owner and id.
void CharacterBarController::onEnable() {
    MainScript::OnMouseDown.add(this, handlerId<&CharacterBarController::OnTouchBegin>(),
                                [this](Vec3 p) { OnTouchBegin(p); });
    MainScript::OnMouseMoved.add(this, handlerId<&CharacterBarController::OnTouchMoved>(),
                                 [this] { OnTouchMoved(); });
    MainScript::OnMouseEnded.add(this, handlerId<&CharacterBarController::OnTouchEnded>(),
                                 [this] { OnTouchEnded(); });
}

void CharacterBarController::onDisable() {
    MainScript::OnMouseDown.remove(this, handlerId<&CharacterBarController::OnTouchBegin>());
    MainScript::OnMouseMoved.remove(this, handlerId<&CharacterBarController::OnTouchMoved>());
    MainScript::OnMouseEnded.remove(this, handlerId<&CharacterBarController::OnTouchEnded>());
    // The lock on the view is class-level: a scene left while the bar slides
    // or is being scrolled must not keep the next scene from scrolling.
    if (sliding || onTouchMove) CameraController::stop = false;
    // Forgets the touch as well, so a bar that is enabled again does not go on with a scroll whose
    // start is out of date.
    onTouchMove = false;
}

// The order counts: SetPanelRelatedSettings needs the renderer and moves the bar to its closed
// place, CalculatePositionsData then records that place, and ClosePanel at the end slides to it.
// The standing points must be known before the loops that look for characters.
void CharacterBarController::start() {
    myCamera = Camera::main();
    myBarRenderer = gameObject().getComponent<SpriteRenderer>();
    SetPanelRelatedSettings();
    CalculatePositionsData();
    if (isAutoGetStandingPoints) {
        // Replaces whatever list the scene supplied with the bar's direct children in their order.
        // That order matters, because makeRoomFor takes neighbouring indices for neighbouring
        // places.
        arrayOfStandingPoints.clear();
        for (Transform* child : transform().children()) arrayOfStandingPoints.emplace_back(child);
    }
    if (MakeScalingUpFactor_CharacterScale)
        for (const Ref<Transform>& point : arrayOfStandingPoints)
            if (GameObject* character = standingOn(point))
                if (auto* thing = character->getComponent<Interactable>())
                    thing->originalScale = Vec3(CharacterScalingUpFactor, CharacterScalingUpFactor, 1);
    // The cast waiting in the bar draws on the bar's layer, over the room.
    for (const Ref<Transform>& point : arrayOfStandingPoints)
        if (GameObject* character = standingOn(point)) drawOnBarLayer(*character);
    // The button may be missing: setButtonInteractable checks for it, so opening and closing still
    // work when called as operations.
    characterPanelButton =
        characterPanelTransform ? characterPanelTransform->gameObject().getComponent<UiButton>() : nullptr;
    if (characterPanelButton)
        characterPanelButton->onClick.add(this, handlerId<&CharacterBarController::onButtonClicked>(),
                                          [this] { onButtonClicked(); });
    else
        Log::error("CharacterBarController on \"" + name() +
                   "\": characterPanelTransform needs a UiButton; the bar cannot be opened by the child");
    // The start runs the ordinary close, so the view stays locked for the length of one slide and
    // the bar's object goes inactive at its end.
    ClosePanel();
}

// ---- layout ----------------------------------------------------------------------

void CharacterBarController::SetPanelRelatedSettings() {
    if (!myCamera) myCamera = Camera::main();
    if (!myCamera || !myBarRenderer) {
        Log::error("CharacterBarController on \"" + name() +
                   "\": needs a main camera and a sprite renderer for the bar's picture; the bar stays put");
        return;
    }
    const float halfWidth = myCamera->orthographicSize * static_cast<float>(Screen::width()) /
                            static_cast<float>(Screen::height());
    const Bounds2 bar = myBarRenderer->bounds();
    panelHeight = bar.size().y;
    // With the camera at y = 0, a maxHeightFromCenter of 5 and a bar 2 high, the bar's centre goes
    // to -6 and its top edge to -5.
    const Vec3 at = transform().position();
    const float cameraY = myCamera->transform().position().y;
    // The bar's top edge meets the lower edge of the background centred on the camera.
    transform().setPosition(Vec3(at.x, cameraY - MainScript::maxHeightFromCenter - panelHeight * 0.5f, at.z));
    const float localX = transform().localPosition().x;
    const float width = bar.size().x;
    // How far the bar may shift before its end comes inside the view, in local x because
    // OnTouchMoved sets the local position. A bar 24 wide at local x 0, under a view with half
    // width 9, may go from -3 to 3.
    minimum_CameraX = localX - width * 0.5f + halfWidth;
    maximum_CameraX = localX + width * 0.5f - halfWidth;
    if (isScrollingOff) {
        // As wide as the view: the two limits meet and the row cannot scroll.
        isScrollingOff = false;
        SpriteRenderer& r = *myBarRenderer;
        // The size to start from is the one in use: a sliced renderer's own size, else the
        // sprite's, else the measured bounds.
        const Vec2 drawn = r.drawMode == SpriteDrawMode::Sliced ? r.size
                           : r.sprite                           ? r.sprite->worldSize()
                                                                : Vec2{width, panelHeight};
        r.drawMode = SpriteDrawMode::Sliced;
        // Continuing the example of 24 and 9, the lower limit is -3 and the new width is 24 - 6 =
        // 18, just the view's. The second pass then finds both limits at 0. It does not come back
        // here, because the flag was cleared first.
        r.size = Vec2(drawn.x + 2 * minimum_CameraX, drawn.y);
        SetPanelRelatedSettings();
    }
}

float CharacterBarController::viewLowered() const {
    // How far the view now stands below the height noted in CalculatePositionsData: with a rest
    // height of 0 and a camera at -1 it is 1. A camera above its rest height counts as 0.
    if (!myCamera) return 0.f;
    return std::max(0.f, cameraInitPositionY - myCamera->transform().position().y);
}

void CharacterBarController::CalculatePositionsData() {
    // Must run while the bar is closed and the view at rest: every later slide is measured from
    // these two heights, so a reading taken with the bar open would shift both ends of the
    // movement.
    myCamera = Camera::main();
    originalPositionY = transform().localPosition().y;
    cameraInitPositionY = myCamera ? myCamera->transform().position().y : 0.f;
}

// ---- opening and closing -----------------------------------------------------------

void CharacterBarController::onButtonClicked() {
    if (SoundManager::instance) SoundManager::instance->PlayButtonClick();
    PanelButtonFunction();
}

void CharacterBarController::PanelButtonFunction() {
    // A drag under way ends first: a person held over the bar goes into it.
    if (ItemMover::selectedItem) OnTouchEnded();
    // The choice hangs on stop, not on isCharacterPanelOpen. stop is set as a close begins and
    // cleared only when an opening has finished, so a call made halfway through an opening asks
    // for the opening again.
    if (stop)
        OpenPanel();
    else
        ClosePanel();
}

// Bar and view move by the same panelHeight in opposite directions: with rest heights of -6 and 0
// and a panel 2 high, the bar's local y goes to -4 and the camera to -2. Touches and dragging are
// allowed only in the completion, when everything stands still.
void CharacterBarController::OpenPanel() {
    setButtonInteractable(false);
    CameraController::stop = true;
    // The last close left the object inactive. It has to be active again before the slide, both to
    // be seen and to hear the touch events.
    gameObject().setActive(true);
    ScaleUpCharacter();
    Ref<CharacterBarController> self(this);
    slide(ButtonYPositionWithShowingPanel, originalPositionY + panelHeight, cameraInitPositionY - panelHeight,
          [self] {
              // With the bar gone there is no state to finish here; the view's lock is then left
              // to onDisable.
              if (!self) return;
              CameraController::stop = false;
              self->stop = false;
              self->setButtonInteractable(true);
              self->isCharacterPanelOpen = true;
              self->setCharactersDraggable(true);
          });
}

// The reverse of opening in its timing too: stop is set and dragging forbidden before the slide,
// so nobody can be picked up from a moving bar.
void CharacterBarController::ClosePanel() {
    setButtonInteractable(false);
    CameraController::stop = true;
    stop = true;
    setCharactersDraggable(false);
    // One that has not started yet (the close at the scene's start) is still
    // where it was set up, and does not know that place yet.
    for (AttacherObjects* tethered : gameObject().getComponentsInChildren<AttacherObjects>(false))
        if (tethered->started()) tethered->ResetAttacherObject();
    ScaleDownCharacter();
    Ref<CharacterBarController> self(this);
    slide(ButtonYPositionWithHiddenPanel, originalPositionY, cameraInitPositionY, [self] {
        if (!self) return;
        CameraController::stop = false;
        // Only now, because an inactive bar would vanish at once instead of sliding away.
        self->gameObject().setActive(false);
        self->setButtonInteractable(true);
        self->isCharacterPanelOpen = false;
    });
}

// Starts up to three moves of equal length and calls done once, at the end of the camera's move.
// Whoever kills that move also drops done, and with it the release of the view and the button; the
// next slide's own done has to make up for it.
void CharacterBarController::slide(float buttonY, float barY, float cameraY, std::function<void()> done) {
    sliding = true;
    // A slide the other way still running (a close before a save while
    // opening) gives way, its completion with it.
    if (characterPanelTransform) {
        Tween::killMoves(*characterPanelTransform);
        Tween::localMoveY(*characterPanelTransform, buttonY, kSlideSeconds);
    }
    Tween::killMoves(transform());
    Tween::localMoveY(transform(), barY, kSlideSeconds);
    if (!myCamera) {
        // No camera move to wait for, so a delay of the same length takes its place; otherwise
        // sliding would stay set and the button would remain disabled.
        Tween::delayedCall(*this, kSlideSeconds, [this, done] {
            sliding = false;
            done();
        });
        return;
    }
    Transform& view = myCamera->transform();
    Tween::killMoves(view);
    Ref<CharacterBarController> self(this);
    Tween::moveY(view, cameraY, kSlideSeconds).onComplete([self, done] {
        // Cleared before done, because the close's done deactivates the bar and onDisable reads
        // this flag.
        if (self) self->sliding = false;
        done();
    });
}

void CharacterBarController::setButtonInteractable(bool on) {
    if (characterPanelButton) characterPanelButton->interactable = on;
}

// Beyond the scale, each opening switches off the characters' drop areas and hides their hands
// again, so whoever stands in the bar is in the same state whatever happened before. Empty points
// are passed over.
void CharacterBarController::ScaleUpCharacter() {
    for (const Ref<Transform>& point : arrayOfStandingPoints) {
        GameObject* character = standingOn(point);
        if (!character) continue;
        killScaleTweens(character->transform());
        Tween::scale(character->transform(), CharacterScalingUpFactor, kSlideSeconds);
        disableOwnArea(*character);
        hideHands(*character);
    }
}

// Running scale tweens are ended first; a growth begun by an opening would otherwise pull against
// this one.
void CharacterBarController::ScaleDownCharacter() {
    for (const Ref<Transform>& point : arrayOfStandingPoints) {
        GameObject* character = standingOn(point);
        if (!character) continue;
        killScaleTweens(character->transform());
        Tween::scale(character->transform(), CharacterScalingDownFactor, kSlideSeconds);
    }
}

void CharacterBarController::setCharactersDraggable(bool on) {
    for (const Ref<Transform>& point : arrayOfStandingPoints)
        if (GameObject* character = standingOn(point))
            if (auto* thing = character->getComponent<Interactable>()) thing->isAllowToDrag = on;
}

// Gives the occupant of a point, or null when the point is missing or empty. Only the first child
// counts: a newcomer parented behind an occupant is not seen until that one has left.
GameObject* CharacterBarController::standingOn(const Ref<Transform>& point) const {
    Transform* p = point.get();
    return p && p->childCount() > 0 ? &p->child(0)->gameObject() : nullptr;
}

// ---- touches -----------------------------------------------------------------------

bool CharacterBarController::insideBar(Vec3 world) const {
    return myBarRenderer && myBarRenderer->bounds().contains(world);
}

// Judged by the character's own position, not the pointer's: with the finger on the bar but the
// character's origin above it, the answer is null. Things with another tag never count.
GameObject* CharacterBarController::heldCharacterOverBar() const {
    GameObject* item = ItemMover::selectedItem.get();
    if (!item || !item->compareTag(kCharacterTag) || !insideBar(item->transform().position())) return nullptr;
    return item;
}

void CharacterBarController::OnTouchBegin(Vec3 mosPosition) {
    if (!myCamera) return;
    location = myCamera->screenToWorldPoint(mosPosition);
    location.z = 0;
    if (stop || !insideBar(location)) return;
    CameraController::stop = true;
    // The two anchors of the scroll, the pointer in screen coordinates and the bar in local ones.
    // OnTouchMoved measures from them each time instead of adding up small steps, so no error
    // builds up.
    TouchStartingPosition = Input::mousePosition();
    PanelStartingPostion = transform().localPosition();
    onTouchMove = true;
}

// Serves two gestures, both needing a touch that began inside the bar. With an item in hand the
// bar stays still and the row makes room; with none, the bar itself follows the finger.
void CharacterBarController::OnTouchMoved() {
    if (stop || !onTouchMove || !myCamera) return;
    const Vec3 pointer = Input::mousePosition();
    location = myCamera->screenToWorldPoint(pointer);
    location.z = 0;
    if (ItemMover::selectedItem) {
        if (GameObject* held = heldCharacterOverBar()) makeRoomFor(*held);
        return;
    }
    // A finger that leaves the bar pauses the scroll. Back inside, the bar takes up the whole
    // travel since the touch began.
    if (!insideBar(location)) return;
    const float travel =
        (myCamera->screenToWorldPoint(pointer) - myCamera->screenToWorldPoint(TouchStartingPosition)).x;
    // The bar moves with the finger, unlike the view. From local x 1 a drag of 4 to the right asks
    // for 5, and an upper limit of 3 holds it there.
    const float x = clampBetween(PanelStartingPostion.x + travel, minimum_CameraX, maximum_CameraX);
    const Vec3 here = transform().localPosition();
    transform().setLocalPosition(Vec3(x, here.y, here.z));
    currentTouchPosition = pointer;
}

// Opens a gap at the point nearest the held character by shifting the row towards the first free
// point. With nearest 1 and point 3 free, the occupant of 1 goes to 2 and that of 2 to 3, which
// leaves 1 empty. If the nearest point is itself the free one, nobody moves.
void CharacterBarController::makeRoomFor(GameObject& held) {
    const int nearest = FindTheNearestChildPoint(held);
    int firstFree = 0;
    for (size_t i = 0; i < arrayOfStandingPoints.size(); ++i)
        if (arrayOfStandingPoints[i] && arrayOfStandingPoints[i]->childCount() == 0) {
            firstFree = static_cast<int>(i);
            break;
        }
    // Those between the nearest point and the free one step one place
    // towards it; when a point gets a newcomer before its own occupant has
    // moved on, the occupant is still its first child and moves on next.
    if (firstFree > nearest)
        for (int j = nearest; j < firstFree; ++j) stepAside(j, j + 1);
    else if (firstFree < nearest)
        for (int j = nearest; j > firstFree; --j) stepAside(j, j - 1);
}

void CharacterBarController::stepAside(int from, int to) {
    Transform* source = arrayOfStandingPoints[from].get();
    Transform* target = arrayOfStandingPoints[to].get();
    if (!source || !target || source->childCount() == 0) return;
    // The move under way is ended before the change of parent, so two moves do not fight over x.
    // The new one starts after it, since local x 0 has to mean the new point.
    Transform& character = *source->child(0);
    Tween::killMoves(character);
    character.setParent(target, true);
    Tween::localMoveX(character, 0, kStepAsideSeconds);
}

// Also called by PanelButtonFunction, to finish a drag before the bar slides. Held things that are
// not characters over the bar are left alone here and stay selected.
void CharacterBarController::OnTouchEnded() {
    onTouchMove = false;
    CameraController::stop = false;
    if (GameObject* character = heldCharacterOverBar()) takeIntoBar(*character);
}

void CharacterBarController::takeIntoBar(GameObject& character) {
    // The item mover's end of the drag then finds nothing to land.
    ItemMover::selectedItem = nullptr;
    drawOnBarLayer(character);

    Transform& t = character.transform();
    // Tweens still running would overwrite the position and scale set below.
    Tween::killMoves(t);
    killScaleTweens(t);
    // Has to come before the search: while still a child of the old point, the character would
    // make that point count as taken and could not return to it.
    t.detachFromParent();
    // An empty list also yields index 0, hence the range check. Without a point the character
    // stays unparented, but the rest of the preparation still happens.
    const int index = FindTheNearestChild_WithoutParent(character);
    Transform* point =
        index < static_cast<int>(arrayOfStandingPoints.size()) ? arrayOfStandingPoints[index].get() : nullptr;
    if (point) {
        t.setParent(point, true);
        t.setLocalPosition(Vec3(0, 0, 0));
    }
    // Set after the change of parent, so that the factor is relative to the standing point, as it
    // is for the others in the row.
    t.setLocalScale(Vec3(CharacterScalingUpFactor, CharacterScalingUpFactor, 1));

    if (auto* animator = character.getComponent<Animator>()) {
        // Back to the animator's first clip, whatever was playing in the room; an empty name means
        // there is none to play.
        const std::string first = animator->firstClipName();
        if (!first.empty()) animator->play(first);
    }
    if (auto* thing = character.getComponent<Interactable>()) thing->StopLoopSound();

    // What the hands hold goes back to where it was set up.
    if (auto* person = character.getComponent<CharacterManager>())
        for (const Ref<Transform>& hand : person->arrayOfHands) {
            if (!hand) continue;
            // Two levels down: the hand's first child is the grip, and the grip's first child is
            // the thing held. It is reset before the hand is switched off, since a thing still
            // parented there would be hidden too.
            if (Transform* grip = hand->child(0); grip && grip->childCount() > 0)
                if (auto* held = grip->child(0)->gameObject().getComponent<Interactable>()) {
                    held->StopLoopSound();
                    held->ResetMe();
                }
            hand->gameObject().setActive(false);
        }
    // Nothing can be dropped on a person waiting in the bar.
    disableOwnArea(character);
}

// ---- standing points ---------------------------------------------------------------

int CharacterBarController::FindTheNearestChildPoint(GameObject& objectDragged) const {
    // Compares world distances over all points, taken or free. At equal distance the lower index
    // wins, and with no usable point the result is 0, so an index from here does not prove that a
    // point exists.
    const Vec3 at = objectDragged.transform().position();
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < arrayOfStandingPoints.size(); ++i) {
        if (!arrayOfStandingPoints[i]) continue;
        const float d = (arrayOfStandingPoints[i]->position() - at).length();
        if (d < best) best = d, nearest = static_cast<int>(i);
    }
    return nearest;
}

int CharacterBarController::FindTheNearestChild_WithoutParent(GameObject& objectDragged) const {
    const Vec3 at = objectDragged.transform().position();
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < arrayOfStandingPoints.size(); ++i) {
        const Transform* point = arrayOfStandingPoints[i].get();
        if (!point) continue;
        // A taken point scores a fixed kTakenPoint instead of its distance, so a free point 3
        // units away beats an occupied one at 0.5. This counts on kTakenPoint being larger than
        // the distances that occur. When all are taken the scores are equal and the first one
        // stays chosen.
        const float score = point->childCount() > 0 ? kTakenPoint : (point->position() - at).length();
        if (score < best) best = score, nearest = static_cast<int>(i);
    }
    return nearest;
}

}  // namespace pb
