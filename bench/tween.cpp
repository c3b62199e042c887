// The cost per frame of the motion layer: 2,000 running tweens (moves,
// scales and fades, restarted as they end), 300 animators looping a
// three-track clip and 20 particle effects of 100 particles each.
#include "platform/tween/tween.h"

#include <chrono>
#include <cstdio>

#include "bench_build.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {
// The count has to match the setup loop in main, which gives each object one move from glide and
// one fade; the report divides by twice this number.
constexpr int kTweened = 1000;  // two tweens each
constexpr int kAnimated = 300;
constexpr int kEffects = 20;

// Each finished leg starts the next from its own completion, so the number of moves stays constant
// while measuring. For i = 45 the target x is 5 * 0.4 - 8 = -6 and the leg lasts 0.25 + 3 * 0.05 =
// 0.4 s; y swings between 2 and -2. The callback holds a reference to the transform, so the object
// must outlive its tween.
void glide(Transform& t, int i) {
    float x = static_cast<float>(i % 40) * 0.4f - 8;
    Tween::move(t, {x, t.position().y > 0 ? -2.f : 2.f, 0}, 0.25f + static_cast<float>(i % 7) * 0.05f)
        .onComplete([&t, i] { glide(t, i); });
}

// The mean over 600 steps of a fixed 1/60 s: ten seconds of game time however fast the machine is.
// The world is not reset, so a later call also pays for what earlier ones left running.
template <class Fn>
double microsPerFrame(World& world, Fn&& perFrame) {
    constexpr int kFrames = 600;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        perFrame();
        world.step(1.f / 60);
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / kFrames;
}
}  // namespace

int main() {
    bench::printBuild("bench_tween");
    Log::setPrintLevel(LogLevel::Warning);
    World world;
    registerEngineSystems(world);
    AnimationLibrary::addFromText(R"({"clips": {"Bench_Idle": {"length": 1.2, "loop": true, "tracks": [
        {"property": "scale", "relative": true, "keys": [[0, 1], [0.6, 1.08], [1.2, 1]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, 0], [0.4, 30], [0.8, -20], [1.2, 0]]},
        {"path": "Arm", "property": "alpha", "keys": [[0, 1], [0.6, 0.5], [1.2, 1]]}]}}})",
                                  "bench");

    // The load only grows from here, and each group's cost is the difference from the measurement
    // before it, so the order of these blocks matters.
    double empty = microsPerFrame(world, [] {});
    for (int i = 0; i < kTweened; ++i) {
        GameObject* g = world.createObject("Tweened");
        auto* sr = g->addComponent<SpriteRenderer>();
        glide(g->transform(), i);
        Tween::fade(*sr, 0, 1).loops(-1).yoyo();
    }
    double tweens = microsPerFrame(world, [] {});

    for (int i = 0; i < kAnimated; ++i) {
        GameObject* g = world.createObject("Animated");
        // The child's name must match the "Arm" path of the clip's tracks, and its sprite renderer
        // gives the alpha track something to fade.
        world.createObject("Arm", &g->transform())->addComponent<SpriteRenderer>();
        g->addComponent<Animator>()->clips.push_back(Assets::animation("Bench_Idle"));
    }
    for (int i = 0; i < kEffects; ++i) {
        auto* p = world.createObject("Steam")->addComponent<ParticleSystem>();
        // 50 particles a second, each living 2 s, settle at about 100 alive per effect.
        p->rateOverTime = 50;
        p->startLifetime = 2;
        p->gravity = -1;
        p->play();
    }
    double all = microsPerFrame(world, [] {});

    std::printf("empty frame: %.1f us\n", empty);
    std::printf("+ %d tweens: %.1f us/frame (%.2f us per tween)\n", 2 * kTweened, tweens - empty,
                (tweens - empty) / (2 * kTweened));
    std::printf("+ %d animators (3 tracks) and %d effects of ~100 particles: %.1f us/frame\n", kAnimated,
                kEffects, all - tweens);
    std::printf("whole frame: %.1f us (%.1f%% of a 60 Hz frame)\n", all, all / 16666.7 * 100);
    return 0;
}
