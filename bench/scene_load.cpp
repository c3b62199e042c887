// The cost of building a large scene file: 400 shelves, each a drawn sprite
// with a collider and a placing area whose points are referenced by path, and
// 400 things copied from a template with a patched sprite. That is about twice
// the objects of the busiest building.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

std::string makeScene(int shelves) {
    std::string s =
        R"({"scene": "Bench", "templates": {"Thing": {"layer": "InteractableObject", "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:📦", "sortingOrder": 10},
        {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}},
      "objects": [)";
    for (int i = 0; i < shelves; ++i) {
        std::string name = "Shelf " + std::to_string(i);
        std::string x = std::to_string(i % 40), y = std::to_string(i / 40);
        if (i) s += ",";
        s += R"({"name": ")" + name + R"(", "position": [)" + x + ", " + y + R"(], "components": [
            {"type": "SpriteRenderer", "sprite": "emoji:🟫"},
            {"type": "BoxCollider2D", "size": [2, 0.3]},
            {"type": "PlacingObjectData", "myCollider2D": ")" +
             name + R"(", "arrayOfPoints": [")" + name + R"(/Point 1", ")" + name + R"(/Point 2"]}],
          "children": [{"name": "Point 1", "position": [-0.5, 0.2]}, {"name": "Point 2", "position": [0.5, 0.2]}]},
          {"template": "Thing", "name": "Thing )" +
             std::to_string(i) + R"(", "position": [)" + x + ", " + y + R"(],
           "components": [{"type": "SpriteRenderer", "sortingOrder": )" +
             std::to_string(i) + "}]}";
    }
    return s + "]}";
}

}  // namespace

int main() {
    Log::setPrintLevel(LogLevel::Error);
    World world;
    registerEngineSystems(world);
    constexpr int kShelves = 400;
    world.registerSceneText("Bench", makeScene(kShelves));
    if (!world.loadSceneNow("Bench")) return 1;  // warm up: pictures and caches

    constexpr int kLoads = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kLoads; ++i) world.loadSceneNow("Bench");
    auto t1 = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / kLoads;
    std::printf("scene file with %d objects (%d template copies, %d path references): %.2f ms per load\n",
                kShelves * 4, kShelves, kShelves * 3, ms);
    return 0;
}
