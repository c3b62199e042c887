/*
 * Judges each box that enters the trigger and stops the belt for the ones it turns down. check()
 * reads the item's tag and the box's sticker flag, shows the marks, and either sets `boxChecked`
 * for the truck or calls reject(). From there the work passes to CargoScript through two
 * class-level values: `defectBoxName` says which box to wait for, and `defectBoxFound`, set by
 * stopBelt(), says that the waiting has begun.
 */
#include "activities/cargo_scanner.h"

#include "activities/cargo_script.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(scanBoxes, Component) {
    f.field("boxes", &scanBoxes::boxes);
    f.field("tick", &scanBoxes::tick);
    f.field("cross", &scanBoxes::cross);
    f.field("text", &scanBoxes::text);
    f.field("weapons", &scanBoxes::weapons);
    f.field("conveyer", &scanBoxes::conveyer);
    f.field("conveyerSound", &scanBoxes::conveyerSound);
    f.field("wheel", &scanBoxes::wheel);
}

PB_CLASS_STATE_RESET(scanBoxes, { scanBoxes::defectBoxName.clear(); });

namespace {

void show(const Ref<GameObject>& g, bool on) {
    if (g) g->setActive(on);
}

}  // namespace

CargoScript* scanBoxes::cargo() {
    Camera* cam = Camera::main();
    return cam ? cam->gameObject().getComponent<CargoScript>() : nullptr;
}

GameObject* scanBoxes::contentOf(GameObject& box) {
    Transform* inside = box.transform().child(2);
    Transform* point = inside ? inside->child(0) : nullptr;
    Transform* item = point ? point->child(0) : nullptr;
    return item ? &item->gameObject() : nullptr;
}

void scanBoxes::onTriggerEnter(Collider2D* other) {
    if (!other) return;
    GameObject& box = other->gameObject();
    Transform* parent = box.transform().parent();
    // A box carried through the trigger under some other parent is not checked.
    if (!parent || parent->gameObject().name != kBeltHolderName) return;
    check(box);
}

void scanBoxes::check(GameObject& box) {
    GameObject* content = contentOf(box);
    if (!content) {
        show(tick, false);
        show(cross, true);
        reject(box.name);
        return;
    }
    if (content->compareTag("Safe")) {
        CargoScript* yard = cargo();
        int i = -1;
        for (size_t k = 0; k < boxes.size(); ++k)
            if (boxes[k] && boxes[k]->name == box.name) {
                i = static_cast<int>(k);
                break;
            }
        // A box missing from `boxes` has no sticker flag to look up, so it gets neither a mark nor
        // a rejection.
        if (i < 0) return;
        // With no CargoScript on the main camera, or a list too short for `i`, the box counts as
        // having no sticker.
        if (yard && static_cast<size_t>(i) < yard->stickerOn.size() && yard->stickerOn[i]) {
            show(tick, true);
            show(cross, false);
            if (static_cast<size_t>(i) < yard->boxChecked.size()) yard->boxChecked[i] = true;
            return;
        }
        show(text, true);
        reject(box.name);
        return;
    }
    if (content->compareTag("Dangerous")) {
        show(tick, false);
        show(cross, true);
        for (size_t k = 0; k < weapons.size(); ++k)
            if (weapons[k] && weapons[k]->name == content->name) {
                weapons[k]->setActive(true);
                // Remembered so that onTriggerExit() can hide the same picture.
                index = static_cast<int>(k);
                break;
            }
        reject(box.name);
    }
}

void scanBoxes::reject(const std::string& boxName) {
    CargoScript::runBelt(conveyer.get(), conveyerSound.get(), wheel.get(), kBackSpeed);
    // Stored before the wait, so the name is ready when stopBelt() raises the flag and CargoScript
    // starts looking for that box.
    defectBoxName = boxName;
    startCoroutine(stopBelt());
}

Task scanBoxes::stopBelt() {
    co_await wait(kBackSeconds);
    // Raised only after the backward run; set earlier, it could let CargoScript restart the belt
    // while it is still backing up.
    CargoScript::defectBoxFound = true;
    CargoScript::runBelt(conveyer.get(), conveyerSound.get(), wheel.get(), 0);
}

void scanBoxes::onTriggerExit(Collider2D*) {
    show(tick, false);
    show(cross, false);
    show(text, false);
    if (index >= 0 && static_cast<size_t>(index) < weapons.size()) show(weapons[index], false);
}

}  // namespace pb
