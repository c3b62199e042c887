/*
 * Moves things that the finger drags while they stay bound to something else. A tethered thing
 * spawns its thread when enabled, pins one end to the anchor and pulls the other end along each
 * frame; when dropped it is parented to an accepting area or glides home. The thread copies its
 * points into a line's vertices, either on its own late update or when the tethered thing asks for
 * it. The hinged part works separately: a press stops the camera through a shared flag, each
 * update moves the chain's target with the pointer, and letting go or being disabled clears that
 * flag.
 */
#include "core/attacher_objects.h"

#include <cmath>

#include "camera/camera_controller.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(AttacherObjects, Interactable) {
    f.field("startingStaticPoint", &AttacherObjects::startingStaticPoint);
    f.field("endingMovingPoint", &AttacherObjects::endingMovingPoint);
    f.field("ThreadPrefab", &AttacherObjects::ThreadPrefab);
    f.field("threadMaterial", &AttacherObjects::threadMaterial);
    f.field("threadColor", &AttacherObjects::threadColor);
    f.field("threadWidth", &AttacherObjects::threadWidth);
}

PB_COMPONENT(ThreadRenderer, Component) {
    f.field("arrayOfThreadPoints", &ThreadRenderer::arrayOfThreadPoints);
}

PB_COMPONENT(HingeMachinesObjects, Component) {
    f.field("IK_CCD", &HingeMachinesObjects::IK_CCD);
    f.field("focusPoint", &HingeMachinesObjects::focusPoint);
    f.field("grabSound", &HingeMachinesObjects::grabSound);
    f.field("releaseSound", &HingeMachinesObjects::releaseSound);
}

// ---- AttacherObjects ---------------------------------------------------------------

void AttacherObjects::onEnable() {
    // Each enabling makes a new thread; one made earlier stays where it was.
    World* world = World::current();
    if (!ThreadPrefab || !world) {
        Log::error("AttacherObjects \"" + name() + "\": no ThreadPrefab, the thing has no thread");
        return;
    }
    GameObject* made = world->instantiate(*ThreadPrefab);
    if (!made) return;  // refused; the World said why
    made->setActive(true);
    ThreadRenderer* thread = made->getComponent<ThreadRenderer>();
    LineRenderer* line = made->getComponent<LineRenderer>();
    if (!thread || !line || thread->arrayOfThreadPoints.empty()) {
        Log::error("AttacherObjects \"" + name() +
                   "\": the thread needs a ThreadRenderer with points and a LineRenderer");
        return;
    }
    // Set only once the checks above have passed, so lateUpdate never gets a thread without points
    // or a line.
    threadUsing = thread;
    if (threadMaterial) line->texture = threadMaterial;
    // A solid, fully opaque colour along the whole thread.
    Colour solid = threadColor;
    solid.a = 1;
    line->startColour = solid;
    line->endColour = solid;
    line->startWidth = threadWidth;
    line->endWidth = threadWidth;
    // The anchored end is placed once, here; only the last point is moved again, in lateUpdate.
    if (Transform* first = thread->arrayOfThreadPoints.front().get(); first && startingStaticPoint)
        first->setPosition(startingStaticPoint->position());
    endPoint = thread->arrayOfThreadPoints.back();
}

void AttacherObjects::start() {
    Interactable::start();
    // Kept in local space, so it is only meaningful under the starting parent; ResetAttacherObject
    // restores that parent before gliding here.
    initialPosition = transform().localPosition();
}

void AttacherObjects::lateUpdate() {
    // After tweens and drags of this frame, so the thread never lags behind.
    if (endPoint && endingMovingPoint) endPoint->setPosition(endingMovingPoint->position());
    // Drawn again after the end point has moved, because the thread's own lateUpdate may already
    // have run this frame with the old position.
    if (threadUsing) threadUsing->drawThread();
}

