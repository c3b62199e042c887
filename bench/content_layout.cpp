// The cost of laying out a big content file: a scene of about 2 MB with
// nested objects, forced lists, short objects and comments, laid out from a
// compact text and again from its own layout (the check on an unchanged file).
#include "platform/core/content_layout.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_build.h"

using namespace pb;

namespace {

std::string makeScene(size_t bytes) {
    std::string s = R"({"scene": "Bench", // a big scene
"objects": [)";
    for (int i = 0; s.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        if (i) s += ",";
        s += R"({"name": "Shelf )" + n + R"(", "position": [)" + n + R"(, 0.50], "components": [
            {"type": "SpriteRenderer", "sprite": "emoji:🟫", "sortingOrder": )" +
             n + R"(},
            /* the shelf's top */ {"type": "BoxCollider2D", "size": [2, 0.3], "offset": [0, 0.15]},
            {"type": "PlacingObjectData", "myCollider2D": "Shelf )" +
             n + R"(", "arrayOfPoints": ["Shelf )" + n + R"(/Point 1", "Shelf )" + n + R"(/Point 2"]}],
          "children": [{"name": "Point 1", "position": [-0.5, 0.2]}, {"name": "Point 2", "position": [0.5, 0.2]}]})";
    }
    return s + "]}";
}

double millisecondsFor(const std::string& text, std::string& out) {
    constexpr int kRuns = 5;
    std::string error;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) out = layOutContent(text, error).value_or("");
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / kRuns;
}

}  // namespace

int main() {
    bench::printBuild("bench_content_layout");
    std::string compact = makeScene(2 << 20), laidOut, again;
    double first = millisecondsFor(compact, laidOut);
    if (laidOut.empty()) return 1;
    double second = millisecondsFor(laidOut, again);
    if (again != laidOut) return 1;
    std::printf(
        "layout of a %.1f MB scene: %.1f ms from compact text, %.1f ms from its own layout (%.1f MB)\n",
        compact.size() / 1048576.0, first, second, laidOut.size() / 1048576.0);
    return 0;
}
