/*
 * Each press shows one entry of the sprite list or the clip list and moves touchCount on, so
 * between taps touchCount is the index of the entry to show next. start has to run first, since it
 * finds the renderer and the animator that ChangeState draws through. A press also holds the view
 * still, and its release lets go unless the item mover is busy.
 */
#include "interactables/state_changer_object.h"

#include "camera/camera_controller.h"
#include "core/item_mover.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(StateChangerObject, Component) {
    f.field("isSpriteBased", &StateChangerObject::isSpriteBased);
    f.field("arrayOfSpritesToChangeWith", &StateChangerObject::arrayOfSpritesToChangeWith);
    f.field("arrayOfAnimatioinClips", &StateChangerObject::arrayOfAnimatioinClips);
    f.field("tappingSound", &StateChangerObject::tappingSound);
    f.field("touchCount", &StateChangerObject::touchCount);
}

void StateChangerObject::start() {
    mySpriteRenderer = getComponent<SpriteRenderer>();
    myAnimator = getComponent<Animator>();
    if (isSpriteBased && !mySpriteRenderer)
        Log::warning("StateChangerObject \"" + name() + "\": no SpriteRenderer, its pictures do not show");
    if (!isSpriteBased && !myAnimator)
        Log::warning("StateChangerObject \"" + name() + "\": no Animator, its animations do not play");
}

void StateChangerObject::onPointerDown() { ChangeState(); }

void StateChangerObject::onPointerUp() {
    if (!ItemMover::instance || !ItemMover::instance->isBusy()) CameraController::stop = false;
}

void StateChangerObject::ChangeState() {
    CameraController::stop = true;
    if (tappingSound && SoundManager::instance) SoundManager::instance->PlayEffect(tappingSound);
    const int count =
        static_cast<int>(isSpriteBased ? arrayOfSpritesToChangeWith.size() : arrayOfAnimatioinClips.size());
    if (count == 0) return;  // nothing to step through
    // Wrapped before use, not after counting, so the count may rest at the list's size. With three
    // sprites the third tap leaves 3; the fourth turns it to 0, shows entry 0 and leaves 1. This
    // also catches a restored count that no longer fits the list.
    if (touchCount >= count || touchCount < 0) touchCount = 0;
    if (isSpriteBased) {
        if (mySpriteRenderer) mySpriteRenderer->sprite = arrayOfSpritesToChangeWith[touchCount];
    } else if (myAnimator && arrayOfAnimatioinClips[touchCount]) {
        // Played by the clip's name, so the animator must know it under that name.
        myAnimator->play(arrayOfAnimatioinClips[touchCount]->name);
    }
    // Counts even when the renderer, animator or clip is missing, so the position follows the taps
    // and not what was visible.
    ++touchCount;
}

}  // namespace pb
