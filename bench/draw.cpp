// Frame cost of drawing 2,000 sprites through the engine (scene walk,
// sorting by layer and order, batched geometry) with the SDL software
// renderer, against a bare SDL loop drawing the same quads in the same order
// on the same path (SDL_RenderGeometry, one call per run of one texture).
// Prints both costs and their ratio; target: the engine's drawing within
// 1.1x of the bare loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/draw_reference.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {
constexpr int kSprites = 2000;
constexpr int kWidth = 1280, kHeight = 723;
// Sprite i takes picture i % 8, so each is used 250 times; a change in their number must be
// matched in that remainder.
const char* kPictures[] = {"emoji:🍎",    "emoji:🍌", "emoji:🥕", "emoji:🍞",
                           "emoji:🧀", "emoji:🍉", "emoji:🍇",    "emoji:🥛"};
}  // namespace

int main(int argc, char** argv) {
    bench::printBuild("bench_draw");
    // atoi gives 0 for text that is no number, and that becomes 1 frame, so the divisions by
    // `frames` below hold.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // Set only when the caller chose no driver, and before Presentation::create, which needs it in
    // place.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Log::setPrintLevel(LogLevel::Warning);
    // A fixed seed gives the same places, angles, tints and orders on each run, so figures can be
    // compared.
    Random::seed(42);

    World world;
    registerEngineSystems(world);
    WindowOptions o;
    o.width = kWidth, o.height = kHeight;
    o.hidden = true;
    o.software = true;
    std::string error;
    auto window = Presentation::create(o, &error);
    if (!window) {
        std::fprintf(stderr, "bench_draw: %s\n", error.c_str());
        return 1;
    }
    window->attach(world, false);

    GameObject* cam = world.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();

    std::vector<render::ReferenceQuad> reference;
    // Pixels per world unit for the reference: 723 pixels over 10 units is 72.3. Screen y grows
    // downwards, so y and the angle change sign below: a sprite at (2, 1) has its centre at (640 +
    // 144.6, 361.5 - 72.3) = (784.6, 289.2).
    const float unit = kHeight / 10.f;
    for (int i = 0; i < kSprites; ++i) {
        Vec3 at(Random::range(-8.f, 8.f), Random::range(-4.5f, 4.5f), 0);
        float degrees = Random::range(-30.f, 30.f);
        Colour tint(1, 1, 1, Random::range(0.6f, 1.f));
        GameObject* go = world.createObject("Thing");
        go->transform().setLocalPosition(at);
        go->transform().setLocalRotation(Quat::aroundZ(degrees));
        auto* r = go->addComponent<SpriteRenderer>();
        r->sprite = Assets::sprite(kPictures[i % 8]);
        r->colour = tint;
        r->sortingOrder = Random::range(0, 500);
        reference.push_back({r->sprite,
                             {kWidth / 2.f + at.x * unit, kHeight / 2.f - at.y * unit},
                             {r->sprite->worldSize().x * unit, r->sprite->worldSize().y * unit},
                             -degrees,
                             tint});
    }
    // Draw the reference in the engine's order so both paint the same picture.
    std::vector<std::pair<int, size_t>> order;
    auto all = world.findObjectsOfType<SpriteRenderer>();
    // `i` later indexes `reference`, which was filled in creation order, so this needs the world
    // to list the sprites in that order too.
    for (size_t i = 0; i < all.size(); ++i) order.push_back({all[i]->sortingOrder, i});
    // Pairs compare by sorting order, then by index. With 2,000 sprites over about 500 orders ties
    // are certain, and the earlier sprite goes first: {5, 10}, {5, 42}, {7, 3}.
    std::stable_sort(order.begin(), order.end());
    std::vector<render::ReferenceQuad> sorted;
    for (auto& [o2, i] : order) sorted.push_back(reference[i]);

    world.step(1.f / 60);  // textures made, caches warm
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) world.step(1.f / 60);
    double engine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    // Read before the drawFrame loop, so the count belongs to a frame of the full world step.
    int batches = window->lastBatches();
    start = std::chrono::steady_clock::now();
    // The world is not stepped here, so the same still scene is drawn each time and the scene's
    // own work stays out of the figure.
    for (int f = 0; f < frames; ++f) window->drawFrame();
    double drawOnly =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
    window->detach(world);

    double bare = render::bareSdlFrameSeconds(sorted, kWidth, kHeight, frames);
    // Zero or less means no measurement, and would also spoil the ratios below.
    if (bare <= 0) {
        std::fprintf(stderr, "bench_draw: the reference loop could not run\n");
        return 1;
    }
    std::printf("sprites: %d, frames: %d, renderer: %s\n", kSprites, frames, window->rendererName().c_str());
    std::printf("engine frame (scene step + draw + present): %.2f ms, %d batches\n", engine * 1e3, batches);
    // bench/figures.cpp finds this line and the next by their opening words and takes the last
    // number on each, so the labels must stay and the milliseconds must come last.
    std::printf("engine drawing alone (draw + present):       %.2f ms\n", drawOnly * 1e3);
    std::printf("bare SDL loop (RenderGeometry, same quads):  %.2f ms\n", bare * 1e3);
    std::printf("ratio engine frame / bare: %.2f, engine drawing / bare: %.2f (target at most 1.10: %s)\n",
                engine / bare, drawOnly / bare, drawOnly / bare <= 1.1 ? "met" : "MISSED");
    // A missed target still exits with 0; only a benchmark that could not run returns 1.
    return 0;
}
