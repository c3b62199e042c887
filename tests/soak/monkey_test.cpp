// The monkey let loose from every scene of the catalogue (and the two
// loading screens), following the game wherever it leads, with every check
// of the monkey holding and every save it leaves read back and restored.
// PEBBLE_MONKEY_SECONDS (default 20) and PEBBLE_MONKEY_SEEDS (default 1) make
// the run longer. Each play is written as an input script while it runs and
// kept when it fails, with the command that replays it in the real binary.
#include "app/monkey/monkey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "flow/scene_catalogue.h"
#include "harness/scenario.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/ads/house_ads.h"
#include "platform/app/engine.h"
#include "platform/core/files.h"
#include "platform/io/app_lifecycle.h"
#include "platform/io/services.h"
#include "platform/scene/scene_file.h"

namespace pb::test {
namespace {

int fromEnv(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(1, std::atoi(v)) : fallback;
}

// Plays that still find a fault in a building's content, left out of the
// default run until the building is mended (PEBBLE_MONKEY_SEEDS plays them);
// the scene is played by another seed meanwhile.
struct KnownBroken {
    const char* scene;
    uint32_t seed;
    const char* fault;
};
// None at present; a new one is written {"Fb Scene", 101, "what it finds"}.
constexpr std::array<KnownBroken, 0> kKnownBroken{};

bool knownBroken(const std::string& scene, uint32_t seed) {
    return std::any_of(std::begin(kKnownBroken), std::end(kKnownBroken),
                       [&](const KnownBroken& k) { return scene == k.scene && seed == k.seed; });
}

struct MonkeyCase {
    std::string scene;
    uint32_t seed;
};
void PrintTo(const MonkeyCase& c, std::ostream* out) { *out << c.scene << " seed " << c.seed; }

// The catalogue's scenes and the loading screens that the content holds
// (a building not furnished yet is not there to play).
std::vector<MonkeyCase> monkeyCases() {
    std::vector<std::string> wanted;
    for (int n = 0; n < SceneCatalogue::kCount; ++n) wanted.emplace_back(*SceneCatalogue::nameOf(n));
    wanted.emplace_back(SceneCatalogue::kLoadingSceneName);
    wanted.emplace_back(SceneCatalogue::kFbAdName);
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(repoPath("content/scenes"))) {
        if (entry.path().extension() != ".json") continue;
        auto text = Files::readText(entry.path().string());
        if (text) present.push_back(SceneFile::declaredName(*text, entry.path().string()));
    }
    std::vector<MonkeyCase> cases;
    const bool every = std::getenv("PEBBLE_MONKEY_SEEDS") != nullptr;
    const int seeds = fromEnv("PEBBLE_MONKEY_SEEDS", 1);
    // Each scene's seeds are its own (the n-th scene of the list plays
    // 100n + 1, 100n + 2, ...), so no two scenes see the same child.
    for (size_t n = 0; n < wanted.size(); ++n)
        if (std::find(present.begin(), present.end(), wanted[n]) != present.end())
            for (int k = 1; k <= seeds; ++k) {
                auto seed = static_cast<uint32_t>(100 * n + static_cast<size_t>(k));
                // The scene is still played, by a seed further on.
                while (!every && knownBroken(wanted[n], seed)) seed += 50;
                cases.push_back({wanted[n], seed});
            }
    return cases;
}

std::string testName(const std::string& scene) {
    std::string out;
    for (char c : scene)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::filesystem::path buildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

class MonkeySoak : public ::testing::TestWithParam<MonkeyCase> {};

TEST_P(MonkeySoak, PlaysWhereverTheGameLeadsAndEveryCheckHolds) {
    const MonkeyCase& c = GetParam();
    namespace fs = std::filesystem;
    const fs::path script =
        buildFolder() / "soak" / ("monkey-" + testName(c.scene) + "-seed-" + std::to_string(c.seed) + ".txt");
    fs::create_directories(script.parent_path());
    fs::remove(script);
    // The saves outlive the scenario, to be restored in fresh worlds.
    std::string dataDir = (fs::temp_directory_path() / "pebble-tests" / "monkey-XXXXXX").string();
    fs::create_directories(fs::path(dataDir).parent_path());
    ASSERT_TRUE(mkdtemp(dataDir.data()));

    MonkeyPlan plan;
    plan.seed = c.seed;
    plan.seconds = fromEnv("PEBBLE_MONKEY_SECONDS", 20);
    plan.scriptPath = script.string();
    plan.replayCommand = (buildFolder() / "pebblestreet").string() + " --headless --scene '" + c.scene +
                         "' --seed 1 --data-dir \"$(mktemp -d)\" --input-script " + script.string();
    MonkeyReport report;
    // The adverts timed by the frames, as in the headless binary that replays the script.
    ads::HouseWorker::useFrameClock(true);
    {
        Scenario s;
        Files::setPersistentDataPath(dataDir);
        Settings::reload();
        AppLifecycle::setBackgroundHandler(
            [] { StateSaverAndLoader::saveRunningScene("the app is going to the background"); });
        ASSERT_TRUE(s.loadScene(c.scene));
        std::printf("[monkey] %s seed %u plays into %s\n", c.scene.c_str(), c.seed, plan.scriptPath.c_str());
        report = Monkey(s.world(), s.input(), plan).run();
        AppLifecycle::setBackgroundHandler({});
    }
    ads::HouseWorker::useFrameClock(false);
    if (report.ok()) {
        auto makeWorld = [] {
            auto world = std::make_unique<World>();
            registerEngineSystems(*world);
            ads::installHouseAds(*world);
            world->system<InputSystem>()->setSource(std::make_shared<ScriptedInput>());
            world->registerSceneFolder(repoPath("content/scenes"));
            return world;
        };
        for (const std::string& f : checkSaveFiles(dataDir, makeWorld))
            report.faults.push_back("save file " + f);
    }
    std::string scenes;
    for (const std::string& s : report.scenes) scenes += (scenes.empty() ? "" : ", ") + s;
    std::printf(
        "[monkey] %lld frames, %d checks, %d picks; scenes: %s; at most %zu objects, %zu tweens, %zu "
        "timed sequences, %lld MB\n",
        report.frames, report.checks, report.picks, scenes.c_str(), report.peakObjects, report.peakTweens,
        report.peakRoutines, report.peakResidentKb / 1024);
    for (const std::string& f : report.faults) ADD_FAILURE() << "seed " << c.seed << ", " << f;
    if (!report.ok()) {
        ADD_FAILURE() << "replay: " << plan.replayCommand << "\n(the saves it left: " << dataDir << ")";
        return;
    }
    std::error_code ec;
    fs::remove(script, ec);
    fs::remove_all(dataDir, ec);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MonkeySoak, ::testing::ValuesIn(monkeyCases()),
                         [](const ::testing::TestParamInfo<MonkeyCase>& info) {
                             return testName(info.param.scene) + "_seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace pb::test
