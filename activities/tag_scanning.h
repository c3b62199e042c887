#pragma once
// The hand scanning of a checkout: a thing the checkout holds itself (the
// hand scanner, later the payment card) is pressed, dragged with the finger
// and let go, and the scanner reads the price tags it is moved over.
//
// How a checkout component uses it: derive from CardCheckout
// (activities/card_payment.h, which derives from this class), register it
// with PB_COMPONENT(YourCheckout, CardCheckout) so that it has the same scene
// fields, call readPointer() from update() while the checkout reads the
// pointer, and give the hooks below:
//   mayPickScanner()  whether a press on the scanner picks it up now
//   scannerName()     the name the held scanner is known by
//   readableRow(tag)  which list row a tag under the reading window pays for
//                     (-1: the tag is not read)
//   priceOf(row)      what a read tag adds to the total
//   afterScan()       the checkout's own sequence after a read (it starts with
//                     co_await lightWait(), and ends by clearing `stop` or by
//                     flyHome())
// The fields and the working state keep the names the checkouts share, so a
// scene fills every checkout the same way.
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class ScanningCheckout : public Component {
public:
    // The scanner's flight to a tag it read, and back home.
    static constexpr float kFlightSeconds = 1.f;
    // It stops this far to the right of the tag, at the tag's height.
    static constexpr float kBesideTag = 1.5f;
    // The scanner's light stays on this long after a read.
    static constexpr float kLightSeconds = 1.f;

    Ref<GameObject> scanner;          // the hand scanner (a 2D collider where it is pressed)
    Ref<GameObject> scannerCollider;  // its reading window (a box 2D collider)
    Ref<GameObject> scanLight;        // its light, on for a moment per read
    // The price tags still to read (box 2D colliders); a read tag leaves the list.
    std::vector<Ref<GameObject>> tags;
    Ref<GameObject> amountText;  // the running total (a UI text)
    AudioClipPtr scannerSound;

    // The checkout's own pointer steps (readPointer calls them).
    void OnTouchBegin();
    void OnTouchMoved();
    void OnTouchEnded();

    // For tests and the scene's other parts.
    bool isStopped() const { return stop; }
    GameObject* held() const { return selectedItem.get(); }
    int total() const { return sum; }
    bool inPopUpPhase() const { return popUpOn; }

protected:
    // One pointer step this frame, from the primary pointer: a press, else a
    // release, else a move while it is held. Every release also lets the
    // camera scroller go again.
    void readPointer();
    // Holds `obj`: presses wait, the click, the drag layer of the pop-up.
    void pickUp(GameObject& obj);
    // The held thing is let go where it is (it flies on by itself); presses
    // still wait until the flight's end clears `stop`.
    void letGo();
    // The scanner in flight home; `arrived` runs when it is there.
    void flyHome(std::function<void()> arrived);
    // The first part of every after-scan sequence: the light stays on a
    // moment, then goes off.
    Task lightWait();
    // Shows `sum` in the amount text.
    void showAmount();
    // The pointer in the world, z 0.
    static Vec3 pointerInWorld();
    // Whether a world point lies inside the bounds of an object's 2D collider.
    static bool pressedOn(const GameObject* obj, Vec3 point);
    // Puts every sprite of a thing (inactive parts too) on one sorting layer.
    static void setSortingLayer(GameObject& thing, const std::string& layer);

    // Hooks of the owner (see the top of this file).
    virtual bool mayPickScanner() const = 0;
    virtual const char* scannerName() const = 0;
    virtual int readableRow(const GameObject& tag) const = 0;
    virtual int priceOf(int row) = 0;
    virtual Task afterScan() = 0;
    // A press in the pop-up phase (the card machine takes it).
    virtual void pressInPopUp() {}
    // A move step of a held thing that is not the scanner; true when a test fired.
    virtual bool heldMoved(GameObject& thing) {
        (void)thing;
        return false;
    }
    // The sorting layer a released thing goes back to.
    virtual std::string releaseLayer() const { return "PopUp_Layer"; }

    // Working state shared by the checkouts.
    bool stop = true;              // presses are ignored while set
    Ref<GameObject> selectedItem;  // the scanner or the card being held
    Vec3 location{};               // the pointer in the world at the last press
    Vec3 previousPosition{};       // where the held thing was picked up
    Vec3 lastPosition{};           // the held thing after the previous move step
    Vec3 prePosition{};            // the scanner's home
    int sum = 0;                   // the running total
    bool popUpOn = false;          // the card machine phase has begun

private:
    // A move step of the held scanner: the first readable tag under its
    // window is read. True when one was.
    bool scanStep();
    void tagReached(Ref<GameObject> tag, int row);
};

}  // namespace pb