void AttacherObjects::InteractedWith() {
    SpriteRenderer* own = getComponent<SpriteRenderer>();
    // A quarter of the picture's width: a sprite 2 units wide searches a circle of radius 0.5, so
    // the drop must land fairly close to an area.
    float radius = 0.25f * (own ? own->bounds().size().x : dropTestWidth());
    for (Collider2D* c : Physics2D::overlapCircleAll(transform().position().xy(), radius)) {
        // A tethered thing does not look at whether the area is enabled.
        PlacingObjectData* area = c->gameObject().getComponent<PlacingObjectData>();
        if (!area) continue;
        for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
            // Only colliders listed for this thing count; the matching index j is also what the
            // search for a free point takes.
            if (arrayOfAreasToCollideWith[j].get() != c) continue;
            // An area without points takes the thing where it was dropped, with no glide.
            if (area->arrayOfPoints.empty()) {
                transform().setParent(&area->transform(), true);
                transform().setLocalScale(originalScale);
                PlayARandomPlaceOrItemSound(area->arrayOfObjectPlacedSounds, area->isLoopType,
                                            area->myAudioSource);
                ChangeMySortingOrderAccordingToPlace(area->getSortingOrderToPlace(), "Default");
                return;
            }
            int k = FindNearestAvailableChildPointInArea(static_cast<int>(j));
            // No free point in this area: the search goes on, and another overlapped area may
            // still accept the thing.
            if (k == -1) continue;
            Transform* point = area->arrayOfPoints[k].get();
            PlayARandomPlaceOrItemSound(area->arrayOfObjectPlacedSounds, area->isLoopType,
                                        area->myAudioSource);
            transform().setParent(point, true);
            // Set after the parent, since a local scale is read relative to whichever parent the
            // thing has now.
            transform().setLocalScale(originalScale);
            ChangeMySortingOrderAccordingToPlace(area->getSortingOrderToPlace(), "Default");
            Tween::move(transform(), point->position(), kGlideSeconds);
            return;
        }
    }
    // Nothing here takes it: back it floats, with the refused-drop sound.
    if (SoundManager::instance) SoundManager::instance->PlayRefusedDrop();
    ResetAttacherObject();
}

void AttacherObjects::ResetAttacherObject() {
    ChangeMySortingOrderAccordingToPlace(initSortingOrder, "Default");
    // The parent comes first: the scale, rotation and target position below are all local to it.
    transform().setParent(initParent.get(), true);
    transform().setLocalScale(originalScale);
    transform().setLocalRotation(originalRotation);
    Tween::localMove(transform(), initialPosition, kGlideSeconds);
}

// ---- ThreadRenderer ----------------------------------------------------------------

void ThreadRenderer::bind() {
    myThreadRenderer = getComponent<LineRenderer>();
    // The count is fixed when binding, so the list of points has to be filled by then.
    length = static_cast<int>(arrayOfThreadPoints.size());
    if (myThreadRenderer) myThreadRenderer->setPositionCount(length);
}

void ThreadRenderer::start() { bind(); }

void ThreadRenderer::lateUpdate() { drawThread(); }

void ThreadRenderer::drawThread() {
    // AttacherObjects can ask for a drawing before this component's start has run, so the line is
    // bound on first need.
    if (!myThreadRenderer) bind();
    if (!myThreadRenderer) return;
    // An empty entry is skipped but keeps its index, so the other points still match their
    // vertices.
    for (int i = 0; i < length; ++i)
        if (Transform* p = arrayOfThreadPoints[i].get()) myThreadRenderer->setPosition(i, p->position());
}

// ---- HingeMachinesObjects ------------------------------------------------------------

void HingeMachinesObjects::onPointerDown() {
    if (!IK_CCD) return;
    CameraController::stop = true;
    // The gap from target to part, kept for the whole drag. With the part at x 3 and the target at
    // x 5 it is -2, and a pointer at x 3 puts the target at 3 - (-2) = 5, where it already was.
    offset = transform().position() - IK_CCD->position();
    held = true;
    playSound(grabSound);
}

void HingeMachinesObjects::onPointerUp() {
    // The update may have noticed the release first; held is then false and the sound is not
    // played twice.
    if (!held) return;
    release();
    playSound(releaseSound);
}

void HingeMachinesObjects::playSound(const AudioClipPtr& clip) const {
    if (clip && SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

void HingeMachinesObjects::onDisable() {
    // No update comes to see the release: let go of the camera now.
    if (held) release();
}

void HingeMachinesObjects::release() {
    held = false;
    CameraController::stop = false;
}

void HingeMachinesObjects::update() {
    if (!held) return;
    // The release may land away from the part's collider.
    if (!Input::getMouseButton(0)) {
        // Clears held, so an onPointerUp arriving later does nothing.
        release();
        playSound(releaseSound);
        return;
    }
    Camera* cam = Camera::main();
    // The part stays held, and the drag resumes on a later frame once both exist.
    if (!cam || !IK_CCD) return;
    Vec3 pointer = Input::mousePosition();
    curScreenPoint = Vec3(pointer.x, pointer.y, 0);
    curPosition = cam->screenToWorldPoint(curScreenPoint) - offset;
    IK_CCD->setPosition(curPosition);
    if (focusPoint) {
        Vec3 d = focusPoint->position() - transform().position();
        // Radians to degrees: a focus point straight above the part gives 90.
        float angle = std::atan2(d.y, d.x) * 57.29578f;
        // Covers a share of the remaining angle: a frame of 0.02 s turns the part 0.2 of the way,
        // so it slows as it nears the focus.
        transform().setRotation(
            Quat::slerp(transform().rotation(), Quat::aroundZ(angle), Time::deltaTime() * kTurnRate));
    }
}

}  // namespace pb
