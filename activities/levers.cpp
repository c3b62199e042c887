/*
 * Switches dispensers on a tap and keeps the pouring loop in step with the cup spot. Toggle
 * changes the look, the stream and the on state, but never starts the loop; followSpot does that,
 * later in the same update, if a cup is standing there. Two latches make followSpot act on changes
 * rather than every frame.
 */
#include "activities/levers.h"

#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(Dispenser, Component) {
    f.field("isSpriteBased", &Dispenser::isSpriteBased);
    f.field("spriteObject", &Dispenser::spriteObject);
    f.field("area", &Dispenser::area);
    f.field("effectPS", &Dispenser::effectPS);
    f.field("pouringSound", &Dispenser::pouringSound);
    f.field("tappingSound", &Dispenser::tappingSound);
    f.check([](const Dispenser& d) -> std::string {
        if (d.isSpriteBased && d.spriteObject.size() < 2)
            return "isSpriteBased needs an on and an off picture in spriteObject";
        return "";
    });
}
// The levers add no fields of their own; they differ from the nozzle only through flipsWhenOn.
PB_COMPONENT(Lever1Script, Dispenser) {}
PB_COMPONENT(Lever2Script, Dispenser) {}
PB_COMPONENT(Lever3Script, Dispenser) {}
PB_COMPONENT(Lever4Script, Dispenser) {}
PB_COMPONENT(lever5Script, Dispenser) {}

void Dispenser::update() {
    if (Input::getMouseButtonDown(0)) OnTouchBegin();
    if (leverOn) followSpot();
}

void Dispenser::OnTouchBegin() {
    Camera* cam = Camera::main();
    auto* box = getComponent<Collider2D>();
    if (!cam || !box) return;
    location = cam->screenToWorldPoint(Input::mousePosition());
    location.z = 0;
    if (box->bounds().contains(location)) Toggle();
}

void Dispenser::Toggle() {
    SoundManager* sound = SoundManager::instance.get();
    if (sound) sound->PlayEffect(tappingSound);
    const bool on = !leverOn;
    showLook(on);
    if (on) {
        if (effectPS) effectPS->play();
    } else {
        if (effectPS) effectPS->stop();
        if (sound) sound->StopLoop();
        // Cleared so that switching on again with the same cup still in place restarts the sound.
        doOnce = false;
    }
    leverOn = on;
}

void Dispenser::showLook(bool on) {
    auto* renderer = getComponent<SpriteRenderer>();
    if (!renderer) return;
    if (isSpriteBased) {
        if (spriteObject.size() >= 2) renderer->sprite = spriteObject[on ? 0 : 1];
    } else if (flipsWhenOn()) {
        renderer->flipY = on;
    }
}

void Dispenser::followSpot() {
    if (!area) return;
    const size_t standing = area->transform().childCount();
    SoundManager* sound = SoundManager::instance.get();
    // With two or more children neither branch runs and the sound stays as it was, so going from 1
    // to 2 and back to 1 does not restart it.
    if (standing == 1 && !doOnce) {
        if (sound) sound->PlayLoop(pouringSound);
        doOnce = true;
        doOnce1 = false;
    } else if (standing == 0 && !doOnce1) {
        // Done once per emptying: the loop is shared, and stopping it every frame would keep
        // silencing another dispenser that pours.
        if (sound) sound->StopLoop();
        doOnce = false;
        doOnce1 = true;
    }
}

}  // namespace pb
