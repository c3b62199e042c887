/*
 * Drives the yard from one update(): a press is tried on every target, then the coins, stickers
 * and rejected box are looked after. The other parts talk to it through shared state. The scanner
 * raises `defectBoxFound` and this class clears it when it restarts the belt; the truck raises
 * `pressTruck` and the tap that sends the truck off clears it. `stickerOn` is filled here for the
 * scanner, while `boxChecked` is only stored here, passing from scanner to truck.
 */
#include "activities/cargo_script.h"

#include "activities/cargo_scanner.h"
#include "ads/mob_ads_network.h"
#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb {

PB_COMPONENT(CargoScript, Component) {
    f.field("box", &CargoScript::box);
    f.field("boxCol", &CargoScript::boxCol);
    f.field("boxSprite", &CargoScript::boxSprite);
    f.field("boxOpenSprite", &CargoScript::boxOpenSprite);
    f.field("boxOpen", &CargoScript::boxOpen);
    f.field("stickerOn", &CargoScript::stickerOn);
    f.field("boxChecked", &CargoScript::boxChecked);
    f.field("placingTagObject", &CargoScript::placingTagObject);
    f.field("ticketButton", &CargoScript::ticketButton);
    f.field("ticket", &CargoScript::ticket);
    f.field("openTruck", &CargoScript::openTruck);
    f.field("closeTruck", &CargoScript::closeTruck);
    f.field("jarLid", &CargoScript::jarLid);
    f.field("jarFront", &CargoScript::jarFront);
    f.field("coins", &CargoScript::coins);
    f.field("machinePlacingObject", &CargoScript::machinePlacingObject);
    f.field("conveyer", &CargoScript::conveyer);
    f.field("wheel", &CargoScript::wheel);
    f.field("truckSound", &CargoScript::truckSound);
    f.field("conveyerSound", &CargoScript::conveyerSound);
    f.field("lidSound", &CargoScript::lidSound);
    f.field("completeSound", &CargoScript::completeSound);
    f.field("completePS", &CargoScript::completePS);
    // One index is used across all the per-box lists, so a missing entry would shift the flags and
    // objects of the boxes after it.
    f.sameLength("box", "boxCol");
    f.sameLength("box", "boxOpen");
    f.sameLength("box", "stickerOn");
    f.sameLength("box", "boxChecked");
    f.sameLength("box", "placingTagObject");
    f.sameLength("ticketButton", "ticket");
}

// These values are static and outlive each component, so they need a reset of their own.
PB_CLASS_STATE_RESET(CargoScript, {
    CargoScript::boxCount = 0;
    CargoScript::pressTruck = false;
    CargoScript::defectBoxFound = false;
});

namespace {

void playEffect(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

bool inBounds(GameObject* g, Vec3 point) {
    if (!g) return false;
    auto* collider = g->getComponent<Collider2D>();
    return collider && collider->bounds().contains(point);
}

void setAnimatorOn(GameObject* g, bool on) {
    if (!g) return;
    if (auto* animator = g->getComponent<Animator>()) animator->setEnabled(on);
}

}  // namespace

// Speed 3 plays the sound and turns the wheel; 0 stops both. A negative speed, as in the scanner's
// backward run, keeps the wheel turning and leaves the sound as it is. Null arguments are skipped.
void CargoScript::runBelt(GameObject* belt, AudioSource* sound, GameObject* turningWheel, float speed) {
    if (belt)
        if (auto* effector = belt->getComponent<SurfaceEffector2D>()) effector->speed = speed;
    if (sound) {
        if (speed > 0)
            sound->play();
        else if (speed == 0)
            sound->stop();
    }
    setAnimatorOn(turningWheel, speed != 0);
}

// Built anew for each call, so the jar gets the objects the Refs hold at that moment; `coins` is
// passed by address, not copied.
CoinJar::Parts CargoScript::jarParts() { return {jarLid.get(), jarFront.get(), &coins, lidSound}; }

void CargoScript::start() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
    jar.start(jarParts());
}

void CargoScript::update() {
    if (Input::getMouseButtonDown(0)) {
        if (Camera* cam = Camera::main()) {
            Vec3 point = cam->screenToWorldPoint(Input::mousePosition());
            // Drops the camera's depth, since the bounds tests take a point in the plane z 0.
            point.z = 0;
            press(point);
        }
    }
    jar.keepCoinsIn(jarParts());
    noteStickers();
    waitForRejectedBox();
}

