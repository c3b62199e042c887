/*
 * Loads checked boxes into the truck and later sets the yard up for another round. TruckScript
 * hides each box it takes and counts it; at the maximum it raises `pressTruck`, which lets
 * CargoScript answer the tap, and switches its own trigger off. TruckReturn undoes this: it swaps
 * the trucks back, turns the trigger on and sends home every hidden box, so being inactive is what
 * marks a box as loaded.
 */
#include "activities/cargo_truck.h"

#include "activities/cargo_scanner.h"
#include "activities/cargo_script.h"
#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/scene/operations.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(TruckScript, Component) {
    f.field("box", &TruckScript::box);
    f.field("maximumNumberOfBoxex", &TruckScript::maximumNumberOfBoxex);
    f.field("completeSound", &TruckScript::completeSound);
    f.field("completePS", &TruckScript::completePS);
}

PB_COMPONENT(TruckReturn, Component) {
    f.field("openTruck", &TruckReturn::openTruck);
    f.field("closeTruck", &TruckReturn::closeTruck);
    f.field("loadingTrigger", &TruckReturn::loadingTrigger);
    pb::operation(f, "truckBack", &TruckReturn::truckBack);
}

namespace {

CargoScript* yardScript() {
    Camera* cam = Camera::main();
    return cam ? cam->gameObject().getComponent<CargoScript>() : nullptr;
}

// Back to where the scene set it up, and takeable again.
void sendHome(GameObject& thing) {
    auto* interactable = thing.getComponent<Interactable>();
    if (!interactable) return;
    interactable->setEnabled(true);
    interactable->isAllowToDrag = true;
    interactable->ResetMe();
}

}  // namespace

void TruckScript::onTriggerEnter(Collider2D* other) {
    if (!other) return;
    CargoScript* yard = yardScript();
    if (!yard) return;
    const std::string& name = other->gameObject().name;
    for (size_t i = 0; i < box.size(); ++i) {
        if (!box[i] || box[i]->name != name) continue;
        // A box the scanner has not passed is ignored and can come back later.
        if (i >= yard->boxChecked.size() || !yard->boxChecked[i]) continue;
        box[i]->setActive(false);
        if (ParticleSystem* ps = completePS.get()) {
            ps->transform().setPosition(transform().position());
            ps->play();
        }
        if (SoundManager::instance) SoundManager::instance->PlayEffect(completeSound);
        ++CargoScript::boxCount;
        // With a maximum of 3, the third box brings the count to 3: it returns to 0 for the next
        // load and the truck waits for its tap.
        if (CargoScript::boxCount == maximumNumberOfBoxex) {
            CargoScript::boxCount = 0;
            CargoScript::pressTruck = true;
            // The object hides itself, so only outside code can bring it back; truckBack() does so
            // through `loadingTrigger`, undoing both this and the disabled collider.
            gameObject().setActive(false);
            if (auto* trigger = getComponent<BoxCollider2D>()) trigger->setEnabled(false);
        }
        return;
    }
}

void TruckReturn::truckBack() {
    if (GameObject* shut = closeTruck.get()) {
        if (auto* animator = shut->getComponent<Animator>()) {
            // Rewinds the drive before switching the animator off, so the next trip starts from
            // the beginning, when sendTruckOff() enables it.
            animator->rebind();
            animator->setEnabled(false);
        }
        shut->setActive(false);
    }
    if (openTruck) openTruck->setActive(true);
    if (GameObject* trigger = loadingTrigger.get()) {
        trigger->setActive(true);
        if (auto* box = trigger->getComponent<BoxCollider2D>()) box->setEnabled(true);
    }
    CargoScript* yard = yardScript();
    // Without the yard script the trucks are still swapped, but no box is returned.
    if (!yard) return;
    for (size_t i = 0; i < yard->box.size(); ++i) {
        GameObject* b = yard->box[i].get();
        if (!b || b->activeSelf()) continue;  // only the boxes the truck took
        b->setActive(true);
        if (GameObject* item = scanBoxes::contentOf(*b)) sendHome(*item);
        if (i < yard->placingTagObject.size())
            if (GameObject* point = yard->placingTagObject[i].get())
                while (Transform* sticker = point->transform().child(0)) {
                    const size_t before = point->transform().childCount();
                    sendHome(sticker->gameObject());
                    // The loop takes child 0 each time and relies on the count falling; a sticker
                    // that stays put would otherwise keep it running forever.
                    if (point->transform().childCount() == before) break;  // it had nowhere else to go
                }
        // Cleared along with `boxChecked`, so the box needs a new sticker and another scan before
        // the truck takes it again.
        if (i < yard->stickerOn.size()) yard->stickerOn[i] = false;
        if (i < yard->boxChecked.size()) yard->boxChecked[i] = false;
        sendHome(*b);
        // Holds the box still at home; TriggerScript later frees all but its rotation so it can
        // drop onto the belt.
        if (auto* body = b->getComponent<Rigidbody2D>()) body->setConstraints(FreezeAll);
    }
}

}  // namespace pb
