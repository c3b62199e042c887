// What saving and restoring a building costs: a scene of 1,000 listed things
// on 100 shelves' places, timed for the record read from the scene, its
// bytes, the atomic write to the disk (its flush is the disk's own time), the
// timed save during play (all of it but the write, which the save store's
// thread does), SaveTheState (on leaving, the write included), and the
// restore a second after the scene starts again. The save during play must
// stay under 2 ms here, so it never costs the child a frame.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_build.h"
#include "persistence/save_file_store.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

namespace fs = std::filesystem;
using namespace pb;

namespace {

// kItems must divide evenly by kShelves, as scene() puts kItems / kShelves things on each shelf
// and main() stops if the saver's list isn't exactly kItems long.
constexpr int kItems = 1000;
constexpr int kShelves = 100;
constexpr int kRuns = 50;

// Builds the scene's JSON from the inside out: a thing within a spot, ten spots within a shelf,
// and all shelves within Room. The things sit two levels below their shelf's parent, which is why
// the saver's lists are marked recursive.
std::string scene() {
    std::string shelves, items;
    for (int s = 0; s < kShelves; ++s) {
        std::string spots;
        for (int p = 0; p < kItems / kShelves; ++p) {
            // The factor 10 matches the ten things per shelf and keeps the names unique: shelf 12,
            // spot 3 holds "Thing 123". With another number per shelf it has to change too.
            const std::string item = R"({"name": "Thing )" + std::to_string(s * 10 + p) +
                                     R"(", "layer": "InteractableObject", "components": [
                {"type": "SpriteRenderer", "sortingOrder": 10}, {"type": "BoxCollider2D", "size": [0.5, 0.5]},
                {"type": "Interactable"}]})";
            // The comma goes before every entry but the first, since JSON allows none after the
            // last.
            spots += std::string(p ? "," : "") + R"({"name": "Spot )" + std::to_string(p) +
                     R"(", "position": [)" + std::to_string(p * 0.6f) + R"(, 0.2], "children": [)" + item +
                     "]}";
        }
        // Ten shelves to a row: shelf 23 stands at x = 3 * 7 - 30 = -9 and y = 2 * 0.7 - 3 = -1.6.
        // Its last spot is 5.4 along, short of the next shelf at 7.
        shelves += std::string(s ? "," : "") + R"({"name": "Shelf )" + std::to_string(s) +
                   R"(", "position": [)" + std::to_string((s % 10) * 7 - 30) + ", " +
                   std::to_string((s / 10) * 0.7f - 3) + R"(], "children": [)" + spots + "]}";
    }
    return R"({"scene": "Bench Shop", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Room/Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"]},
    {"type": "StateSaverAndLoader",
     "arrayOfObjectStateToSave": {"childrenOf": "Room", "component": "Interactable", "recursive": true},
     "arrayOfAllObjects": {"childrenOf": "Room", "recursive": true, "includeSelf": true}}]},
  {"name": "Room", "children": [
    {"name": "Background", "components": [{"type": "SpriteRenderer", "drawMode": "Sliced", "size": [80, 10]}]},
    )" + shelves +
           "]}]}";
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: index 25 of 50. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    bench::printBuild("bench_save");
    Log::setPrintLevel(LogLevel::Error);
    std::string tmpl = (fs::temp_directory_path() / "pebble-bench-save-XXXXXX").string();
    // mkdtemp writes the real folder name over the X's in tmpl itself, so tmpl is the path from
    // here on.
    if (!mkdtemp(tmpl.data())) return 1;
    // Set before the scene loads, so that the saves go to the temporary folder.
    Files::setPersistentDataPath(tmpl);

    World world;
    registerEngineSystems(world);
    world.registerSceneText("Bench Shop", scene());
    if (!world.loadSceneNow("Bench Shop")) return 1;
    world.step(1.f / 60);
    StateSaverAndLoader& saver = *StateSaverAndLoader::instance;
    // Stops early if the scene's text and the saver's filter disagree, because the figures would
    // then describe another number of things.
    if (saver.arrayOfObjectStateToSave.size() != size_t(kItems)) return 1;

    std::vector<double> record, encode, write, whole, during;
    // Each run takes all five figures in turn. t0 is read anew after each push_back, so storing a
    // sample isn't counted in the next one.
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const MyLevelData data = saver.recordAsLeaving();
        record.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        std::vector<uint8_t> bytes = writeMyLevelData(data);
        encode.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        SaveFileStore::write(saver.savePath(), bytes);
        write.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        saver.SaveTheState();
        whole.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        // The record and its bytes are made on this thread before the call, so they count in the
        // figure; the disk write itself does not.
        SaveFileStore::writeInBackground(saver.savePath(), writeMyLevelData(saver.recordAsLeaving()));
        during.push_back(msSince(t0));
        // Comes after the sample is taken, so that this run's queued write is dealt with untimed
        // before the next run writes to the same path.
        SaveFileStore::flush();
    }

    std::vector<double> restore;
    for (int i = 0; i < 10; ++i) {
        if (!world.loadSceneNow("Bench Shop")) return 1;
        // Loading the scene again makes a new saver, so the instance is fetched afresh; the
        // reference taken before the runs belongs to the earlier load.
        StateSaverAndLoader* again = StateSaverAndLoader::instance.get();
        world.step(1.f / 60);
        // The restore waits about a second, near frame 60, and the limit of 120 frames ends the
        // wait if it doesn't come. Only the frame in which restorePending() turns false is kept,
        // and its time covers the whole step, not the restore alone.
        for (int f = 0; f < 120 && again->restorePending(); ++f) {
            auto t0 = std::chrono::steady_clock::now();
            world.step(1.f / 60);
            if (!again->restorePending()) restore.push_back(msSince(t0));
        }
    }

    std::printf("save of %d listed things (median of %d)\n", kItems, kRuns);
    std::printf("  record read from the scene: %.3f ms\n", median(record));
    std::printf("  record to bytes: %.3f ms\n", median(encode));
    std::printf("  atomic write (temp, flush, rename, previous kept): %.3f ms\n", median(write));
    std::printf("  the timed save during play (the write on the store's thread): %.3f ms\n", median(during));
    std::printf("  SaveTheState (leaving, the write included): %.3f ms\n", median(whole));
    // With no restore seen the list is empty, and median() would read past its end, so 0 is
    // printed instead.
    std::printf("restore (the frame it runs in, median of %zu): %.3f ms\n", restore.size(),
                restore.empty() ? 0.0 : median(restore));
    std::error_code ec;
    // The error_code form doesn't throw on a file system error, so a failed clean-up can't spoil a
    // finished run.
    fs::remove_all(tmpl, ec);
    return 0;
}
