#pragma once
// A machine with a switch: a tap on it starts its animation and its humming
// loop together, the next tap freezes the animation where it is and
// silences the loop. It reads the pointer itself every frame and answers
// only presses inside its own box collider. When `isSpriteBased` is set it
// also shows its on picture (entry 0 of `arrayOfSprite`) or its off picture
// (entry 1) on its own sprite renderer.
#include <vector>

#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class TurnAnimationOnWithSwitch : public Component {
public:
    // Carries the animator that runs while the switch is on.
    Ref<GameObject> animObject;
    AudioClipPtr tappingSound;
    // The loop that runs while the switch is on.
    AudioClipPtr ObjectSound;
    // The on picture (entry 0) and the off picture (entry 1).
    std::vector<SpritePtr> arrayOfSprite;
    // Switch the picture as well (the scene content may set it).
    bool isSpriteBased = false;

    // Starts off.
    void start() override;
    // Runs the tap test when the pointer went down this frame.
    void update() override;

    // The tap test and, inside its collider, the switch.
    void OnTouchBegin();

    bool isSwitchedOn() const { return isOn; }

private:
    void showPicture(bool on);

    bool isOn = false;
    Vec3 location{0, 0, 0};
};

}  // namespace pb
