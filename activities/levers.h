#pragma once
// The restaurant's dispensers: drink levers and a hot-water nozzle over cup
// spots. A tap on one switches it on (its stream runs) or off; while it is
// on, the pouring sound loops whenever exactly one cup stands in the spot
// under its spout. All dispensers share the sound manager's single loop, so
// one switched off silences another that pours. Each reads the pointer
// itself every frame and answers presses inside its own 2D collider.
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class Dispenser : public Component {
public:
    // The on and off looks are two pictures; otherwise a lever flips over.
    bool isSpriteBased = false;
    // Entry 0 the on picture, entry 1 the off picture.
    std::vector<SpritePtr> spriteObject;
    // The spot under the spout (a placing point): its children stand there.
    Ref<GameObject> area;
    // The stream.
    Ref<ParticleSystem> effectPS;
    // Looped while a cup fills.
    AudioClipPtr pouringSound;
    // Heard on every switch (a click), so a tap always answers.
    AudioClipPtr tappingSound;

    // Runs the tap test on a press this frame, then keeps the pouring sound
    // in step with what stands in the spot.
    void update() override;
    // The tap test and, inside the collider, the switch.
    void OnTouchBegin();
    void Toggle();

    bool isOn() const { return leverOn; }
    bool isPouring() const { return doOnce; }

protected:
    // Levers flip their picture upside down while on; the nozzle keeps its look.
    virtual bool flipsWhenOn() const = 0;

private:
    void showLook(bool on);
    void followSpot();

    Vec3 location{0, 0, 0};
    bool leverOn = false;
    // The pouring sound has been started for what stands in the spot.
    bool doOnce = false;
    // The pouring sound has been stopped for the empty spot.
    bool doOnce1 = false;
};

// The drink levers: the picture turns upside down while the lever is on.
class Lever1Script : public Dispenser {
protected:
    bool flipsWhenOn() const override { return true; }
};
class Lever2Script : public Dispenser {
protected:
    bool flipsWhenOn() const override { return true; }
};
class Lever3Script : public Dispenser {
protected:
    bool flipsWhenOn() const override { return true; }
};
class Lever4Script : public Dispenser {
protected:
    bool flipsWhenOn() const override { return true; }
};
class lever5Script : public Dispenser {
protected:
    bool flipsWhenOn() const override { return true; }
};

}  // namespace pb
