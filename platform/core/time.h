#pragma once
// One clock per run. Game code reads frame time from here and never from the
// wall clock. A time scale of 0 freezes game time (and with it game-time waits
// and tweens) while real time and pointer reading go on.
#include <cstdint>

namespace pb {

namespace Time {
float deltaTime();          // scaled seconds of this frame
float unscaledDeltaTime();  // real seconds of this frame
double time();              // scaled seconds since start
double realtimeSinceStartup();
float timeScale();
void setTimeScale(float s);
uint64_t frameCount();
float fixedDeltaTime();

// Driven by the frame loop.
void beginFrame(float realDelta);
void reset();
}  // namespace Time

// The engine's seedable random source.
namespace Random {
void seed(uint64_t s);
// Integer in [lo, hi); lo when hi <= lo.
int range(int lo, int hi);
// Float in [lo, hi] (both ends included).
float range(float lo, float hi);
float value();  // [0, 1]
}  // namespace Random

}  // namespace pb
