#pragma once
// A gentle "look here" for a child who has stopped playing: after a while
// without any touch, one or two of the things that can be carried swell a
// little and settle back, exactly to the size they had. A touch ends every
// pulse at once, so a thing picked up mid-pulse gets the size the item mover
// gives it and nothing else.
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class Interactable;

class IdleHint : public Component {
public:
    // Seconds without a touch before things pulse (and between pulses while
    // the room stays untouched).
    float idleSeconds = 6;
    // Length of one pulse, in seconds.
    float pulseSeconds = 1.2f;
    // Swells in one pulse.
    int beats = 2;
    // How much bigger a thing is at the top of a swell (0.1: a tenth).
    float growth = 0.1f;
    // At most this many things pulse together (at least one, when any can).
    int maxThings = 2;

    void update() override;
    void onDisable() override;

    // The things pulsing now (for tests and the screenshot check).
    std::vector<GameObject*> pulsingThings() const;
    // The size a pulsing thing rests at (none when it is not pulsing), so a
    // record of the scene never keeps a swell.
    std::optional<Vec3> restScaleOf(const Transform& thing) const;

private:
    struct Pulse {
        Ref<Transform> thing;
        Ref<Transform> parent;  // the parent it had when the pulse began
        Vec3 base;              // its local scale then
        Vec3 written;           // the local scale the pulse wrote last
        float elapsed = 0;
    };

    bool touched() const;
    bool canPulse(const Interactable& thing) const;
    void beginPulses();
    void advance(float dt);
    void end(Pulse& p) const;
    void endAll();
    float factorAt(float t) const;

    std::vector<Pulse> pulses_;
    float idleFor_ = 0;
};

}  // namespace pb
