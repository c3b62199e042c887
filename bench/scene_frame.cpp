// What one frame of the real scenes costs: the playroom, the sample scene and the buildings of the table below,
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

// In the market a child carries an apple from the fruit stall to the basket
// table and back, and scrolls the room.
constexpr const char* kMarketDrag = R"(wait 5
down -0.15 2.4
move 1.2 -0.4 30
up
wait 30
down 1.2 -0.4
move -0.15 2.4 30
up
wait 30
down 6 -1
move -1 -1 25
up
wait 20
)";

// In the pharmacy, once the greeting is over, a child carries the pills from
// the shelf towards the tray and back, and scrolls the shop.
constexpr const char* kPharmacyDrag = R"(wait 5
down -0.15 2.4
move 7.5 0.9 40
up
wait 30
down 7.5 0.9
move -0.15 2.4 40
up
wait 30
down 6 -1
move -1 -1 25
up
wait 20
)";

// In the cargo yard a child sets the six boxes on the belt, one after the
// other, and the belt carries them along.
constexpr const char* kCargoBoxes = R"(wait 5
down -5.6 -3.3
move -7.6 0 20
up
wait 10
down -3.7 -3.3
move -6.0 0 20
up
wait 10
down -1.8 -3.3
move -4.4 0 20
up
wait 10
down 0.1 -3.3
move -2.8 0 20
up
wait 10
down 2.0 -3.3
move -1.2 0 20
up
wait 10
down 3.9 -3.3
move 0.4 0 20
up
wait 400
)";

// In the restaurant a child scrolls to the drinks fountain and switches on its
// five levers and the hot-water nozzle, four of them over cups: every stream
// runs and the pouring loop plays for the rest of the run.
constexpr const char* kRestaurantPour = R"(wait 5
downpx 1270 690
movepx 5 690 20
up
wait 20
down 12.575 2.55
up
wait 3
down 14.025 2.55
up
wait 3
down 15.475 2.55
up
wait 3
down 16.925 2.55
up
wait 3
down 18.375 2.55
up
wait 3
down 19.825 2.55
up
wait 100000
)";

// In the hospital a child slides over to the examination wall, opens the
// heart's close-up and moves a finger about over it (the room keeps still
// behind it); the close-up stays open when the script starts again.
constexpr const char* kHospitalPopUp = R"(wait 5
downpx 1250 300
movepx 50 300 25
up
wait 20
down 16.2 2.7
up
wait 20
down 12 -2
move 20 1 30
move 12 -2 30
up
wait 20
)";

// At the dentist a child slides over to the chair, opens the teeth's close-up
// and moves a finger about over it.
constexpr const char* kDentistPopUp = R"(wait 5
downpx 900 330
movepx 465 330 25
up
wait 20
down 9.1 1.9
up
wait 20
down 4 -2
move 12 1 30
move 4 -2 30
up
wait 20
)";

// At the eye specialist a child opens the steering eye test from the
// phoropter and, once its instruction has gone, holds one arrow pad and then
// slides over to the next (the pop-up stays open: the signs never meet).
constexpr const char* kEyeDrag = R"(wait 5
down 5.4 0.1
up
wait 320
down -3.6 -0.6
wait 40
move -4.6 0.9 20
wait 40
move -3.6 -0.6 20
up
wait 10
)";

// At the cash register a child scans the five price tags on the belt one
// after the other, drags the card into the machine, types the PIN, takes the
// slip; played again, the finger presses on a paid-up till.
constexpr const char* kTillPlay = R"(wait 5
down 4.75 0.7
move 4.75 1.7 8
move -1.23 1.7 20
move -1.23 0.24 8
up
wait 130
down -0.55 0.24
move -0.55 1.7 8
move 0.07 1.7 20
move 0.07 0.24 8
up
wait 130
down 0.75 0.24
move 0.75 1.7 8
move 1.37 1.7 20
move 1.37 0.24 8
up
wait 130
down 2.05 0.24
move 2.05 1.7 8
move 2.67 1.7 20
move 2.67 0.24 8
up
wait 130
down 3.35 0.24
move 3.35 1.7 8
move 3.97 1.7 20
move 3.97 0.24 8
up
wait 190
down 5.4 -1.6
move -0.02 -3.4 25
up
wait 100
downpx 475 394
up
wait 5
downpx 585 394
up
wait 5
downpx 695 394
up
wait 5
downpx 805 394
up
wait 5
downpx 805 174
up
wait 130
down 1.9 3.0
up
wait 200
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
    {"11. CashRegister Scene", kTillPlay, 0.5},
    {"7. EyeSpecialist Scene", kEyeDrag, 0.5},
    {"10. Market Scene", kMarketDrag, 0.5},
    {"8. MedicalShop Scene", kPharmacyDrag, 0.5},
    {"9. Cargo Scene", kCargoBoxes, 0.5},
    {"3. Resturant Scene", kRestaurantPour, 0.5},
    {"5. Hospital Scene", kHospitalPopUp, 0.5},
    {"6. DentalOffice Scene", kDentistPopUp, 0.5},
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
