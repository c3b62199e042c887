// The cost of one headless frame with 1,000 things in the scene, each with a
// sprite, a box collider and a small component that moves it every frame.
#include <chrono>
#include <cstdio>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {
// Changes its height on every update, so no object in the scene stays still. The fraction of phase
// picks the direction: 0.30 moves down by 0.001, 0.70 moves up, which gives about 50 frames each
// way and next to no drift.
class Bobber : public Component {
public:
    float phase = 0;
    void update() override {
        phase += 0.01f;
        Vec3 p = transform().localPosition();
        transform().setLocalPosition(
            {p.x, p.y + (phase - static_cast<int>(phase) > 0.5f ? 0.001f : -0.001f), 0});
    }
};
}  // namespace

int main() {
    bench::printBuild("bench_runtime");
    Log::setPrintLevel(LogLevel::Warning);
    World world;
    registerEngineSystems(world);
    world.createObject("Main Camera")->addComponent<Camera>();
    constexpr int kThings = 1000;
    for (int i = 0; i < kThings; ++i) {
        GameObject* g = world.createObject("Thing " + std::to_string(i));
        // Fifty columns by twenty rows: thing 120 is column 20 of row 2, at (-3, -4).
        g->transform().setPosition(
            {static_cast<float>(i % 50) * 0.7f - 17, static_cast<float>(i / 50) * 0.5f - 5, 0});
        auto* sr = g->addComponent<SpriteRenderer>();
        sr->sortingOrder = i;
        g->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
        g->addComponent<Bobber>();
    }
    for (int i = 0; i < 60; ++i) world.step(1.f / 60);  // warm up

    constexpr int kFrames = 600;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) world.step(1.f / 60);
    auto t1 = std::chrono::steady_clock::now();
    // This is a mean over 600 frames, not a median, so a few slow frames raise it. A frame at 60
    // Hz lasts 16,666.7 us, so 500 us would print as 3.0%.
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / kFrames;
    std::printf(
        "headless frame, %d objects with sprite + box collider + moving component: %.1f us/frame (%.1f%% of "
        "a 60 Hz frame)\n",
        kThings, us, us / 16666.7 * 100);
    return 0;
}