// No test ends the others, so one tap can act on several things where their areas overlap.
void CargoScript::press(Vec3 point) {
    pressTicketMachine(point);
    jar.press(jarParts(), point);
    pressBoxes(point);
    pressTruckToLeave(point);
}

void CargoScript::pressTicketMachine(Vec3 point) {
    if (ticket.empty()) return;
    for (size_t i = 0; i < ticketButton.size() && i < ticket.size(); ++i) {
        if (!inBounds(ticketButton[i].get(), point)) continue;
        if (SoundManager::instance) SoundManager::instance->PlayButtonClick();
        // The scene's ticket stays as the pattern, and a copy appears in its place. The copy is
        // made draggable and visible here because the pattern may be neither.
        if (GameObject* original = ticket[i].get()) {
            World* world = World::current();
            GameObject* copy =
                world ? world->instantiate(*original, original->transform().position(), Quat::identity()) : nullptr;
            if (copy) {
                if (auto* interactable = copy->getComponent<Interactable>()) interactable->setEnabled(true);
                copy->setActive(true);
                if (ParticleSystem* ps = completePS.get()) {
                    ps->transform().setPosition(copy->transform().position());
                    ps->play();
                }
            }
        }
        playEffect(completeSound);
        // All the buttons go, not just the one pressed, so one print uses up the machine.
        for (const Ref<GameObject>& button : ticketButton)
            if (button) button->setActive(false);
        return;
    }
}

void CargoScript::pressBoxes(Vec3 point) {
    for (size_t i = 0; i < box.size() && i < boxCol.size(); ++i) {
        GameObject* b = box[i].get();
        if (!b || !boxCol[i] || !boxCol[i]->getComponent<BoxCollider2D>()) continue;
        if (!boxCol[i]->getComponent<BoxCollider2D>()->bounds().contains(point)) continue;
        // `open` is the new state, the opposite of the stored one: a closed box (false) gives
        // true, so it takes the open sprite and shows its three parts. A box with no `boxOpen`
        // entry is always drawn closed.
        const bool open = i < boxOpen.size() && !boxOpen[i];
        if (auto* sprite = b->getComponent<SpriteRenderer>()) sprite->sprite = open ? boxOpenSprite : boxSprite;
        for (size_t c = 0; c < 3; ++c)
            if (Transform* part = b->transform().child(c)) part->gameObject().setActive(open);
        if (i < boxOpen.size()) boxOpen[i] = open;
    }
}

void CargoScript::pressTruckToLeave(Vec3 point) {
    if (!pressTruck || !openTruck) return;
    auto* collider = openTruck->getComponent<BoxCollider2D>();
    if (!collider || !collider->bounds().contains(point)) return;
    // Cleared at once, so another tap during the start delay cannot send the truck off twice.
    pressTruck = false;
    openTruck->setActive(false);
    if (closeTruck) closeTruck->setActive(true);
    startCoroutine(sendTruckOff());
}

Task CargoScript::sendTruckOff() {
    co_await wait(kTruckStartSeconds);
    if (truckSound) truckSound->play();
    setAnimatorOn(closeTruck.get(), true);
}

// Flags are only ever set here: a sticker taken off again leaves its box marked until TruckReturn
// clears the flag. Exactly one child at the sticker point counts.
void CargoScript::noteStickers() {
    for (size_t i = 0; i < placingTagObject.size() && i < stickerOn.size(); ++i)
        if (placingTagObject[i] && placingTagObject[i]->transform().childCount() == 1) stickerOn[i] = true;
}

// Polls by name until the rejected box is no longer a child of the belt's holder. With no holder
// bound, the belt restarts on the first check.
void CargoScript::waitForRejectedBox() {
    if (!defectBoxFound) return;
    if (GameObject* holder = machinePlacingObject.get()) {
        for (Transform* child : holder->transform().children())
            if (child->gameObject().name == scanBoxes::defectBoxName) return;  // still on the belt
    }
    // Lowered before the restart, so runBelt() is called once and the sound is not started again
    // every frame.
    defectBoxFound = false;
    runBelt(conveyer.get(), conveyerSound.get(), wheel.get(), kBeltSpeed);
}

int CargoScript::boxIndex(const std::string& name) const {
    for (size_t i = 0; i < box.size(); ++i)
        if (box[i] && box[i]->name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace pb
