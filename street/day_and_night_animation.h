#pragma once
// The street's day and night. Every `delayTime` seconds the street turns
// from day to night or back: the sky layers, the sun and the moon cross-fade,
// the lamps and the cars' headlights light up or go out, and the clouds turn
// grey or white, each over `fadeSpeed` seconds. Meanwhile cars set off one
// after another from both ends, and parrots and crows take off in turn; at
// night the birds land after the flight they are in, and every morning they
// all fly again.
#include <vector>

#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class DayAndNightAnimation : public Component {
public:
    const char* typeName() const override { return "DayAndNightAnimation"; }
    // How many of each list the cycle uses (the scene gives at least these).
    static constexpr int kBackgroundLayers = 5;
    static constexpr int kLamps = 6;
    static constexpr int kCarLights = 5;
    static constexpr int kClouds = 7;
    // Seconds between one car (or crow) setting off and the next; parrots.
    static constexpr float kCarGap = 5.f;
    static constexpr float kCrowGap = 5.f;
    static constexpr float kParrotGap = 3.f;
    // The clouds' tint at night: grey and see-through.
    static constexpr float kNightCloudGrey = 200.f / 255.f;
    static constexpr float kNightCloudAlpha = 137.f / 255.f;

    // True while it is day; kept from one scene to the next.
    static inline bool isDayTime = true;

    // Each with a sprite renderer.
    std::vector<Ref<GameObject>> dayBg, nightBg;
    Ref<GameObject> sun, moon;
    std::vector<Ref<GameObject>> lampLights, carLights, clouds;
    // With animators, in the order they set off; used up as they do.
    std::vector<Ref<GameObject>> leftCars, rightCars, parrots, crows;
    // Every bird, to send them all off again each morning.
    std::vector<Ref<GameObject>> parrotsR, crowsR;
    // Seconds of day and seconds of night.
    float delayTime = 30;
    // Seconds of every cross-fade and tint.
    float fadeSpeed = 2;

    void start() override;
    // Turns the street to night or to day now (the fades take fadeSpeed).
    void EnableNightTime();
    void EnableDayTime();
    // Every bird flies again: the lists are filled from the full ones.
    void resetParrots();

private:
    Task halt();
    Task moveLeftCar();
    Task moveRightCar();
    Task moveParrot();
    Task moveCrow();
    Task startInTurn(std::vector<Ref<GameObject>>& queue, float gap);
    void checkCounts() const;
};

}  // namespace pb
