#pragma once
// The card machine that ends a checkout: the child drags the payment card
// into the slot, the card slides in, the PIN prompt and its hint show, the
// child types the PIN on the number pad and presses "Ok", the slip prints,
// and a tap on the slip ends the payment.
//
// How a checkout component uses it: derive from CardCheckout and register
// with PB_COMPONENT(YourCheckout, CardCheckout): the component then has the
// card machine's scene fields and the `buttonPressed` operation the pad keys
// call (copy the template content/templates/CardMachine.json and bind its
// keys to your component, docs/shops.md). To open the pop-up: set `popUpOn`,
// call openCardMachine() (shows the pop-up and the keys, clears `stop`); the
// card and slip presses then come through readPointer(). When the slip is
// taken, exitPopUp() is called: the owner's ending. The held card is dragged
// by the pieces of activities/tag_scanning.h.
#include <optional>
#include <string>
#include <vector>

#include "activities/tag_scanning.h"
#include "platform/anim/animator.h"

namespace pb {

class CardCheckout : public ScanningCheckout {
public:
    // The pad takes at most this many keys.
    static constexpr int kMaxKeys = 4;
    // The card waits, then slides into the machine.
    static constexpr float kSlideWait = 0.8f;
    static constexpr float kSlideSeconds = 0.6f;
    // The card and the slip each travel this far up.
    static constexpr float kRise = 2.f;
    // The slip starts printing after this wait and takes this long.
    static constexpr float kPrintWait = 1.f;
    static constexpr float kPrintSeconds = 1.f;

    Ref<GameObject> cardMachinePopUp;
    // The pad's keys (UI buttons): shown and hidden, made interactable and not, together.
    std::vector<Ref<GameObject>> numberButtons;
    Ref<GameObject> card;      // "Card": a 2D collider and a sprite
    Ref<GameObject> cardSlot;  // a box 2D collider
    Ref<GameObject> slip;      // a 2D collider
    Ref<GameObject> pinText;   // the PIN prompt
    Ref<GameObject> numText1;  // the masked digits (a UI text)
    Ref<GameObject> pinHintText;
    Ref<GameObject> showText;  // shown once the PIN is accepted
    std::string pinNumber;
    AudioClipPtr cardInsertSound;
    AudioClipPtr slipSound;  // looped while the slip prints
    AudioClipPtr completeSound;
    Ref<ParticleSystem> completePS;
    // Heard on every press of a pad key.
    AudioClipPtr keySound;
    // Where a card dropped on the slot is put, in the pop-up's own space (the
    // pop-up travels with the view, so the card's place goes with it).
    Vec3 cardInsertPoint{-0.02f, -3.62f, 0};

    // The number pad: a digit, "Clear" or "Ok".
    void buttonPressed(std::string num);

    // For tests.
    bool isCardInserted() const { return cardInserted; }
    bool mayTakeSlip() const { return takeSlip; }
    int keysTyped() const { return numberCount; }

protected:
    // Shows the pop-up and every key, and lets presses in.
    void openCardMachine();
    // Hides the pop-up and every key.
    void closeCardMachine();
    // The owner's ending once the slip is taken.
    virtual Task exitPopUp() = 0;

    void pressInPopUp() override;
    bool heldMoved(GameObject& thing) override;

    bool cardInserted = false;
    std::optional<std::string> number;  // the keys typed; none before the first
    int numberCount = 0;
    bool takeSlip = false;

private:
    Task halt();
    Task halt1();
    void setKeysInteractable(bool on);
    void setMasked(const std::string& text);
};

}  // namespace pb
