/*
 * Answers a press with a sound and a motion, unless the cool-down is running or the object carries
 * something draggable.
 */
#include "core/tap_reaction.h"

#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(TapReaction, Component) {
    f.field("sound", &TapReaction::sound);
    f.field("clip", &TapReaction::clip);
    f.field("coolDown", &TapReaction::coolDown);
}

void TapReaction::onPointerDown() { react(); }

bool TapReaction::holdsAThingToCarry() const {
    // Inactive children are passed over, and so is an Interactable on this very object.
    for (const Interactable* thing : gameObject().getComponentsInChildren<Interactable>(false))
        if (&thing->gameObject() != &gameObject() && thing->isAllowToDrag) return true;
    return false;
}

bool TapReaction::react() {
    const double now = Time::time();
    // With a cool-down of 0.5, a tap answered at 10.0 blocks one at 10.4, which does not prolong
    // the wait; one at 10.5 is answered.
    if (reactedOnce && now < readyAt) return false;
    if (holdsAThingToCarry()) return false;
    reactedOnce = true;
    readyAt = now + coolDown;
    ++answered;
    if (sound && SoundManager::instance) SoundManager::instance->PlayEffect(sound);
    if (clip)
        if (auto* animator = getComponent<Animator>()) animator->play(clip->name);
    return true;
}

}  // namespace pb
