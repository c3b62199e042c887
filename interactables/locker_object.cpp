#include "interactables/locker_object.h"

#include <string>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(LockerObject, Component) {
    f.field("arrayOfAreaUnderConsidration", &LockerObject::arrayOfAreaUnderConsidration);
    f.field("isToHideAlsoWhenClosed", &LockerObject::isToHideAlsoWhenClosed);
    f.field("isWorkingIndependently", &LockerObject::isWorkingIndependently);
    f.field("isAngleBased", &LockerObject::isAngleBased);
    f.field("rotationAngleY", &LockerObject::rotationAngleY);
    f.field("OpenStateImage", &LockerObject::OpenStateImage);
    f.field("CloseStateImage", &LockerObject::CloseStateImage);
    f.field("isColliderBased", &LockerObject::isColliderBased);
    f.field("openingSound", &LockerObject::openingSound);
    f.field("closingSound", &LockerObject::closingSound);
    pb::operation(f, "OpenTheLocker", &LockerObject::OpenTheLocker);
    pb::operation(f, "CloseTheLocker", &LockerObject::CloseTheLocker);
    pb::operation(f, "LockObjects", &LockerObject::LockObjects);
    pb::operation(f, "UnlockObjects", &LockerObject::UnlockObjects);
}

namespace {

void play(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

// The things inside one area: on an area with points, the first child of
// each point (things standing elsewhere in it do not count); on an area
// without points, every direct child.
std::vector<Interactable*> thingsInside(const PlacingObjectData& area) {
    std::vector<Interactable*> inside;
    const Transform& holder = area.transform();
    auto take = [&inside](const Transform* t) {
        if (auto* thing = t ? t->gameObject().getComponent<Interactable>() : nullptr) inside.push_back(thing);
    };
    if (area.arrayOfPoints.empty()) {
        for (const Transform* child : holder.children()) take(child);
        return inside;
    }
    for (size_t p = 0; p < area.arrayOfPoints.size(); ++p)
        if (const Transform* point = holder.child(p)) take(point->child(0));
    return inside;
}

}  // namespace

void LockerObject::onEnable() {
    if (!isWorkingIndependently) return;
    MainScript::OnMouseDown.add(this, handlerId<&LockerObject::OnTouchBegin>(),
                                [this](Vec3 p) { OnTouchBegin(p); });
    MainScript::OnMouseEnded.add(this, handlerId<&LockerObject::OnTouchEnded>(), [this] { OnTouchEnded(); });
}

void LockerObject::onDisable() {
    if (!isWorkingIndependently) return;
    MainScript::OnMouseDown.remove(this, handlerId<&LockerObject::OnTouchBegin>());
    MainScript::OnMouseEnded.remove(this, handlerId<&LockerObject::OnTouchEnded>());
}

void LockerObject::start() {
    defaultRotationY = transform().eulerAngles().y;
    LockObjects();
    if (!isAngleBased) {
        openStateBound = pictureBounds(OpenStateImage);
        closeStateBound = pictureBounds(CloseStateImage);
    }
    currentState = lockerState::close;
    CloseTheLocker();
}

void LockerObject::setCurrentState(lockerState state) {
    currentState = state;
    if (state == lockerState::close)
        CloseTheLocker();
    else
        OpenTheLocker();
}

// ---- opening and closing ----------------------------------------------------

void LockerObject::OpenTheLocker() {
    play(openingSound);
    if (!isAngleBased) {
        showPicture(true);
        UnlockObjects();
        return;
    }
    // The things come free only when the door stands open.
    turnTo(rotationAngleY, [this] {
        UnlockObjects();
        stop = false;
    });
}

void LockerObject::CloseTheLocker() {
    play(closingSound);
    // Locked at once, before the door has moved at all.
    LockObjects();
    if (!isAngleBased) {
        showPicture(false);
        return;
    }
    turnTo(defaultRotationY, [this] { stop = false; });
}

void LockerObject::turnTo(float angleY, std::function<void()> done) {
    // A turn still under way (a close ordered from elsewhere in mid-opening)
    // is given up without its ending, so an opening that was overtaken never
    // frees the things of a locker that is shut by then.
    turn.kill();
    const Vec3 now = transform().localEulerAngles();
    turn =
        Tween::localRotate(transform(), Vec3(now.x, angleY, now.z), kTurnSeconds).onComplete(std::move(done));
}

void LockerObject::showPicture(bool open) {
    if (GameObject* hidden = (open ? CloseStateImage : OpenStateImage).get()) hidden->setActive(false);
    if (GameObject* shown = (open ? OpenStateImage : CloseStateImage).get()) shown->setActive(true);
}

// ---- what is inside ---------------------------------------------------------

void LockerObject::LockObjects() {
    setContentsDraggable(false);
    setAreasOpen(false);
}

void LockerObject::UnlockObjects() {
    setContentsDraggable(true);
    setAreasOpen(true);
}

std::vector<Interactable*> LockerObject::contents() const {
    std::vector<Interactable*> all;
    for (const Ref<Collider2D>& c : arrayOfAreaUnderConsidration) {
        const auto* area = c ? c->gameObject().getComponent<PlacingObjectData>() : nullptr;
        if (!area) continue;
        for (Interactable* inside : thingsInside(*area)) all.push_back(inside);
    }
    return all;
}

void LockerObject::setContentsDraggable(bool on) {
    for (const Ref<Collider2D>& c : arrayOfAreaUnderConsidration) {
        if (!c) continue;
        const auto* area = c->gameObject().getComponent<PlacingObjectData>();
        if (!area) {
            Log::warning("LockerObject on \"" + name() + "\": the area \"" + c->name() +
                         "\" has no PlacingObjectData, so nothing in it is locked or freed");
            continue;
        }
        for (Interactable* thing : thingsInside(*area)) thing->isAllowToDrag = on;
    }
}

void LockerObject::setAreasOpen(bool on) {
    for (const Ref<Collider2D>& c : arrayOfAreaUnderConsidration) {
        if (!c) continue;
        c->setEnabled(on);
        if (isToHideAlsoWhenClosed) c->gameObject().setActive(on);
    }
}

// ---- touches ----------------------------------------------------------------

void LockerObject::OnTouchBegin(Vec3 position) {
    if (isAngleBased)
        touchDoor(position);
    else
        touchPicture(position);
}

void LockerObject::touchDoor(Vec3 position) {
    // Only a touch on the door itself swings it (a touch that picks up a thing
    // across the room must not slam the wardrobe); none while it swings.
    if (!touchesDoor(position)) return;
    CameraController::stop = true;
    if (stop) return;
    stop = true;
    setCurrentState(currentState != lockerState::close ? lockerState::close : lockerState::open);
}

void LockerObject::touchPicture(Vec3 position) {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec3 at = cam->screenToWorldPoint(position);
    at.z = 0;
    // A picture that had no box at start (no sprite, its collider off) is never hit.
    auto hits = [&at](const Bounds2& box) { return !box.isEmpty() && box.contains(at); };
    if (currentState == lockerState::open && hits(openStateBound)) {
        CameraController::stop = true;
        setCurrentState(lockerState::close);
    } else if (currentState == lockerState::close && hits(closeStateBound)) {
        CameraController::stop = true;
        setCurrentState(lockerState::open);
    }
}

bool LockerObject::touchesDoor(Vec3 position) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vec3 at = cam->screenToWorldPoint(position);
    at.z = 0;
    // The door's colliders where it has them (they turn with it), else its pictures.
    bool anyCollider = false;
    for (Collider2D* c : gameObject().getComponentsInChildren<Collider2D>()) {
        if (!c->isActiveAndEnabled()) continue;
        anyCollider = true;
        if (c->overlapPoint(at.xy())) return true;
    }
    if (anyCollider) return false;
    for (SpriteRenderer* r : gameObject().getComponentsInChildren<SpriteRenderer>())
        if (r->isVisible() && r->bounds().contains(at)) return true;
    return false;
}

void LockerObject::OnTouchEnded() {
    // A thing still settling from a drag keeps the view still until it has landed.
    if (!ItemMover::instance || !ItemMover::instance->isBusy()) CameraController::stop = false;
}

Bounds2 LockerObject::pictureBounds(const Ref<GameObject>& picture) const {
    const char* which = picture == OpenStateImage ? "open" : "closed";
    if (!picture) {
        Log::warning("LockerObject on \"" + name() + "\": no " + which + " picture, so no touch reaches it");
        return {};
    }
    if (isColliderBased) {
        if (auto* c = picture->getComponent<Collider2D>()) {
            if (!c->isActiveAndEnabled())
                Log::warning("LockerObject on \"" + name() + "\": the " + which +
                             " picture's collider is off at start, so no touch reaches it");
            return c->bounds();
        }
    } else if (auto* r = picture->getComponent<SpriteRenderer>()) {
        return r->bounds();
    }
    Log::warning("LockerObject on \"" + name() + "\": the " + which + " picture \"" + picture->name +
                 "\" has no " + (isColliderBased ? "collider" : "sprite renderer") +
                 ", so no touch reaches it");
    return {};
}

}  // namespace pb
