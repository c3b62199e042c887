// What one frame of the real scenes costs: the playroom, the sample scene and the clothes shop,
// headless (logic, physics, tweens, particles) and drawn with the SDL software
// renderer on the offscreen driver (the same plus drawing and presenting),
// each still and while a finger drags toys and scrolls the room. With
// --accelerated it draws with the system's video driver and its accelerated
// renderer instead (no vsync), e.g. DISPLAY=:1 for OpenGL.
// Headless and drawn frames are in columns of their own (the mean and the
// slowest of each). The peer is a bare SDL program's frame on the same
// renderer and window: clear, one picture the size of the window, present,
// the least a drawn frame of any game costs here.
// Usage: bench_scene_frame [FRAMES] [--accelerated]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kWarmUp = 60;

// A child carries toys to the shelf and back, then scrolls the room, again and again.
constexpr const char* kPlayroomDrag = R"(wait 5
down -4.3 -3.1
move 3.1 2.3 30
move -2 -2 30
up
wait 20
down 6 -1
move -1 -1 25
up
wait 20
down -1 -1
move 6 -1 25
up
wait 30
)";

struct Figures {
    double headless = 0, drawn = 0, drawOnly = 0;
    double slowestHeadless = 0, slowestDrawn = 0;  // the longest single frame of each
    int items = 0, batches = 0;
    std::string renderer;
};

using Clock = std::chrono::steady_clock;
double msPerFrame(Clock::time_point from, int frames) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count() / frames;
}

// Steps `frames` frames, replaying the drag script when `drag` (from the top
// whenever it ends), and returns the cost of one; `slowest` keeps the longest.
// In the clothes shop a child takes the sun hat down to the floor and back up
// to its shelf, carries the cat across the floor, and scrolls the shop.
constexpr const char* kShopDrag = R"(wait 5
down -3.9 2.9
move 1 -3 30
move -3.9 2.9 30
up
wait 20
down 7.4 -3.1
move 2 -2.5 25
up
wait 20
down 6 -1
move -1 -1 25
up
wait 20
down -1 -1
move 6 -1 25
up
wait 30
)";

// A scene, the drag its finger plays, and the headless frame it must stay
// under while dragged (0: no target).
struct BenchScene {
    const char* name;
    const char* drag;
    double headlessTargetMs;
};
const BenchScene kScenes[] = {
    {"Playroom", kPlayroomDrag, 0},
    {"Sample", kPlayroomDrag, 0},
    {"4. ClothesShop Scene", kShopDrag, 0.5},
};

double run(World& world, ScriptedInput& fingers, const char* drag, int frames, double& slowest) {
    std::string error;
    auto script = InputScript::parse(drag ? drag : "wait 1\n", &error);
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        if (drag) {
            if (script->finished()) script = InputScript::parse(drag, &error);
            script->beforeFrame(fingers);
        }
        auto before = Clock::now();
        world.step(kFrame);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    return msPerFrame(start, frames);
}

std::unique_ptr<World> loadScene(const std::string& scene, std::shared_ptr<ScriptedInput>& fingers) {
    Random::seed(7);
    auto world = std::make_unique<World>();
    registerEngineSystems(*world);
    world->registerSceneFolder(Assets::contentDir() + "/scenes");
    fingers = std::make_shared<ScriptedInput>();
    world->system<InputSystem>()->setSource(fingers);
    if (!world->loadSceneNow(scene)) return nullptr;
    return world;
}

bool accelerated = false;

bool measure(const std::string& scene, const char* drag, int frames, Figures& out) {
    {
        std::shared_ptr<ScriptedInput> fingers;
        auto world = loadScene(scene, fingers);
        if (!world) return false;
        double warmUp = 0;
        run(*world, *fingers, nullptr, kWarmUp, warmUp);
        out.headless = run(*world, *fingers, drag, frames, out.slowestHeadless);
    }
    std::shared_ptr<ScriptedInput> fingers;
    auto world = loadScene(scene, fingers);
    if (!world) return false;
    WindowOptions o;
    o.hidden = true;
    o.software = !accelerated;
    o.vsync = false;
    std::string error;
    auto window = Presentation::create(o, &error);
    if (!window) {
        std::fprintf(stderr, "bench_scene_frame: %s\n", error.c_str());
        return false;
    }
    window->attach(*world, false);
    double warmUp = 0;
    run(*world, *fingers, nullptr, kWarmUp, warmUp);  // textures made, caches warm
    out.drawn = run(*world, *fingers, drag, frames, out.slowestDrawn);
    out.items = window->lastItems();
    out.batches = window->lastBatches();
    out.renderer = window->rendererName();
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) window->drawFrame();
    out.drawOnly = msPerFrame(start, frames);
    window->detach(*world);
    return true;
}

// The peer: a bare SDL loop on a window like the game's (hidden, the same
// renderer kind, no vsync) that clears, copies one picture over the whole
// window and presents; milliseconds a frame.
double bareSdlFrameMs(int frames) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, 1280, 723, SDL_WINDOW_HIDDEN);
    if (!window) return -1;
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        SDL_DestroyWindow(window);
        return -1;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 180, 150, 255));
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    double ms = msPerFrame(start, frames);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--accelerated")
            accelerated = true;
        else
            frames = std::max(1, std::atoi(argv[i]));
    if (!accelerated) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::setPrintLevel(LogLevel::Warning);
    auto data = std::filesystem::temp_directory_path() / "pebble_bench_scene_frame";
    Files::setPersistentDataPath(data.string());

    bench::printBuild("bench_scene_frame");
    std::printf("frames: %d each, window 1280x723, %s; times in ms\n", frames,
                accelerated ? "accelerated renderer" : "software renderer, offscreen driver");
    double peer = bareSdlFrameMs(frames);
    std::printf("peer: a bare SDL frame (clear, one window-sized picture, present): %.3f ms\n", peer);
    std::printf("%-22s %-6s | %10s %10s | %10s %10s %12s %9s %7s %8s  %s\n", "scene", "input", "headless",
                "slowest", "drawn", "slowest", "draw-only", "x peer", "items", "batches", "renderer");
    bool allMet = true;
    std::string targets;
    for (const BenchScene& scene : kScenes)
        for (bool drag : {false, true}) {
            Figures f;
            if (!measure(scene.name, drag ? scene.drag : nullptr, frames, f)) {
                std::fprintf(stderr, "bench_scene_frame: the scene \"%s\" could not be played\n", scene.name);
                return 1;
            }
            std::printf("%-22s %-6s | %10.3f %10.3f | %10.3f %10.3f %12.3f %9.2f %7d %8d  %s\n", scene.name,
                        drag ? "drag" : "still", f.headless, f.slowestHeadless, f.drawn, f.slowestDrawn,
                        f.drawOnly, peer > 0 ? f.drawn / peer : 0.0, f.items, f.batches, f.renderer.c_str());
            if (drag && scene.headlessTargetMs > 0) {
                const bool met = f.headless < scene.headlessTargetMs;
                allMet = allMet && met;
                char line[160];
                std::snprintf(line, sizeof line,
                              "target: %s headless frame while dragged under %.1f ms: %.3f ms, %s\n",
                              scene.name, scene.headlessTargetMs, f.headless, met ? "met" : "NOT MET");
                targets += line;
            }
        }
    std::printf("%s", targets.c_str());
    std::filesystem::remove_all(data);
    return allMet ? 0 : 2;
}
