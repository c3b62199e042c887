// Time to write and to read a save record of 1,000 items with our codec,
// against the .NET serialiser under mono doing the same on this machine.
// Prints both and their ratio; without mono, prints ours only.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "persistence/my_level_data.h"

namespace fs = std::filesystem;
using pb::MyLevelData;

namespace {

constexpr int kItems = 1000;
constexpr int kRuns = 200;

// The same record the C# side builds for its measurement ("bench" mode).
MyLevelData items(int n) {
    MyLevelData d(n, n, n, n, n);
    const char* layers[] = {"Default", "Drag_Layer", "Character_Layer"};
    for (int i = 0; i < n; ++i) {
        d.arrayOfPositionsX[i] = float(i) * 0.25f;
        d.arrayOfPositionsY[i] = -float(i) * 0.5f;
        d.arrayOfLocalScaleX[i] = 1 + float(i % 7) * 0.1f;
        d.arrayOfBaseSortingOrder[i] = i * 35;
        d.arrayOfSortingLayerName[i] = layers[i % 3];
        d.arrayOfIsAllowToDrag[i] = i % 2 == 0;
        d.arrayOfActiveStatus[i] = i % 5 != 0;
        d.arrayOfGeneratorObjectUsed[i] = i % 4;
        d.arrayOfSwitcherObjectsUsed[i] = i % 3 == 0;
        d.arrayOfStateChangerObjectsUsed[i] = i % 6;
        d.arrayOfStructure[i] = {i, i / 2 - 1};
    }
    d.CameraX = 12.5f;
    return d;
}

template <class F>
double bestMicroseconds(F&& f) {
    double best = 1e300;
    for (int r = 0; r < kRuns; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return best;
}

struct Figures {
    double write = 0, read = 0;
    size_t bytes = 0;
};

// Compiles and runs the C# interop program's measurement in a temp folder.
bool monoFigures(Figures& out) {
    if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0) return false;
    std::string dir = (fs::temp_directory_path() / "pebble-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return false;
    const fs::path source =
        fs::path(__FILE__).parent_path().parent_path() / "tests/persistence/interop/LevelDataInterop.cs";
    const std::string program = "'" + dir + "/LevelDataInterop.exe'";
    bool ok =
        std::system(("mcs -nologo -out:" + program + " '" + source.string() + "' >/dev/null 2>&1").c_str()) ==
        0;
    if (ok) {
        std::string command =
            "mono " + program + " bench " + std::to_string(kItems) + " " + std::to_string(kRuns);
        FILE* p = popen(command.c_str(), "r");
        ok = p && std::fscanf(p, "%lf %lf %zu", &out.write, &out.read, &out.bytes) == 3;
        if (p) ok = pclose(p) == 0 && ok;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok;
}

}  // namespace

int main() {
    const MyLevelData data = items(kItems);
    std::vector<uint8_t> bytes = pb::writeMyLevelData(data);
    Figures ours;
    ours.bytes = bytes.size();
    ours.write = bestMicroseconds([&] { bytes = pb::writeMyLevelData(data); });
    ours.read = bestMicroseconds([&] {
        if (!pb::readMyLevelData(bytes)) std::abort();
    });
    std::printf("save record of %d items (%zu bytes), best of %d runs\n", kItems, ours.bytes, kRuns);
    std::printf("  ours: write %8.1f us   read %8.1f us\n", ours.write, ours.read);
    Figures mono;
    if (!monoFigures(mono)) {
        std::printf("  mono: not measured (needs mcs and mono: Debian packages mono-mcs and mono-runtime)\n");
        return 0;
    }
    std::printf("  mono: write %8.1f us   read %8.1f us   (%zu bytes)\n", mono.write, mono.read, mono.bytes);
    std::printf("  ratio mono/ours: write %.1fx   read %.1fx   write+read %.1fx\n", mono.write / ours.write,
                mono.read / ours.read, (mono.write + mono.read) / (ours.write + ours.read));
    return 0;
}
