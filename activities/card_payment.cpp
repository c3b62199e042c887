/*
 * Runs the payment as a chain in which each step opens the next. heldMoved() catches the dragged
 * card over the slot and starts halt(), whose tween sets `cardInserted` and wakes the keys.
 * buttonPressed() then collects the PIN and on a match starts halt1(), whose tween sets
 * `takeSlip`, and pressInPopUp() accepts the slip and starts exitPopUp(). The two flags decide
 * what a press may hit; `number`, `numberCount` and the masked text have to change together.
 */
#include "activities/card_payment.h"

#include "core/sound_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(CardCheckout, ScanningCheckout) {
    f.field("cardMachinePopUp", &CardCheckout::cardMachinePopUp);
    f.field("numberButtons", &CardCheckout::numberButtons);
    f.field("card", &CardCheckout::card);
    f.field("cardSlot", &CardCheckout::cardSlot);
    f.field("slip", &CardCheckout::slip);
    f.field("pinText", &CardCheckout::pinText);
    f.field("numText1", &CardCheckout::numText1);
    f.field("pinHintText", &CardCheckout::pinHintText);
    f.field("showText", &CardCheckout::showText);
    f.field("pinNumber", &CardCheckout::pinNumber);
    f.field("cardInsertSound", &CardCheckout::cardInsertSound);
    f.field("slipSound", &CardCheckout::slipSound);
    f.field("completeSound", &CardCheckout::completeSound);
    f.field("completePS", &CardCheckout::completePS);
    f.field("cardInsertPoint", &CardCheckout::cardInsertPoint);
    f.field("keySound", &CardCheckout::keySound);
    pb::operation(f, "buttonPressed", &CardCheckout::buttonPressed);
}

namespace {

void show(const Ref<GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

void playEffect(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

}  // namespace

void CardCheckout::openCardMachine() {
    show(cardMachinePopUp, true);
    for (const Ref<GameObject>& key : numberButtons) show(key, true);
    stop = false;
}

void CardCheckout::closeCardMachine() {
    show(cardMachinePopUp, false);
    for (const Ref<GameObject>& key : numberButtons) show(key, false);
}

// Until the card is in, a press can only pick up the card; the slip is tested after that, and only
// once halt1() has set `takeSlip`. With no card bound, the press goes straight to the slip test.
void CardCheckout::pressInPopUp() {
    if (card && !cardInserted) {
        if (pressedOn(card.get(), location)) pickUp(*card);
        return;
    }
    if (!takeSlip || !pressedOn(slip.get(), location)) return;
    show(slip, false);
    // Cleared before the ending starts, so a second tap on the slip cannot start exitPopUp()
    // again.
    takeSlip = false;
    if (completePS) {
        completePS->transform().setPosition(slip->transform().position());
        completePS->play();
    }
    playEffect(completeSound);
    stop = true;
    show(showText, false);
    startCoroutine(exitPopUp());
}

bool CardCheckout::heldMoved(GameObject& thing) {
    if (thing.name != "Card" || !cardSlot) return false;
    auto* slot = cardSlot->getComponent<BoxCollider2D>();
    auto* picture = thing.getComponent<SpriteRenderer>();
    if (!slot || !picture) return false;
    const Bounds2 slotBounds = slot->bounds();
    if (slotBounds.isEmpty() || !slotBounds.intersects(picture->bounds())) return false;
    letGo();
    setSortingLayer(thing, "PopUp_Layer");
    // The pop-up may stand anywhere, so its local point is turned into a world point before the
    // card is placed; without a pop-up the value is used as a world point.
    const Vec3 insert =
        cardMachinePopUp ? cardMachinePopUp->transform().transformPoint(cardInsertPoint) : cardInsertPoint;
    thing.transform().setPosition(Vec3(insert.x, insert.y, 0));
    startCoroutine(halt());
    return true;
}

Task CardCheckout::halt() {
    co_await wait(kSlideWait);
    if (cardInserted || !card) co_return;
    playEffect(cardInsertSound);
    Transform& t = card->transform();
    // The callback runs after this coroutine has ended, so it holds a Ref and tests it before
    // touching the component.
    Ref<CardCheckout> self = this;
    Tween::moveY(t, t.position().y + kRise, kSlideSeconds).onComplete([self] {
        if (!self) return;
        self->cardInserted = true;
        show(self->pinText, true);
        show(self->numText1, true);
        show(self->pinHintText, true);
        self->setKeysInteractable(true);
        self->stop = false;
    });
}

void CardCheckout::buttonPressed(std::string num) {
    playEffect(keySound);
    if (num == "Clear") {
        number.reset();
        numberCount = 0;
        setMasked("");
        return;
    }
    if (num == "Ok") {
        // An unset `number` equals no string, so "Ok" before the first key does nothing, even with
        // an empty `pinNumber`. A wrong PIN also ends here, and the typed keys stay until "Clear".
        if (number != pinNumber) return;
        numberCount = 0;
        number.reset();
        setMasked("");
        show(pinText, false);
        show(pinHintText, false);
        show(numText1, false);
        show(showText, true);
        setKeysInteractable(false);
        startCoroutine(halt1());
        return;
    }
    // After the keys 1, 2, 3 and 4 the count is 4, so 4 > 3 holds and a fifth key is dropped.
    if (numberCount > kMaxKeys - 1) return;
    number = number.value_or("") + num;
    std::string masked = "*";
    // The first key replaces whatever text stood there; later ones add a star to the text shown,
    // so the third turns "**" into "***".
    if (numberCount > 0 && numText1)
        if (auto* text = numText1->getComponent<UiText>()) masked = text->text + "*";
    setMasked(masked);
    numberCount++;
}

Task CardCheckout::halt1() {
    co_await wait(kPrintWait);
    if (!slip) co_return;
    if (SoundManager::instance) SoundManager::instance->PlayLoop(slipSound);
    Transform& t = slip->transform();
    Ref<CardCheckout> self = this;
    Tween::moveY(t, t.position().y + kRise, kPrintSeconds).onComplete([self] {
        if (!self) return;
        if (SoundManager::instance) SoundManager::instance->StopLoop();
        self->takeSlip = true;
        self->stop = false;
    });
}

void CardCheckout::setKeysInteractable(bool on) {
    for (const Ref<GameObject>& key : numberButtons)
        if (key)
            if (auto* button = key->getComponent<UiButton>()) button->interactable = on;
}

void CardCheckout::setMasked(const std::string& text) {
    if (!numText1) return;
    if (auto* t = numText1->getComponent<UiText>()) t->text = text;
}

}  // namespace pb
