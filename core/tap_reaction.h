#pragma once
// The answer of a thing that is not carried to a tap: a door opens a little
// and closes, a star spins and chimes, a gift shakes. On a press on its
// object's collider it plays its sound through the SoundManager and its clip
// on the object's Animator, at once (a child waits for nothing). A short
// cool-down keeps a drumming finger from restarting the motion every frame.
// An object that holds a thing to carry (a swing with a duckling on it)
// stays quiet: the press is meant for the thing on it.
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class TapReaction : public Component {
public:
    // Seconds after a reaction during which further taps are not answered.
    static constexpr float kDefaultCoolDown = 0.5f;

    // Heard on every answered tap; none: silent.
    AudioClipPtr sound;
    // The state the object's Animator plays (a state of its own clips); none: no motion.
    AnimationClipPtr clip;
    float coolDown = kDefaultCoolDown;

    void onPointerDown() override;

    // Answers a tap now unless cooling down or holding a thing to carry;
    // true when it did.
    bool react();
    // How many taps it has answered (for tests and the idle hint).
    int reactions() const { return answered; }

private:
    bool holdsAThingToCarry() const;

    double readyAt = 0;
    bool reactedOnce = false;
    int answered = 0;
};

}  // namespace pb
