// The cost of the physics queries and steps the game leans on:
//   1. an overlap-circle query (the item mover's pick test, radius 0.1) among
//      10,000 static colliders, with nothing moved and with 100 colliders
//      moved by their transforms before each query (the sync is part of it);
//   2. syncTransforms + one fixed step + contact delivery with 1,000
//      colliders: 800 static boxes of which 100 move every step, and 200
//      crates with rigid bodies resting in piles on the ground.
#include "platform/physics/physics.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

using Clock = std::chrono::steady_clock;

// Averages the time since t0 over count runs, so a figure includes the loop's own bookkeeping as
// well as the measured calls.
double microsSince(Clock::time_point t0, int count) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / count;
}

void benchQueries() {
    World world;
    registerEngineSystems(world);
    constexpr int kSide = 100;  // 100 x 100 boxes, 0.5 apart
    std::vector<Transform*> all;
    for (int i = 0; i < kSide * kSide; ++i) {
        GameObject* g = world.createObject("Box");
        // Integer division and remainder turn i into a row and a column: box 250 is column 50 of
        // row 2, at (25, 1). Boxes 0.4 wide on a 0.5 pitch keep a gap of 0.1.
        g->transform().setPosition(Vec3((i % kSide) * 0.5f, (i / kSide) * 0.5f));
        g->addComponent<BoxCollider2D>()->size = {0.4f, 0.4f};
        all.push_back(&g->transform());
    }
    // The first sync of 10,000 new colliders is done here, untimed, so the "nothing moved" figure
    // doesn't carry it.
    world.system<PhysicsWorld2D>()->syncTransforms();

    constexpr int kQueries = 2000;
    size_t found = 0;
    auto t0 = Clock::now();
    for (int q = 0; q < kQueries; ++q) {
        // Query 3 takes column 111 % 100 = 11 and row 159 % 100 = 59, so it looks at (5.6, 29.6).
        // The 0.1 offset keeps the point inside that box, whose half width is 0.2.
        Vec2 at((q * 37 % kSide) * 0.5f + 0.1f, (q * 53 % kSide) * 0.5f + 0.1f);
        found += world.system<PhysicsWorld2D>()->overlapCircleAll(at, 0.1f, LayerMask{}).size();
    }
    double still = microsSince(t0, kQueries);

    t0 = Clock::now();
    for (int q = 0; q < kQueries; ++q) {
        for (int m = 0; m < 100; ++m) {
            // 7 shares no factor with 10,000, so the 100 boxes of one query are all different, and
            // 100 queries in a row touch each box once. The moves are inside the timing.
            Transform* t = all[(q * 100 + m) * 7 % all.size()];
            Vec3 p = t->position();
            t->setPosition(Vec3(p.x, p.y + (q % 2 ? 0.01f : -0.01f)));
        }
        Vec2 at((q * 37 % kSide) * 0.5f + 0.1f, (q * 53 % kSide) * 0.5f + 0.1f);
        found += world.system<PhysicsWorld2D>()->overlapCircleAll(at, 0.1f, LayerMask{}).size();
    }
    double moving = microsSince(t0, kQueries);
    std::printf(
        "overlapCircleAll r=0.1 among %d colliders: %.1f us/query (nothing moved), "
        "%.1f us/query (100 moved before each)  [%zu hits]\n",
        kSide * kSide, still, moving, found);
}

void benchStep() {
    World world;
    registerEngineSystems(world);
    GameObject* ground = world.createObject("Ground");
    ground->addComponent<BoxCollider2D>()->size = {200, 1};
    std::vector<Transform*> movers;
    // These 799 boxes and the ground make the 800 static ones.
    for (int i = 0; i < 799; ++i) {
        GameObject* g = world.createObject("Static");
        g->transform().setPosition(Vec3((i % 40) * 1.5f - 30, 5 + (i / 40) * 1.2f));
        auto* c = g->addComponent<BoxCollider2D>();
        c->size = {0.8f, 0.8f};
        c->isTrigger = i % 4 == 0;
        // Multiples of 8 below 799 give 100 movers. They are multiples of 4 too, so every mover is
        // a trigger.
        if (i % 8 == 0) movers.push_back(&g->transform());
    }
    // Twenty columns, ten crates high, start between x = -80 and -59.1, well left of the static
    // boxes, which begin at -30.
    for (int i = 0; i < 200; ++i) {
        GameObject* g = world.createObject("Crate");
        g->transform().setPosition(Vec3((i % 20) * 1.1f - 80, 0.6f + (i / 20) * 1.05f));
        g->addComponent<BoxCollider2D>()->size = {1, 1};
        g->addComponent<Rigidbody2D>();
    }
    PhysicsWorld2D& physics = *world.system<PhysicsWorld2D>();
    const float dt = Time::fixedDeltaTime();
    // Even n moves left and odd n moves right by the same 0.02, so the movers sway in place
    // however many steps run. The sync comes before the step so that the step sees the new
    // positions, and contacts are delivered once it has run.
    auto once = [&](int n) {
        for (Transform* t : movers) {
            Vec3 p = t->position();
            t->setPosition(Vec3(p.x + (n % 2 ? 0.02f : -0.02f), p.y));
        }
        physics.syncTransforms();
        physics.step(dt);
        physics.deliverContacts();
    };
    for (int n = 0; n < 300; ++n) once(n);  // let the piles settle

    constexpr int kSteps = 1000;
    auto t0 = Clock::now();
    for (int n = 0; n < kSteps; ++n) once(n);
    double us = microsSince(t0, kSteps);
    std::printf(
        "syncTransforms + step + deliverContacts, %zu colliders (%zu moved each step, 200 bodies): "
        "%.1f us/step (%.1f%% of a 60 Hz frame)\n",
        physics.colliderCount(), movers.size(), us, us / 16666.7 * 100);
}

}  // namespace

// Each benchmark builds its own World and drops it on return, so the 10,000 boxes of the first
// don't weigh on the second.
int main() {
    bench::printBuild("bench_physics");
    Log::setPrintLevel(LogLevel::Warning);
    benchQueries();
    benchStep();
    return 0;
}
