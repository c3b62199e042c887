/*
 * Polls the left mouse button each frame and lets a press inside this object's box flip one state,
 * `isOn`, which drives the sound loop, another object's animator and, if asked for, this object's
 * sprite. Starting up resets only the state, so the scene's own animator setting and picture stand
 * until the first tap.
 */
#include "interactables/turn_animation_on_with_switch.h"

#include "core/sound_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(TurnAnimationOnWithSwitch, Component) {
    f.field("animObject", &TurnAnimationOnWithSwitch::animObject);
    f.field("tappingSound", &TurnAnimationOnWithSwitch::tappingSound);
    f.field("ObjectSound", &TurnAnimationOnWithSwitch::ObjectSound);
    f.field("arrayOfSprite", &TurnAnimationOnWithSwitch::arrayOfSprite);
    f.field("isSpriteBased", &TurnAnimationOnWithSwitch::isSpriteBased);
}

void TurnAnimationOnWithSwitch::start() {
    // The picture change stays as the scene gives it: a machine may show
    // its off picture from the start and switch pictures with each tap.
    isOn = false;
    // Only warns: `showPicture` repeats this test, and taps still switch the sound and animator.
    if (isSpriteBased && arrayOfSprite.size() < 2)
        Log::warning("TurnAnimationOnWithSwitch \"" + name() +
                     "\": isSpriteBased needs an on and an off picture in arrayOfSprite; the picture stays");
}

void TurnAnimationOnWithSwitch::update() {
    if (Input::getMouseButtonDown(0)) OnTouchBegin();
}

void TurnAnimationOnWithSwitch::OnTouchBegin() {
    Camera* cam = Camera::main();
    auto* box = getComponent<BoxCollider2D>();
    if (!cam || !box) return;
    location = cam->screenToWorldPoint(Input::mousePosition());
    // Drops the depth from the conversion, so the bounds are tested at z = 0.
    location.z = 0;
    if (!box->bounds().contains(location)) return;

    SoundManager* sound = SoundManager::instance.get();
    if (sound) {
        // Runs on both kinds of tap: it is all that silences the loop when switching off, and it
        // must precede `PlayLoop` or it would stop the new loop.
        sound->StopLoop();
        sound->PlayEffect(tappingSound);
    }
    const bool on = !isOn;
    if (on && sound) sound->PlayLoop(ObjectSound);
    // A missing object or animator is skipped, and the state still flips.
    if (animObject)
        if (auto* animator = animObject->getComponent<Animator>()) animator->setEnabled(on);
    showPicture(on);
    isOn = on;
}

void TurnAnimationOnWithSwitch::showPicture(bool on) {
    if (!isSpriteBased || arrayOfSprite.size() < 2) return;
    // The first tap after `start` makes `on` true and shows entry 0, the second shows entry 1.
    if (auto* renderer = getComponent<SpriteRenderer>()) renderer->sprite = arrayOfSprite[on ? 0 : 1];
}

}  // namespace pb
