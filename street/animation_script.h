#pragma once
// What the birds' flight clips (and the cargo truck's drive and the candy
// machine's drop) call at points of their timelines: a bird calls out as it
// takes off, by day only, and at the end of a flight falls quiet; at night
// it lands there and stays until morning (its animator is switched off).
#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class AnimationScript : public Component {
public:
    const char* typeName() const override { return "AnimationScript"; }
    // The birds' calls.
    Ref<AudioSource> ParrotSound, Parrot1Sound, CrowSound, Crow1Sound, Crow2Sound;
    // The cargo truck's engine.
    Ref<AudioSource> TruckSound;

    // By day: the call plays.
    void StartParrotSound();
    void StartParrot1Sound();
    void StartCrowSound();
    void StartCrow1Sound();
    void StartCrow2Sound();
    // The end of a flight: the call stops; at night the bird stays where it is.
    void stopAnimation();
    void stop1Animation();
    void stop2Animation();
    void stop3Animation();
    void stop4Animation();
    // The candy machine's drop has ended: the machine delivers the candy.
    void candyAnimation();
    // The truck has arrived: its engine stops.
    void truckComplete();

private:
    void callByDay(const Ref<AudioSource>& call);
    void endFlight(const Ref<AudioSource>& call);
};

}  // namespace pb
