#pragma once
// Placement reactions: small components that sit on a drop area and answer
// when a thing has arrived on one of its points (the area's OnObjectPlaced,
// raised when the thing's glide onto the point completes, so the thing is the
// point's first child by then). A coin slot shows the ticket buttons, a scale
// shows the animal's weight, an area grows a little under a hat, a sticker
// sticks. Each listens only to the area on its own object, and only while it
// is enabled.
//
// The class-level flags here keep their values from scene to scene for the
// whole run, like the other class-level state of the game.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class PlacingObjectData;

// The shared part of every reaction: subscribing to the own area's event.
class PlacementReaction : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    // `parentX` is the point that has just received a thing (its first child).
    virtual void OnObjectPlaced(Transform* parentX) = 0;

protected:
    // The thing on the point (its first child), or null when it has gone already.
    static Transform* placedThing(Transform* parentX);
    // Logs the placed thing's name, as every reaction but the jar's and the sticker's does.
    static void logPlaced(const char* who, Transform* thing);

private:
    Ref<PlacingObjectData> subscribedTo;
};

// A coin slot that becomes a handle: every drop plays the slot sound; a coin
// shows the handle and takes the slot (and its area) away.
class handleHandler : public PlacementReaction {
public:
    Ref<GameObject> handle;
    AudioClipPtr slotSound;
    void OnObjectPlaced(Transform* parentX) override;
};

// An area that grows a little when a hat lands on it, and stays grown.
class hatHandler : public PlacementReaction {
public:
    static constexpr float kHatScale = 1.25f;
    void OnObjectPlaced(Transform* parentX) override;
};

// A jar that is closed by the coin on its lid point: that coin stays, the
// jar's front takes no more drops, and the activity of the scene learns the
// lid is on.
class jarLidScript : public PlacementReaction {
public:
    // The point whose coin closes the jar, and the scenes that care.
    static constexpr const char* kLidPointName = "coinPoint (5)";
    static constexpr const char* kCargoScene = "9. Cargo Scene";
    static constexpr const char* kResturantScene = "3. Resturant Scene";

    Ref<GameObject> jarFront;
    // Coins of the jar; kept for the scene content, the reaction does not read it.
    std::vector<Ref<GameObject>> coins;
    void OnObjectPlaced(Transform* parentX) override;
};

// Whether the lid is on the coin jar of the cargo yard and of the restaurant
// counter: the one storage behind each activity's `useLid`
// (CargoScript::useLid, ResturantScript::useLid). The jars start closed; a tap
// on the lid clears the flag, the lid put back on its point sets it again.
struct JarLidFlags {
    static inline bool cargoUseLid = true;
    static inline bool resturantUseLid = true;
};

// An area that grows a little when glasses land on it.
class placeGlassesHandler : public PlacementReaction {
public:
    static constexpr float kGlassesScale = 1.1f;
    void OnObjectPlaced(Transform* parentX) override;
};

// A seat: anything placed on it means someone is seated (read by the
// examination tools, cleared when the seat is found empty).
class seatScript : public PlacementReaction {
public:
    static inline bool seating = false;
    void OnObjectPlaced(Transform* parentX) override;
};

// An area where each new thing is drawn above all things put on such areas
// before: the thing's sprite and its first child's sprite get the next two
// orders. Their sorting layers stay.
class sortingOrderScript : public PlacementReaction {
public:
    static constexpr int kStartOrder = 11;
    static inline int highestSortingOrder = kStartOrder;
    void OnObjectPlaced(Transform* parentX) override;
};

// A sticker sheet: a sticker put on it stays where it was put.
class stickerHandler : public PlacementReaction {
public:
    void OnObjectPlaced(Transform* parentX) override;
};

// A ticket slot: every drop plays the slot sound; a coin shows the ticket buttons.
class ticketSlotScript : public PlacementReaction {
public:
    std::vector<Ref<GameObject>> ticketButton;
    AudioClipPtr slotSound;
    void OnObjectPlaced(Transform* parentX) override;
};

// A scale: an animal put on it shows its weight on the text of `txt`; a thing
// that is not in the table leaves the last weight shown.
class weighScript : public PlacementReaction {
public:
    Ref<GameObject> txt;
    void OnObjectPlaced(Transform* parentX) override;
    // The weight shown for an animal's name; empty for a name not in the table.
    static std::string weightOf(const std::string& animal);
};

}  // namespace pb
