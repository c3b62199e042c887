#pragma once
// The street's choice of a building. A tap on a building cheers, sparkles,
// makes the building hop, and after a short pause leads into that
// building's scene by its catalogue number; once one is chosen the street
// takes no further taps. The back key goes back to the main menu.
//
// A tap is a finger that goes down and comes up again without scrolling
// the street: a drag that starts on a building slides the street and
// enters nothing (the street is wider than the screen, and most of it is
// buildings).
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class SelectionScene : public Component {
public:
    const char* typeName() const override { return "SelectionScene"; }
    // A finger that travels farther than this (world units) between down
    // and up is a drag, not a tap.
    static constexpr float kTapSlop = 0.45f;
    // Seconds from the tap to the cheer, and from the cheer to the cover.
    static constexpr float kCheerDelay = 1.f;
    static constexpr float kCoverDelay = 0.8f;

    // The buildings: each with a 2D box collider and its name.
    std::vector<Ref<GameObject>> selectBuilding;
    // Parallel to selectBuilding: the catalogue number of each one's scene.
    std::vector<int> buildingSceneNumber;
    // Heard at the tap (one at random) and at the cheer after it.
    std::vector<AudioClipPtr> audioClipList;
    std::vector<AudioClipPtr> cheerUpSounds;
    // One of these sparkles at the chosen building.
    std::vector<Ref<ParticleSystem>> effectPS;

    void update() override;
    // The tap test at the pointer: chooses the building under it, if any and
    // none is chosen yet.
    void OnTouchBegin();

    // A building has been chosen (for tests).
    bool isStopped() const { return stop; }

private:
    Task GoToScene(int index);
    void hop(GameObject& building);
    bool shouldGoToMenu() const;

    Vec3 location{0, 0, 0};
    bool stop = false;
    // The finger under way: where it went down (world) and where the view was.
    bool pressed = false;
    Vec3 pressedAt{0, 0, 0};
    float viewXAtPress = 0;
};

}  // namespace pb
