// What one frame of the real scenes costs: the playroom and the sample scene,
// headless (logic, physics, tweens, particles) and drawn with the SDL software
// renderer on the offscreen driver (the same plus drawing and presenting),
// each still and while a finger drags toys and scrolls the room. With
// --accelerated it draws with the system's video driver and its accelerated
// renderer instead (no vsync), e.g. DISPLAY=:1 for OpenGL.
// Usage: bench_scene_frame [FRAMES] [--accelerated]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/engine.h"
#include "platform/app/presentation.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/io/services.h"
#include "platform/assets/assets.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kWarmUp = 60;

// A child carries toys to the shelf and back, then scrolls the room, again and again.
constexpr const char* kDragScript = R"(wait 5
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
    double slowest = 0;  // the longest single frame, headless or drawn
    int items = 0, batches = 0;
    std::string renderer;
};

using Clock = std::chrono::steady_clock;
double msPerFrame(Clock::time_point from, int frames) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count() / frames;
}

// Steps `frames` frames, replaying the drag script when `drag` (from the top
// whenever it ends), and returns the cost of one; `slowest` keeps the longest.
double run(World& world, ScriptedInput& fingers, bool drag, int frames, double& slowest) {
    std::string error;
    auto script = InputScript::parse(kDragScript, &error);
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        if (drag) {
            if (script->finished()) script = InputScript::parse(kDragScript, &error);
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

bool measure(const std::string& scene, bool drag, int frames, Figures& out) {
    {
        std::shared_ptr<ScriptedInput> fingers;
        auto world = loadScene(scene, fingers);
        if (!world) return false;
        double warmUp = 0;
        run(*world, *fingers, false, kWarmUp, warmUp);
        out.headless = run(*world, *fingers, drag, frames, out.slowest);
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
    run(*world, *fingers, false, kWarmUp, warmUp);  // textures made, caches warm
    out.drawn = run(*world, *fingers, drag, frames, out.slowest);
    out.items = window->lastItems();
    out.batches = window->lastBatches();
    out.renderer = window->rendererName();
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) window->drawFrame();
    out.drawOnly = msPerFrame(start, frames);
    window->detach(*world);
    return true;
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

    std::printf("frames: %d each, window 1280x723, %s\n", frames,
                accelerated ? "accelerated renderer" : "software renderer, offscreen driver");
    std::printf("%-9s %-6s %12s %12s %12s %11s %7s %8s  %s\n", "scene", "input", "headless ms", "drawn ms",
                "draw-only ms", "slowest ms", "items", "batches", "renderer");
    for (const char* scene : {"Playroom", "Sample"})
        for (bool drag : {false, true}) {
            Figures f;
            if (!measure(scene, drag, frames, f)) {
                std::fprintf(stderr, "bench_scene_frame: the scene \"%s\" could not be played\n", scene);
                return 1;
            }
            std::printf("%-9s %-6s %12.3f %12.3f %12.3f %11.3f %7d %8d  %s\n", scene, drag ? "drag" : "still",
                        f.headless, f.drawn, f.drawOnly, f.slowest, f.items, f.batches, f.renderer.c_str());
        }
    std::filesystem::remove_all(data);
    return 0;
}
