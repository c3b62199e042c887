// What one frame of the real scenes costs: the playroom and the sample scene,
// headless (logic, physics, tweens, particles) and drawn with the SDL software
// renderer on the offscreen driver (the same plus drawing and presenting),
// each still and while a finger drags toys and scrolls the room.
// Usage: bench_scene_frame [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/presentation.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_script.h"
#include "platform/io/services.h"
#include "platform/render/assets.h"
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
    int items = 0, batches = 0;
};

using Clock = std::chrono::steady_clock;
double msPerFrame(Clock::time_point from, int frames) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count() / frames;
}

// Steps `frames` frames, replaying the drag script when `drag` (from the top
// whenever it ends), and returns the cost of one.
double run(World& world, ScriptedInput& fingers, bool drag, int frames) {
    std::string error;
    auto script = InputScript::parse(kDragScript, &error);
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        if (drag) {
            if (script->finished()) script = InputScript::parse(kDragScript, &error);
            script->beforeFrame(fingers);
        }
        world.step(kFrame);
    }
    return msPerFrame(start, frames);
}

std::unique_ptr<World> loadScene(const std::string& scene, std::shared_ptr<ScriptedInput>& fingers) {
    Random::seed(7);
    auto world = std::make_unique<World>();
    world->registerSceneFolder(Assets::contentDir() + "/scenes");
    fingers = std::make_shared<ScriptedInput>();
    world->input().setSource(fingers);
    if (!world->loadSceneNow(scene)) return nullptr;
    return world;
}

bool measure(const std::string& scene, bool drag, int frames, Figures& out) {
    {
        std::shared_ptr<ScriptedInput> fingers;
        auto world = loadScene(scene, fingers);
        if (!world) return false;
        run(*world, *fingers, false, kWarmUp);
        out.headless = run(*world, *fingers, drag, frames);
    }
    std::shared_ptr<ScriptedInput> fingers;
    auto world = loadScene(scene, fingers);
    if (!world) return false;
    WindowOptions o;
    o.hidden = true;
    o.software = true;
    std::string error;
    auto window = Presentation::create(o, &error);
    if (!window) {
        std::fprintf(stderr, "bench_scene_frame: %s\n", error.c_str());
        return false;
    }
    window->attach(*world, false);
    run(*world, *fingers, false, kWarmUp);  // textures made, caches warm
    out.drawn = run(*world, *fingers, drag, frames);
    out.items = window->lastItems();
    out.batches = window->lastBatches();
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) window->drawFrame();
    out.drawOnly = msPerFrame(start, frames);
    window->detach(*world);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::setPrintLevel(LogLevel::Warning);
    auto data = std::filesystem::temp_directory_path() / "pebble_bench_scene_frame";
    Files::setPersistentDataPath(data.string());

    std::printf("frames: %d each, window 1280x723, software renderer, offscreen driver\n", frames);
    std::printf("%-9s %-6s %12s %12s %12s %7s %8s\n", "scene", "input", "headless ms", "drawn ms", "draw-only ms",
                "items", "batches");
    for (const char* scene : {"Playroom", "Sample"})
        for (bool drag : {false, true}) {
            Figures f;
            if (!measure(scene, drag, frames, f)) {
                std::fprintf(stderr, "bench_scene_frame: the scene \"%s\" could not be played\n", scene);
                return 1;
            }
            std::printf("%-9s %-6s %12.3f %12.3f %12.3f %7d %8d\n", scene, drag ? "drag" : "still", f.headless,
                        f.drawn, f.drawOnly, f.items, f.batches);
        }
    std::filesystem::remove_all(data);
    return 0;
}
