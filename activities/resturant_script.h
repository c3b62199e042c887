#pragma once
// The restaurant counter's candy machine and coin jar. A coin dropped in the
// machine's slot shows its handle (the slot's handleHandler does that); a tap
// on the handle drops a random candy inside the machine, and when the drop's
// animation ends (its event calls AnimationScript.candyAnimation) a copy of
// the matching candy object is delivered in the tray and the slot comes back
// for the next coin. The jar's lid lifts on a tap as in the cargo yard.
// Reads the pointer itself every frame (a press only).
#include <string>
#include <vector>

#include "activities/coin_jar.h"
#include "interactables/placement_reactions.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class ResturantScript : public Component {
public:
    // Process-wide, kept from visit to visit: the jar is closed (its lid
    // answers a tap, coins in it stay put). The jar's lid reaction sets it.
    static inline bool& useLid = JarLidFlags::resturantUseLid;
    // Set when the candy's drop animation has ended; the machine delivers on its next frame.
    static inline bool animationComplete = false;

    // The coin jar: its lid, its drop area and the coins.
    Ref<GameObject> jarLid;
    Ref<GameObject> jarFront;
    std::vector<Ref<GameObject>> coins;
    // The machine's handle, hidden until a coin goes in.
    Ref<GameObject> handle;
    // The candy that drops inside the machine (a picture with an animator).
    Ref<GameObject> candy;
    // The candy pictures, and the candy object that matches each (standing
    // where a candy is delivered, hidden).
    std::vector<SpritePtr> candySprite;
    std::vector<Ref<GameObject>> candyObject;
    // The coin slot's drop area, hidden while a candy is being made.
    Ref<GameObject> coinSlot;
    AudioClipPtr lidSound;
    // Heard as the handle turns, and as the candy tumbles down into the tray.
    AudioClipPtr handleSound;
    AudioClipPtr dropSound;

    // Requests the full-screen advert as the counter opens; a jar left open
    // on the last visit is open again.
    void start() override;
    void update() override;

    // The press: the jar lid, then the handle.
    void OnTouchBegin();
    // A candy for `count` pictures: from 0 up to, not including, count - 1
    // (so the last picture drops only when it is the only one).
    static int drawCandy(int count);
    // The candy drawn last.
    int lastCandy() const { return index; }

private:
    void pressHandle();
    void deliverCandy();
    CoinJar::Parts jarParts() const;
    void returnSpentCoins();

    Vec3 location{0, 0, 0};
    int index = 0;
};

}  // namespace pb
