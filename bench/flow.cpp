// The scene flow's waits that a child sees: the time from the start of the
// program to the main menu's first drawn frame (window made, scenes found,
// the menu built, one frame drawn), and each scene change's load time (the
// scene built and its first frame drawn) along the way a child plays: the
// menu, the loading screen, the parents' page and its short loading screen,
// every building that exists and back to the menu. The loading screen's own
// fill (1.67 s) is its design and not counted. Targets: the menu under
// 0.5 s, every change under 100 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_build.h"
#include "platform/app/engine.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kMenuTargetMs = 500, kChangeTargetMs = 100;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
}  // namespace

int main() {
    bench::printBuild("bench_flow");
    auto start = Clock::now();
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Log::setPrintLevel(LogLevel::Warning);
    // The menu writes its first-start key: keep it out of the player's settings.
    auto data = std::filesystem::temp_directory_path() / "pebble-bench-flow";
    std::filesystem::remove_all(data);
    Files::setPersistentDataPath(data.string());
    Device::setOnline(false);

    World world;
    registerEngineSystems(world);
    WindowOptions o;
    o.hidden = true;
    o.software = true;
    o.vsync = false;  // a drawn frame, not a wait for the screen
    std::string error;
    auto window = Presentation::create(o, &error);
    if (!window) {
        std::fprintf(stderr, "bench_flow: %s\n", error.c_str());
        return 1;
    }
    window->attach(world, false);
    world.registerSceneFolder(Assets::contentDir() + "/scenes");
    if (!world.loadSceneNow("1. MainMenu Scene")) return 1;
    world.step(1.f / 60);
    double menuMs = msSince(start);
    std::printf("start to the menu's first drawn frame: %.1f ms (target %.0f ms)%s\n", menuMs, kMenuTargetMs,
                menuMs > kMenuTargetMs ? "  OVER" : "");

    std::vector<std::string> route = {"LoadingScene", "Fb Scene", "Fb Ad"};
    for (const char* building :
         {"2. Selection Scene", "3. Resturant Scene", "4. ClothesShop Scene", "5. Hospital Scene",
          "6. DentalOffice Scene", "7. EyeSpecialist Scene", "8. MedicalShop Scene", "9. Cargo Scene",
          "10. Market Scene", "11. CashRegister Scene"}) {
        if (!world.hasScene(building)) continue;
        route.push_back("LoadingScene");
        route.push_back(building);
    }
    route.push_back("LoadingScene");
    route.push_back("1. MainMenu Scene");
    // Twice: the first visit makes each picture once (what a child waits
    // for the first time); the second shows the building alone.
    size_t firstVisit = route.size();
    std::vector<std::string> again = route;
    route.insert(route.end(), again.begin(), again.end());
    int over = 0;
    for (size_t i = 0; i < route.size(); ++i) {
        const std::string& scene = route[i];
        if (i == 0 || i == firstVisit) std::printf(i == 0 ? "first visits:\n" : "second visits:\n");
        auto t0 = Clock::now();
        if (!world.loadSceneNow(scene)) return 1;
        world.step(1.f / 60);
        double ms = msSince(t0);
        over += ms > kChangeTargetMs;
        std::printf("  change to %-24s %6.1f ms%s\n", ("\"" + scene + "\":").c_str(), ms,
                    ms > kChangeTargetMs ? "  OVER" : "");
    }
    std::printf("%d of %zu changes over %.0f ms\n", over, route.size(), kChangeTargetMs);
    std::filesystem::remove_all(data);
    return 0;
}
