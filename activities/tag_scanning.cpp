/*
 * Carries one held thing with the primary pointer and turns a scanner dragged over a price tag
 * into an amount on the total. A press stores the thing in `selectedItem` and sets `stop`; each
 * move carries it and may test the tags. A readable tag takes the scanner out of the hand and
 * flies it there, then the price is added, the tag leaves the list and the owner's afterScan()
 * starts. `stop` stays set through that flight, so presses pick nothing up until the owner clears
 * it; a release without a read clears it at once.
 */
#include "activities/tag_scanning.h"

#include <algorithm>

#include "camera/camera_controller.h"
#include "core/sound_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(ScanningCheckout, Component) {
    f.field("scanner", &ScanningCheckout::scanner);
    f.field("scannerCollider", &ScanningCheckout::scannerCollider);
    f.field("scanLight", &ScanningCheckout::scanLight);
    f.field("tags", &ScanningCheckout::tags);
    f.field("amountText", &ScanningCheckout::amountText);
    f.field("scannerSound", &ScanningCheckout::scannerSound);
}

namespace {

void playEffect(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

// A missing object or box collider gives an empty box, which scanStep() treats as no overlap.
Bounds2 boxBounds(const GameObject* obj) {
    if (!obj) return {};
    auto* box = obj->getComponent<BoxCollider2D>();
    return box ? box->bounds() : Bounds2{};
}

}  // namespace

Vec3 ScanningCheckout::pointerInWorld() {
    Camera* cam = Camera::main();
    if (!cam) return {};
    Vec3 p = cam->screenToWorldPoint(Input::mousePosition());
    p.z = 0;
    return p;
}

bool ScanningCheckout::pressedOn(const GameObject* obj, Vec3 point) {
    if (!obj) return false;
    for (auto* c : obj->getComponents<Collider2D>()) {
        Bounds2 b = c->bounds();
        if (!b.isEmpty() && b.contains(point)) return true;
    }
    return false;
}

void ScanningCheckout::setSortingLayer(GameObject& thing, const std::string& layer) {
    for (auto* r : thing.getComponentsInChildren<SpriteRenderer>(true)) r->sortingLayerName = layer;
}

void ScanningCheckout::readPointer() {
    if (Input::getMouseButtonDown(0)) {
        OnTouchBegin();
    } else if (Input::getMouseButtonUp(0)) {
        OnTouchEnded();
        CameraController::stop = false;
    } else if (Input::getMouseButton(0)) {
        OnTouchMoved();
    }
}

void ScanningCheckout::OnTouchBegin() {
    // Recorded before the `stop` test, so `location` follows ignored presses too.
    location = pointerInWorld();
    if (stop) return;
    if (popUpOn) {
        pressInPopUp();
        return;
    }
    if (scanner && mayPickScanner() && pressedOn(scanner.get(), location)) pickUp(*scanner);
}

void ScanningCheckout::pickUp(GameObject& obj) {
    stop = true;
    selectedItem = &obj;
    if (SoundManager::instance) SoundManager::instance->PlayEffect(SoundManager::instance->buttonClick);
    setSortingLayer(obj, "PopUpDrag_Layer");
    previousPosition = obj.transform().position();
    lastPosition = previousPosition;
    // The view holds still while the finger carries the thing.
    CameraController::stop = true;
}

void ScanningCheckout::OnTouchMoved() {
    GameObject* thing = selectedItem.get();
    if (!thing) return;
    Vec3 p = pointerInWorld();
    thing->transform().setPosition(p);
    bool fired = false;
    // A finger at rest tests nothing; the first step is compared with the place where the thing
    // was picked up.
    if (p != lastPosition) {
        if (thing->name == scannerName())
            fired = scanStep();
        else
            fired = heldMoved(*thing);
    }
    if (!fired) lastPosition = p;
}

void ScanningCheckout::OnTouchEnded() {
    GameObject* thing = selectedItem.get();
    // After a read, letGo() has already emptied the hand, so the finger's release ends here: the
    // scanner keeps flying and `stop` stays set.
    if (!thing) return;
    thing->transform().setPosition(previousPosition);
    if (SoundManager::instance) SoundManager::instance->StopLoop();
    setSortingLayer(*thing, releaseLayer());
    CameraController::stop = false;
    selectedItem = nullptr;
    stop = false;
}

void ScanningCheckout::letGo() { selectedItem = nullptr; }

bool ScanningCheckout::scanStep() {
    const Bounds2 window = boxBounds(scannerCollider.get());
    if (window.isEmpty()) return false;
    // List order decides between overlapping tags: the first one that touches the window and has a
    // row of 0 or more is read, and at most one is read in a step.
    for (const Ref<GameObject>& tag : tags) {
        if (!tag) continue;
        const Bounds2 b = boxBounds(tag.get());
        if (b.isEmpty() || !b.intersects(window)) continue;
        const int row = readableRow(*tag);
        if (row < 0) continue;
        // The reference is taken before letGo() clears `selectedItem`, because the flight still
        // needs the scanner.
        GameObject& held = *selectedItem;
        letGo();
        const Vec3 t = tag->transform().position();
        Ref<ScanningCheckout> self = this;
        Ref<GameObject> read = tag;
        // A tag at (2, 3) sends the scanner to (3.5, 3). The checkout may be gone when the flight
        // ends, hence the test of `self`.
        Tween::move(held.transform(), Vec3(t.x + kBesideTag, t.y, 0), kFlightSeconds).onComplete([self, read, row] {
            if (self) self->tagReached(read, row);
        });
        return true;
    }
    return false;
}

void ScanningCheckout::tagReached(Ref<GameObject> tag, int row) {
    playEffect(scannerSound);
    if (scanLight) scanLight->setActive(true);
    sum += priceOf(row);
    showAmount();
    // The tag leaves the list before afterScan() starts, so a later scan cannot add its price
    // again.
    std::erase_if(tags, [&](const Ref<GameObject>& t) { return t.get() == tag.get(); });
    startCoroutine(afterScan());
}

Task ScanningCheckout::lightWait() {
    co_await wait(kLightSeconds);
    if (scanLight) scanLight->setActive(false);
}

void ScanningCheckout::flyHome(std::function<void()> arrived) {
    // Without a scanner there is no flight, and `arrived` is not called.
    if (!scanner) return;
    Ref<ScanningCheckout> self = this;
    Tween::move(scanner->transform(), prePosition, kFlightSeconds).onComplete([self, arrived = std::move(arrived)] {
        if (self) arrived();
    });
}

void ScanningCheckout::showAmount() {
    if (!amountText) return;
    if (auto* text = amountText->getComponent<UiText>()) text->text = std::to_string(sum);
}

}  // namespace pb
