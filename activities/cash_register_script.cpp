/*
 * Runs one activity from the first scanned tag to the way-on button, as a set of hooks and
 * coroutines on top of CardCheckout. Each frame only reads the pointer. After a read, halt2 either
 * frees the scanner for the next tag or sends it home and opens the payment. Once the payment
 * ends, exitPopUp closes the machine, unlocks the scene, plays the ending and starts nextScene.
 * The flags stop and popUpOn carry the current stage between these steps.
 */
#include "activities/cash_register_script.h"

#include "ads/mob_ads_network.h"
#include "core/interactable.h"
#include "core/sound_manager.h"
#include "interactables/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(CashRegisterScript, CardCheckout) {
    f.field("tapObject", &CashRegisterScript::tapObject);
    f.field("dragObject", &CashRegisterScript::dragObject);
    f.field("characterObject", &CashRegisterScript::characterObject);
    f.field("buttons", &CashRegisterScript::buttons);
    f.field("button", &CashRegisterScript::button);
    f.field("endSound", &CashRegisterScript::endSound);
    f.field("endPS", &CashRegisterScript::endPS);
}

void CashRegisterScript::start() {
    cardInserted = false;
    popUpOn = false;
    takeSlip = false;
    stop = false;
    sum = 0;
    numberCount = 0;
    number.reset();
    // Records the scanner's resting position before update has read any press that could move it.
    if (scanner) prePosition = scanner->transform().position();
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
}

void CashRegisterScript::update() { readPointer(); }

// The row is ignored. The integer range leaves out its upper end, so the bounds 3 and 9 + 1 = 10
// give prices 3 to 9.
int CashRegisterScript::priceOf(int) { return Random::range(kLowestPrice, kHighestPrice + 1); }

Task CashRegisterScript::halt2() {
    co_await lightWait();
    if (!tags.empty()) {
        stop = false;
        co_return;
    }
    // The flight ends later, possibly after this component is gone; the Ref is then empty and the
    // payment is not opened.
    Ref<CashRegisterScript> self = this;
    flyHome([self] {
        if (self) self->openPayment();
    });
}

void CashRegisterScript::openPayment() {
    if (scanner) setSortingLayer(*scanner, "Default_Layer");
    // Set before the machine opens, since releaseLayer reads it to put things let go on the
    // pop-up's layer.
    popUpOn = true;
    openCardMachine();
}

Task CashRegisterScript::exitPopUp() {
    co_await wait(kExitWait);
    closeCardMachine();
    unlock();
    // The view keeps scrolling: the far end of the shop stays in reach once
    // the till is done (stopping the scroller here would strand it).
    popUpOn = false;
    stop = true;
    done = true;
    TaskComplete();
    // Runs as its own coroutine: with both waits at 1 second, the button shows about 2 seconds
    // after exitPopUp began.
    startCoroutine(nextScene());
}

void CashRegisterScript::unlock() {
    for (const Ref<GameObject>& g : tapObject)
        if (g)
            if (auto* c = g->getComponent<Collider2D>()) c->setEnabled(true);
    for (const Ref<GameObject>& g : dragObject)
        if (g)
            if (auto* i = g->getComponent<Interactable>()) i->isAllowToDrag = true;
    for (const Ref<GameObject>& g : characterObject)
        if (g)
            if (auto* c = g->getComponent<CharacterManager>()) c->isAllowToDrag = true;
    for (const Ref<GameObject>& g : buttons)
        if (g) g->setActive(true);
}

Task CashRegisterScript::nextScene() {
    co_await wait(kButtonWait);
    if (button) button->setActive(true);
}

void CashRegisterScript::TaskComplete() {
    SoundManager* sounds = SoundManager::instance.get();
    if (sounds && endSound) sounds->PlayEffect(endSound);
    if (endPS) endPS->play();
    // An empty list is skipped, as there would be no element to index; five cheers would give
    // indices 0 to 4.
    if (sounds && !sounds->arrayOfCheerUps.empty())
        sounds->PlayEffect(
            sounds->arrayOfCheerUps[Random::range(0, static_cast<int>(sounds->arrayOfCheerUps.size()))]);
}

}  // namespace pb
