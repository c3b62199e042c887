#pragma once
// A spawner that hands out one thing per tap: a box of fruit, a paper
// dispenser, a stack of bags at the till. Its things wait (hidden or not)
// and cannot be carried until handed out; then each is an ordinary thing to
// carry. A spawner that does not start again hands out what is left in its
// box (its second child) on each further tap, until one child is left.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class ObjectGenerator : public Component {
public:
    // The things it hands out, in order; each carries an Interactable.
    std::vector<Ref<GameObject>> arrayOfObjectsHolding;
    bool isObjectToHideAutoAtStart = false;
    // The next thing to hand out; the state saver keeps it.
    int currentIndexToActive = 0;
    // Where a handed-out thing is put down.
    Ref<Transform> instantiationPoint;
    // Start again from the first thing once all are out.
    bool isGenerateInfinite = true;
    // The handed-out thing goes straight into the finger that tapped.
    bool isObjectPickWhenClick = false;
    AudioClipPtr tappingSound;

    // Holds its things still and, when asked, out of sight.
    void start() override;
    // A press on its collider hands out the next thing.
    void onPointerDown() override;
    // The end of that press lets the view scroll again.
    void onPointerUp() override;

    // The tap action: holds the view still and hands out the next thing
    // unless a thing is being carried.
    void GenerateObject();

private:
    void handOut(GameObject& item);
    void handOutLeftover();
};

}  // namespace pb
