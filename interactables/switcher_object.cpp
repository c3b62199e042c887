/*
 * A press flips between on and off, with touchCount telling what the next tap does. Object
 * switches show or hide their list and flip the flag each time. Effect switches start the
 * particles and a sound on the audio source that start finds or adds; looping ones wait for a
 * second tap to stop, while bursts leave the flag true and let a timer end the sound.
 */
#include "interactables/switcher_object.h"

#include "camera/camera_controller.h"
#include "core/item_mover.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(SwitcherObject, Component) {
    f.field("isParticleSystemBased", &SwitcherObject::isParticleSystemBased);
    f.field("arrayOfToTurnOn", &SwitcherObject::arrayOfToTurnOn);
    f.field("arrayOfParticleSystems", &SwitcherObject::arrayOfParticleSystems);
    f.field("isParticleLoopBased", &SwitcherObject::isParticleLoopBased);
    f.field("tappingSound", &SwitcherObject::tappingSound);
    f.field("touchCount", &SwitcherObject::touchCount);
}

void SwitcherObject::start() {
    audioSourceObject = getComponent<AudioSource>();
    // A trigger still receives presses but does not push other bodies away.
    if (auto* box = getComponent<BoxCollider2D>()) box->isTrigger = true;
    if (!audioSourceObject) {
        auto* source = gameObject().addComponent<AudioSource>();
        source->playOnAwake = false;
        // Looping lets the sound last as long as the effects do; silence is what ends it.
        source->loop = true;
        source->volume = kOwnSourceVolume;
        audioSourceObject = source;
    }
}

void SwitcherObject::onPointerDown() { Switch(); }

void SwitcherObject::onPointerUp() {
    if (!ItemMover::instance || !ItemMover::instance->isBusy()) CameraController::stop = false;
}

void SwitcherObject::Switch() {
    CameraController::stop = true;
    if (isParticleSystemBased)
        switchEffects();
    else
        switchObjects();
}

void SwitcherObject::switchObjects() {
    if (audioSourceObject) audioSourceObject->playOneShot(tappingSound);
    // The flag is used before it flips: true shows the objects and becomes false, so the next tap
    // hides them.
    for (const Ref<GameObject>& o : arrayOfToTurnOn)
        if (o) o->setActive(touchCount);
    touchCount = !touchCount;
}

void SwitcherObject::switchEffects() {
    if (!touchCount) {
        silence();
        for (const Ref<ParticleSystem>& p : arrayOfParticleSystems)
            if (p) p->stop();
        touchCount = true;
        return;
    }
    if (audioSourceObject) {
        audioSourceObject->clip = tappingSound;
        audioSourceObject->play();
    }
    for (const Ref<ParticleSystem>& p : arrayOfParticleSystems)
        if (p) p->play();
    if (isParticleLoopBased) {
        touchCount = false;
    } else if (!arrayOfParticleSystems.empty() && arrayOfParticleSystems[0]) {
        // Raised before the coroutine starts, because the coroutine copies the number to know its
        // own burst. The first effect's duration times the sound for the whole list.
        ++burstSerial;
        startCoroutine(TurnOffSoundAfterTime(arrayOfParticleSystems[0]->duration));
    }
}

Task SwitcherObject::TurnOffSoundAfterTime(float timer) {
    // With a duration of 2 seconds and first taps at 0 and 1, the timer of burst 1 wakes at 2,
    // finds the serial at 2 and leaves the sound alone; burst 2 silences it at 3.
    const unsigned burst = burstSerial;
    co_await wait(timer);
    // A later burst has its own timer: its sound runs its full length.
    if (burst == burstSerial) silence();
}

void SwitcherObject::silence() {
    if (!audioSourceObject) return;
    audioSourceObject->stop();
    // Only the source lets go of the clip; tappingSound still holds it, and the next switching on
    // assigns it again.
    audioSourceObject->clip = nullptr;
}

}  // namespace pb
