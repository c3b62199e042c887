#pragma once
// The cargo yard's activity, on the main camera's object (the yard's other
// parts find it there). It reads the pointer itself and answers a press on
// the ticket machine's buttons, the coin jar's lid, the boxes' tap areas and
// the full truck; every frame it keeps the coins in the closed jar, notes
// which boxes carry a sticker, and restarts the belt once a rejected box has
// been taken off it.
//
// The per-box lists are parallel: entry i of each (and of the scanner's
// `boxes` and the truck's `box`) is the same box. Children 0, 1 and 2 of a box
// are its inside parts, shown only while it is open; child 2 holds the item
// (its first child is the item's placing point).
#include <string>
#include <vector>

#include "activities/coin_jar.h"
#include "interactables/placement_reactions.h"
#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class CargoScript : public Component {
public:
    const char* typeName() const override { return "CargoScript"; }

    // Class-level, kept for the whole run, so they carry over between visits.
    // The lid is on the coin jar (stored with the jar's reaction, which sets it).
    static inline bool& useLid = JarLidFlags::cargoUseLid;
    // Boxes loaded into the truck so far.
    static inline int boxCount = 0;
    // The truck is full and waits for the tap that sends it off.
    static inline bool pressTruck = false;
    // The belt is stopped for a rejected box.
    static inline bool defectBoxFound = false;

    // The belt's speed while running.
    static constexpr float kBeltSpeed = 3;
    // From the tap on the full truck to its engine and drive.
    static constexpr float kTruckStartSeconds = 1;

    std::vector<Ref<GameObject>> box;
    std::vector<Ref<GameObject>> boxCol;  // each box's tap area (a box collider)
    SpritePtr boxSprite, boxOpenSprite;
    std::vector<bool> boxOpen;
    std::vector<bool> stickerOn;
    std::vector<bool> boxChecked;  // set by the scanner, read by the truck
    std::vector<Ref<GameObject>> placingTagObject;  // each box's sticker point

    std::vector<Ref<GameObject>> ticketButton;
    std::vector<Ref<GameObject>> ticket;  // what each button prints
    Ref<GameObject> openTruck;            // with a box collider
    Ref<GameObject> closeTruck;           // with the animator that drives it away

    Ref<GameObject> jarLid;
    Ref<GameObject> jarFront;
    std::vector<Ref<GameObject>> coins;

    Ref<GameObject> machinePlacingObject;  // its children: the boxes on the belt
    Ref<GameObject> conveyer;              // with the surface effector
    Ref<GameObject> wheel;                 // with the turning animator
    Ref<AudioSource> truckSound, conveyerSound;
    AudioClipPtr lidSound, completeSound;
    Ref<ParticleSystem> completePS;

    // Asks for a full-screen advert; a jar left open last time is open again.
    void start() override;
    // The press (when the pointer went down this frame), then the every-frame rules.
    void update() override;

    // Every test of a press at `point` (world, z 0), in order.
    void press(Vec3 point);
    // Index of a box in the per-box lists by its name; -1 when it is none of them.
    int boxIndex(const std::string& name) const;
    // Sets the belt running (speed, sound, wheel) or stopped.
    static void runBelt(GameObject* conveyer, AudioSource* sound, GameObject* wheel, float speed);

private:
    void pressTicketMachine(Vec3 point);
    void pressBoxes(Vec3 point);
    void pressTruckToLeave(Vec3 point);
    void noteStickers();
    void waitForRejectedBox();
    Task sendTruckOff();
    CoinJar::Parts jarParts();

    CoinJar jar{useLid};
};

}  // namespace pb
