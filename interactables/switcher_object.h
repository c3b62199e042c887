#pragma once
// A switch that a tap turns on and the next tap off: a lamp that shows its
// light, a tap with running water. It shows and hides scene objects, or
// plays and stops particle effects with a sound of its own. An effect switch
// that is not looping plays one burst per tap and stays ready for the next.
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class SwitcherObject : public Component {
public:
    // The volume of the audio source it adds when it has none.
    static constexpr float kOwnSourceVolume = 0.3f;

    bool isParticleSystemBased = false;
    std::vector<Ref<GameObject>> arrayOfToTurnOn;
    std::vector<Ref<ParticleSystem>> arrayOfParticleSystems;
    // The effects run until switched off; false: one burst per tap.
    bool isParticleLoopBased = true;
    // The switching sound, or the sound that runs with the effects.
    AudioClipPtr tappingSound;
    // True: the next tap switches on. The state saver keeps it.
    bool touchCount = true;

    // Takes (or adds) its audio source and makes its box collider a trigger.
    void start() override;
    // A press on its collider switches.
    void onPointerDown() override;
    // The end of that press lets the view scroll again.
    void onPointerUp() override;

    // The tap action, also run by the state saver to replay a saved switch.
    void Switch();
    // Silences the switch after `timer` seconds of game time (unless a
    // newer burst has started by then).
    Task TurnOffSoundAfterTime(float timer);

    AudioSource* audioSource() const { return audioSourceObject.get(); }

private:
    void switchObjects();
    void switchEffects();
    void silence();

    Ref<AudioSource> audioSourceObject;
    // Counts one-burst taps, so only the latest burst's timer silences the switch.
    unsigned burstSerial = 0;
};

}  // namespace pb
