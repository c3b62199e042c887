// The cost of building scene files:
//   1. every scene in content/scenes loaded first, cold, as the game loads
//      it when a child goes in: each in a fresh process (nothing cached yet),
//      with its sounds and the sound device open (SDL's dummy driver), median
//      of several processes. Target: every first load under 100 ms.
//   2. every scene loaded again (warm caches), mean of 20 loads.
//   3. a generated scene of 2,000 objects built the way a furnished building
//      is: nested template copies (a shelf of spots, each spot holding a copy
//      of a thing), patched children, list selectors worked out for each
//      copy, paths into the scene from the templates and depth values.
//      Target: under 100 ms a load.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

constexpr double kTargetMs = 100;
constexpr int kColdRuns = 5;

// 106 shelf units of 19 objects: the unit, its sign, its spots holder, 4 spots each with a
// label and a thing (a copy inside a copy) with its shadow.
std::string makeFurnishedScene(int units) {
    std::string s = R"({"scene": "Furnished", "templates": {
      "Thing": {"layer": "InteractableObject", "scale": "depth", "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:📦", "sortingOrder": "depth"},
        {"type": "BoxCollider2D"},
        {"type": "Interactable", "arrayOfAreasToCollideWith": ["Floor"]}],
        "children": [{"name": "Shadow", "components": [{"type": "SpriteRenderer", "sprite": "emoji:⚫", "sortingOrder": "depth-1"}]}]},
      "Spot": {"children": [{"name": "Label"}, {"template": "Thing", "name": "Thing"}]},
      "Unit": {"components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🟫"},
        {"type": "BoxCollider2D", "size": [3, 0.4]},
        {"type": "PlacingObjectData", "myCollider2D": ".", "arrayOfPoints": {"childrenOf": "./Spots"}}],
        "children": [
          {"name": "Sign"},
          {"name": "Spots", "children": [
            {"template": "Spot", "name": "Spot 1", "position": [-1.2, 0.3]},
            {"template": "Spot", "name": "Spot 2", "position": [-0.4, 0.3]},
            {"template": "Spot", "name": "Spot 3", "position": [0.4, 0.3]}]}]}},
      "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Floor", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [400, 2]}]},
        {"name": "Background", "components": [{"type": "SpriteRenderer", "drawMode": "Sliced", "size": [400, 10]}]},
        {"name": "Logic", "components": [{"type": "MainScript", "bgTransform": "Background"}, {"type": "ItemMover"}]})";
    for (int i = 0; i < units; ++i) {
        std::string x = std::to_string(i * 4 - 200), y = std::to_string(-1 - (i % 4) * 0.5);
        // Each unit patches its sign and adds a fourth spot, so the selector differs per copy.
        s += R"(, {"template": "Unit", "name": "Unit )" + std::to_string(i) + R"(", "position": [)" + x +
             ", " + y +
             R"(], "children": [{"name": "Sign", "tag": "sign"}, {"name": "Spots", "children": [
               {"template": "Spot", "name": "Spot 4", "position": [1.2, 0.3]}]}]})";
    }
    return s + "]}";
}

// Milliseconds a load, after one load to warm the pictures and caches.
double timeLoads(World& world, const std::string& name, int loads) {
    if (!world.loadSceneNow(name)) return -1;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i) world.loadSceneNow(name);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / loads;
}

size_t countObjects(const World& world) {
    size_t n = 0;
    std::vector<const GameObject*> stack(world.roots().begin(), world.roots().end());
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        ++n;
        for (auto* c : g->transform().children()) stack.push_back(&c->gameObject());
    }
    return n;
}

// The child: one cold first load of `scene`, printed in milliseconds.
int coldLoad(const std::string& scene) {
    Log::setPrintLevel(LogLevel::Error);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Files::setPersistentDataPath((std::filesystem::temp_directory_path() / "pebble-bench-cold").string());
    World world;
    registerEngineSystems(world);
    Audio::openDevice();
    world.registerSceneFolder(Assets::contentDir() + "/scenes");
    auto t0 = std::chrono::steady_clock::now();
    bool ok = world.loadSceneNow(scene);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::fflush(stdout);
    Audio::closeDevice();
    return ok ? 0 : 1;
}

// Runs this program again for one cold load; negative when it failed.
double coldLoadInChild(const char* self, const std::string& scene) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(self, self, "--cold", scene.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    double ms = -1;
    if (!in || std::fscanf(in, "%lf", &ms) != 1) ms = -1;
    if (in) std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--cold") return coldLoad(argv[2]);
    bench::printBuild("bench_scene_load");
    Log::setPrintLevel(LogLevel::Error);
    World world;
    registerEngineSystems(world);
    Files::setPersistentDataPath((std::filesystem::temp_directory_path() / "pebble-bench").string());

    world.registerSceneFolder(Assets::contentDir() + "/scenes");
    std::vector<std::string> names = world.sceneNames();
    std::sort(names.begin(), names.end());

    // Cold first loads, the scenes taking turns so a noisy moment hits all alike.
    std::vector<std::vector<double>> cold(names.size());
    for (int run = 0; run < kColdRuns; ++run)
        for (size_t i = 0; i < names.size(); ++i) cold[i].push_back(coldLoadInChild(argv[0], names[i]));
    std::printf("first load of each scene, cold, with its sounds (median of %d fresh processes):\n",
                kColdRuns);
    bool allMet = true;
    double slowest = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (*std::min_element(cold[i].begin(), cold[i].end()) < 0) {
            std::printf("  %-28s does not load\n", names[i].c_str());
            return 1;
        }
        double ms = median(cold[i]);
        slowest = std::max(slowest, ms);
        allMet = allMet && ms < kTargetMs;
        std::printf("  %-28s %7.2f ms%s\n", names[i].c_str(), ms,
                    ms < kTargetMs ? "" : "  (over the target)");
    }
    std::printf("target: every first load under %.0f ms: slowest %.2f ms, %s\n", kTargetMs, slowest,
                allMet ? "met" : "MISSED");

    std::printf("loaded again (warm), mean of 20 loads:\n");
    for (const std::string& name : names) {
        double ms = timeLoads(world, name, 20);
        if (ms < 0) {
            std::printf("%-12s does not load\n", name.c_str());
            return 1;
        }
        std::printf("  %-28s %5zu objects  %7.2f ms per load\n", name.c_str(), countObjects(world), ms);
    }

    world.registerSceneText("Furnished", makeFurnishedScene(106));
    double ms = timeLoads(world, "Furnished", 20);
    if (ms < 0) return 1;
    std::printf(
        "generated furnished scene: %zu objects from nested template copies with selectors: %.2f ms per "
        "load (target under %.0f ms: %s)\n",
        countObjects(world), ms, kTargetMs, ms < kTargetMs ? "met" : "MISSED");
    return 0;
}
