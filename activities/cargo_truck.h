#pragma once
// The truck's loading trigger in the cargo yard: a box that has passed the
// scanner goes into the truck as it is carried (or rides) in; one that has
// not stays out. When the truck holds its number of boxes, the trigger goes
// and the truck waits for the tap that sends it off (CargoScript).
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class TruckScript : public Component {
public:
    const char* typeName() const override { return "TruckScript"; }

    std::vector<Ref<GameObject>> box;  // in the per-box order of CargoScript
    int maximumNumberOfBoxex = 4;      // boxes that fill the truck
    AudioClipPtr completeSound;
    Ref<ParticleSystem> completePS;

    void onTriggerEnter(Collider2D* other) override;
};

// The truck back from its drive (the end of the drive clip calls
// `truckBack`): the open, empty truck stands at the belt again with its
// loading trigger, and the boxes it took are back on the floor, emptied, their
// things and stickers back in their places, to be checked again. Without it
// the yard would stay without a truck and without its boxes for good, even
// on later visits.
class TruckReturn : public Component {
public:
    const char* typeName() const override { return "TruckReturn"; }

    Ref<GameObject> openTruck, closeTruck;
    Ref<GameObject> loadingTrigger;  // with the TruckScript

    void truckBack();
};

}  // namespace pb
