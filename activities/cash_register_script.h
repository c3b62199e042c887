#pragma once
// The till of the cash register: the child scans every price tag lying in the
// shop with the hand scanner ("Scanner"), each read adding a random price to
// the till's total; once the last tag is read and the scanner is home, the
// card machine opens at once (card into the slot, PIN, slip), and taking the
// slip ends with cheers and, a second later, the way-on button.
//
// The scanner can be picked up from the scene's first frame: nothing is
// locked and the view may scroll meanwhile, and still after the payment. The scanning and the card machine
// are the shared checkout pieces (activities/tag_scanning.h,
// activities/card_payment.h); this component gives what is its own: any tag
// is readable, a read adds 3 to 9, and the endings.
#include <vector>

#include "activities/card_payment.h"

namespace pb {

class CashRegisterScript : public CardCheckout {
public:
    // A read tag adds a price from kLowestPrice to kHighestPrice, both included.
    static constexpr int kLowestPrice = 3;
    static constexpr int kHighestPrice = 9;
    // The ending: the pop-up closes this long after the slip is taken, and
    // the way-on button shows this long after that.
    static constexpr float kExitWait = 1.f;
    static constexpr float kButtonWait = 1.f;

    // Put back in reach once the payment is over: the colliders of tap-driven
    // things, the drag permission of things to carry and of characters, the
    // scene's buttons.
    std::vector<Ref<GameObject>> tapObject;
    std::vector<Ref<GameObject>> dragObject;
    std::vector<Ref<GameObject>> characterObject;
    std::vector<Ref<GameObject>> buttons;
    // The way on, shown at the end (what its tap does is the scene's).
    Ref<GameObject> button;
    AudioClipPtr endSound;
    Ref<ParticleSystem> endPS;

    void start() override;
    void update() override;

    // The end-of-activity effects: the end sound and particles, then a cheer
    // drawn from the sound manager's cheers.
    void TaskComplete();

    // For tests: the payment is over (presses do nothing any more).
    bool isDone() const { return done; }

protected:
    bool mayPickScanner() const override { return static_cast<bool>(scanner); }
    const char* scannerName() const override { return "Scanner"; }
    // Every tag under the reading window is read; no list to match.
    int readableRow(const GameObject&) const override { return 0; }
    int priceOf(int row) override;
    // A thing let go goes back on the pop-up's layer in the payment; the
    // scanner, let go while scanning, on its own layer above the room (on
    // "Default" the counter it rests on would hide it).
    std::string releaseLayer() const override { return popUpOn ? "PopUp_Layer" : "Default_Layer"; }
    Task afterScan() override { return halt2(); }
    Task exitPopUp() override;

private:
    // After a read: the light goes off; then the next tag, or home and pay.
    Task halt2();
    // The scanner is home after the last tag: straight into the payment.
    void openPayment();
    // Everything a child touches is in reach again.
    void unlock();
    Task nextScene();

    bool done = false;
};

}  // namespace pb
