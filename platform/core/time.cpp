#include "platform/core/time.h"

#include <random>

namespace pb {
namespace {
struct Clock {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, real = 0;
    uint64_t frames = 0;
} g_clock;
std::mt19937_64 g_rng{12345};
}  // namespace

namespace Time {
float deltaTime() { return g_clock.delta; }
float unscaledDeltaTime() { return g_clock.unscaledDelta; }
double time() { return g_clock.time; }
double realtimeSinceStartup() { return g_clock.real; }
float timeScale() { return g_clock.scale; }
void setTimeScale(float s) { g_clock.scale = s < 0 ? 0 : s; }
uint64_t frameCount() { return g_clock.frames; }
float fixedDeltaTime() { return 1.f / 50.f; }
void beginFrame(float realDelta) {
    // A long stall (a debugger, a suspended app) must not fling things away.
    if (realDelta > 0.1f) realDelta = 0.1f;
    if (realDelta < 0) realDelta = 0;
    g_clock.unscaledDelta = realDelta;
    g_clock.delta = realDelta * g_clock.scale;
    g_clock.time += g_clock.delta;
    g_clock.real += realDelta;
    ++g_clock.frames;
}
void reset() { g_clock = Clock{}; }
}  // namespace Time

namespace Random {
void seed(uint64_t s) { g_rng.seed(s); }
int range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(g_rng);
}
float range(float lo, float hi) {
    if (hi <= lo) return lo;
    // Both ends included: draw in [0, 1] on a fine integer grid.
    constexpr uint32_t kSteps = 1u << 24;
    uint32_t k = std::uniform_int_distribution<uint32_t>(0, kSteps)(g_rng);
    return lo + (hi - lo) * (static_cast<float>(k) / kSteps);
}
float value() { return range(0.f, 1.f); }
}  // namespace Random

}  // namespace pb
