// The table of figures: for every scene the content holds, its first load
// cold and warm, its headless and drawn frames while the monkey's child
// plays in it, and its peak memory; then the game's start against a bare SDL
// program (bench_startup) and the engine's drawing against a bare
// SDL_RenderGeometry loop (bench_draw); then each goal, met or MISSED.
// docs/figures.md says what each column is and how it is measured.
//
// Each scene is played in a fresh process of this program (--scene), the
// scenes taking turns, and each figure is the median of those processes.
// Usage: bench_figures [--runs N] [--frames N] [--drawn-frames N] [--seed N]
//        bench_figures --scene NAME [...]   (the figures of one process, on one line)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/monkey/monkey.h"
#include "bench_build.h"
#include "flow/scene_catalogue.h"
#include "persistence/save_file_store.h"
#include "platform/ads/house_ads.h"
#include "platform/app/engine.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

using namespace pb;

namespace {

// The goals.
constexpr double kFrameGoalMs = 1.0;   // every scene's 99th-percentile headless frame
constexpr double kDrawGoal = 1.1;      // the engine's drawing against the bare loop
constexpr double kLoadGoalMs = 100;    // every scene's first load, cold
constexpr double kStartGoal = 1.3;     // the game's start against the bare SDL program
constexpr double kMemoryGoalMb = 150;  // every scene's peak memory

constexpr int kWarmLoads = 10;
// bench_draw's runs and frames: a software frame of its 2,000 sprites takes a
// good part of a second on a busy machine, so few frames, several runs.
constexpr int kDrawRuns = 5;
constexpr const char* kDrawFrames = "6";

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The value below which `share` of the values lie (nearest rank).
double percentile(std::vector<double> v, double share) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(v.size()) + 0.999999);
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// ---- one scene in this process ------------------------------------------------------

// The process's peak resident memory in KiB: VmHWM, else ru_maxrss.
long long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A World as the game makes it, its fingers scripted.
std::unique_ptr<World> makeWorld(std::shared_ptr<ScriptedInput>& fingers) {
    auto world = std::make_unique<World>();
    registerEngineSystems(*world);
    ads::installHouseAds(*world);
    world->registerSceneFolder(Assets::contentDir() + "/scenes");
    fingers = std::make_shared<ScriptedInput>();
    world->system<InputSystem>()->setSource(fingers);
    return world;
}

// A first visit again: no saves, no stored settings, the class-level state
// as at the start of the game, the same random draws.
void freshStart(const std::string& dataDir, uint64_t seed) {
    SaveFileStore::flush();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    Settings::reload();
    ClassState::resetAll();
    Random::seed(static_cast<uint32_t>(seed));
}

struct Play {
    std::vector<double> ms;
    int returns = 0;
};

// The child plays `frames` frames in `scene`, loaded fresh; drawn through a
// software renderer when `drawn`. Empty when the scene could not be played.
std::optional<Play> playScene(const std::string& scene, int frames, uint64_t seed, bool drawn) {
    std::shared_ptr<ScriptedInput> fingers;
    auto world = makeWorld(fingers);
    std::unique_ptr<Presentation> window;
    if (drawn) {
        WindowOptions o;
        o.hidden = true;
        o.software = true;
        o.vsync = false;
        std::string error;
        window = Presentation::create(o, &error);
        if (!window) {
            std::fprintf(stderr, "bench_figures: no window: %s\n", error.c_str());
            return std::nullopt;
        }
        window->attach(*world, false);
    }
    if (!world->loadSceneNow(scene)) return std::nullopt;
    MonkeyPlan plan;
    plan.seed = seed;
    InPlacePlay play = Monkey(*world, *fingers, plan).playInPlace(frames);
    if (window) window->detach(*world);
    if (play.closed || static_cast<int>(play.frameSeconds.size()) < frames) return std::nullopt;
    Play out;
    out.returns = play.returns;
    for (double s : play.frameSeconds) out.ms.push_back(s * 1e3);
    return out;
}

// One process's figures of `scene`, printed on one line:
// cold warm headlessMean headlessP99 headlessSlowest drawnMean drawnP99 peakKb returns.
int sceneChild(const std::string& scene, int frames, int drawnFrames, uint64_t seed) {
    Log::setPrintLevel(LogLevel::Error);
    for (const char* v :
         {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"}) {
        std::string s(v);
        setenv(s.substr(0, s.find('=')).c_str(), s.substr(s.find('=') + 1).c_str(), 0);
    }
    std::string dataDir = (std::filesystem::temp_directory_path() / "pebble-figures-XXXXXX").string();
    if (!mkdtemp(dataDir.data())) return 1;
    Files::setPersistentDataPath(dataDir);
    Device::setOnline(true);
    ads::HouseWorker::useFrameClock(true);
    Random::seed(static_cast<uint32_t>(seed));
    Audio::openDevice();

    // The first load, cold (nothing built, drawn or heard yet), then warm.
    double cold = 0, warm = 0;
    {
        std::shared_ptr<ScriptedInput> fingers;
        auto world = makeWorld(fingers);
        auto t0 = Clock::now();
        if (!world->loadSceneNow(scene)) return 1;
        cold = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::vector<double> loads;
        for (int i = 0; i < kWarmLoads; ++i) {
            t0 = Clock::now();
            world->loadSceneNow(scene);
            loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        warm = median(loads);
    }
    freshStart(dataDir, seed);
    auto headless = playScene(scene, frames, seed, false);
    freshStart(dataDir, seed);
    auto drawn = headless ? playScene(scene, drawnFrames, seed, true) : std::nullopt;
    Audio::closeDevice();
    SaveFileStore::flush();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    if (!drawn) return 1;
    std::printf("%.4f %.4f %.5f %.5f %.5f %.5f %.5f %lld %d\n", cold, warm, mean(headless->ms),
                percentile(headless->ms, 0.99), *std::max_element(headless->ms.begin(), headless->ms.end()),
                mean(drawn->ms), percentile(drawn->ms, 0.99), peakResidentKb(), headless->returns);
    return 0;
}

// ---- the parent -----------------------------------------------------------------------

// Runs `args` and returns what it printed; nothing when it failed.
std::optional<std::string> output(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// The last number on the first line of `text` that contains `key`.
std::optional<double> figureAfter(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(key) == std::string::npos) continue;
        std::optional<double> last;
        for (size_t i = line.find(key) + key.size(); i < line.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(line[i]))) continue;
            char* end = nullptr;
            last = std::strtod(line.c_str() + i, &end);
            i = static_cast<size_t>(end - line.c_str());
        }
        return last;
    }
    return std::nullopt;
}

struct SceneFigures {
    std::string name;
    std::vector<double> cold, warm, headlessMean, headlessP99, headlessSlowest, drawnMean, drawnP99, peakMb;
    int returns = 0;
    bool failed = false;
};

// The scenes the content holds: the catalogue's in its order, then the rest
// by name, so a new scene file is measured as soon as it is there.
std::vector<std::string> contentScenes() {
    World world;
    world.registerSceneFolder(Assets::contentDir() + "/scenes");
    std::vector<std::string> all = world.sceneNames(), out;
    for (int n = 0; n < SceneCatalogue::kCount; ++n) {
        std::string name(*SceneCatalogue::nameOf(n));
        if (std::find(all.begin(), all.end(), name) != all.end()) out.push_back(name);
    }
    std::sort(all.begin(), all.end());
    for (const std::string& name : all)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

struct Options {
    int runs = 3;  // processes a scene
    int frames = 600;
    int drawnFrames = 150;
    uint64_t seed = 1;
    std::string scene;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        std::string v = argv[++i];
        if (a == "--runs")
            o.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--frames")
            o.frames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--drawn-frames")
            o.drawnFrames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seed")
            o.seed = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--scene")
            o.scene = v;
        else
            return std::nullopt;
    }
    return o;
}

// Every scene measured in `runs` fresh processes, the scenes taking turns so
// that a noisy moment of the machine hits them alike.
std::vector<SceneFigures> measureScenes(const Options& opt) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<SceneFigures> scenes;
    for (const std::string& name : contentScenes()) scenes.push_back({name});
    for (int run = 0; run < opt.runs; ++run)
        for (SceneFigures& s : scenes) {
            if (s.failed) continue;
            auto text =
                output({self, "--scene", s.name, "--frames", std::to_string(opt.frames), "--drawn-frames",
                        std::to_string(opt.drawnFrames), "--seed", std::to_string(opt.seed)});
            double v[9];
            if (!text || std::sscanf(text->c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1],
                                     &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) != 9) {
                s.failed = true;
                continue;
            }
            s.cold.push_back(v[0]), s.warm.push_back(v[1]);
            s.headlessMean.push_back(v[2]), s.headlessP99.push_back(v[3]), s.headlessSlowest.push_back(v[4]);
            s.drawnMean.push_back(v[5]), s.drawnP99.push_back(v[6]);
            s.peakMb.push_back(v[7] / 1024);
            s.returns = std::max(s.returns, static_cast<int>(v[8]));
        }
    return scenes;
}

// The figures of the whole game, read from the benchmarks that measure them.
struct GameFigures {
    // Seconds to the first drawn frame: in a window on an X display (judged,
    // when there is one), and on the offscreen driver with the software
    // renderer (judged only without a display).
    std::optional<double> bareStart, gameStart, bareStartOffscreen, gameStartOffscreen;
    std::vector<double> engineDraw, bareDraw, drawRatio;
    bool startInWindow() const { return bareStart.has_value(); }
    std::optional<double> startRatio() const {
        return startInWindow() ? ratio(gameStart, bareStart) : ratio(gameStartOffscreen, bareStartOffscreen);
    }
    static std::optional<double> ratio(std::optional<double> game, std::optional<double> bare) {
        if (!bare || !game || *bare <= 0) return std::nullopt;
        return *game / *bare;
    }
};

GameFigures measureGame() {
    GameFigures g;
    if (auto startup = output({PEBBLE_BENCH_STARTUP})) {
        g.bareStart = figureAfter(*startup, "bare SDL program [window]");
        g.gameStart = figureAfter(*startup, "pebblestreet --frames 1 [window]:");
        g.bareStartOffscreen = figureAfter(*startup, "bare SDL program [offscreen]");
        g.gameStartOffscreen = figureAfter(*startup, "pebblestreet --frames 1 [offscreen]:");
    }
    for (int i = 0; i < kDrawRuns; ++i) {
        auto draw = output({PEBBLE_BENCH_DRAW, kDrawFrames});
        if (!draw) break;
        auto e = figureAfter(*draw, "engine drawing alone");
        auto b = figureAfter(*draw, "bare SDL loop");
        if (!e || !b || *b <= 0) break;
        g.engineDraw.push_back(*e), g.bareDraw.push_back(*b), g.drawRatio.push_back(*e / *b);
    }
    return g;
}

void printScenes(const Options& opt, const std::vector<SceneFigures>& scenes) {
    std::printf(
        "every scene in fresh processes, medians of %d; the monkey's play in the scene (seed %llu): %d "
        "frames "
        "headless, %d drawn (software renderer, SDL's offscreen driver); sound on SDL's dummy device\n",
        opt.runs, static_cast<unsigned long long>(opt.seed), opt.frames, opt.drawnFrames);
    std::printf("%-24s | %-16s | %-26s | %-16s | %7s |\n", "", "      load ms", "     headless frame ms",
                "  drawn frame ms", "peak");
    std::printf("%-24s | %7s %8s | %8s %8s %8s | %7s %8s | %7s | %s\n", "scene", "cold", "warm", "mean",
                "p99", "slowest", "mean", "p99", "MB", "left");
    for (const SceneFigures& s : scenes) {
        if (s.failed) {
            std::printf("%-24s | could not be played (run: bench_figures --scene '%s')\n", s.name.c_str(),
                        s.name.c_str());
            continue;
        }
        std::printf("%-24s | %7.1f %8.2f | %8.3f %8.3f %8.2f | %7.2f %8.2f | %7.1f | %d\n", s.name.c_str(),
                    median(s.cold), median(s.warm), median(s.headlessMean), median(s.headlessP99),
                    median(s.headlessSlowest), median(s.drawnMean), median(s.drawnP99), median(s.peakMb),
                    s.returns);
    }
}

// One way of the start: its figures, or why there are none.
void printStart(const char* where, std::optional<double> game, std::optional<double> bare, const char* note,
                const char* without) {
    if (auto ratio = GameFigures::ratio(game, bare))
        std::printf(
            "start to the menu's first drawn frame, %s: pebblestreet %.3f s, bare SDL program %.3f s (%.2fx%s)\n",
            where, *game, *bare, *ratio, note);
    else
        std::printf("start to the menu's first drawn frame, %s\n", without);
}

void printGame(const GameFigures& g) {
    printStart("in a window (x11, the renderer both pick)", g.gameStart, g.bareStart, "",
               "in a window: no X display (scripts/figures starts one)");
    printStart("without a display (offscreen, software renderer)", g.gameStartOffscreen, g.bareStartOffscreen,
               g.startInWindow() ? ", not judged" : "", "without a display: bench_startup gave no figures");
    if (!g.drawRatio.empty())
        std::printf(
            "drawing 2,000 sprites: engine %.2f ms, bare SDL_RenderGeometry loop %.2f ms (%.2fx, median of "
            "%zu)\n",
            median(g.engineDraw), median(g.bareDraw), median(g.drawRatio), g.drawRatio.size());
    else
        std::printf("drawing 2,000 sprites: bench_draw gave no figures\n");
}

// The scene with the largest median of `figure`; null when none was played.
const SceneFigures* largest(const std::vector<SceneFigures>& scenes,
                            std::vector<double> SceneFigures::*figure) {
    const SceneFigures* top = nullptr;
    for (const SceneFigures& s : scenes)
        if (!s.failed && (!top || median(s.*figure) > median(top->*figure))) top = &s;
    return top;
}

// Prints every goal; 0 when all are met, 2 when one is missed, 1 when one
// could not be measured.
int printGoals(const std::vector<SceneFigures>& scenes, const GameFigures& g) {
    bool met = true, known = std::none_of(scenes.begin(), scenes.end(), [](auto&s) { return s.failed; });
    auto goal = [&](const char* what, std::optional<double> figure, double below, const char* format,
                    const SceneFigures* where) {
        char text[128];
        if (figure)
            std::snprintf(text, sizeof text, format, *figure, where ? where->name.c_str() : "");
        else
            std::snprintf(text, sizeof text, "no figure");
        const bool ok = figure && *figure < below;
        known = known && figure;
        met = met && ok;
        std::printf("goal: %-58s %-36s %s\n", what, text, verdict(ok));
    };
    auto of = [](const SceneFigures* s, std::vector<double> SceneFigures::*figure) {
        return s ? std::optional<double>(median(s->*figure)) : std::nullopt;
    };
    const SceneFigures* frame = largest(scenes, &SceneFigures::headlessP99);
    const SceneFigures* load = largest(scenes, &SceneFigures::cold);
    const SceneFigures* memory = largest(scenes, &SceneFigures::peakMb);
    std::optional<double> draw;
    if (!g.drawRatio.empty()) draw = median(g.drawRatio);
    goal("every scene's 99th-percentile headless frame under 1 ms", of(frame, &SceneFigures::headlessP99),
         kFrameGoalMs, "slowest %.3f ms (%s)", frame);
    // "Within" a ratio includes it.
    goal("the engine's drawing within 1.1x the bare loop", draw, kDrawGoal + 1e-9, "%.2fx%s", nullptr);
    goal("every scene's first load under 100 ms", of(load, &SceneFigures::cold), kLoadGoalMs,
         "slowest %.1f ms (%s)", load);
    goal(g.startInWindow() ? "the start within 1.3x the bare SDL program (in a window)"
                           : "the start within 1.3x the bare SDL program (offscreen)",
         g.startRatio(), kStartGoal + 1e-9, "%.2fx%s", nullptr);
    goal("every scene's peak memory under 150 MB", of(memory, &SceneFigures::peakMb), kMemoryGoalMb,
         "largest %.1f MB (%s)", memory);
    return !known ? 1 : met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(
            stderr,
            "usage: bench_figures [--runs N] [--frames N] [--drawn-frames N] [--seed N] [--scene NAME]\n");
        return 2;
    }
    const Options& opt = *options;
    if (!opt.scene.empty()) return sceneChild(opt.scene, opt.frames, opt.drawnFrames, opt.seed);

    bench::printBuild("bench_figures");
    Log::setPrintLevel(LogLevel::Error);
    const std::vector<SceneFigures> scenes = measureScenes(opt);
    const GameFigures game = measureGame();
    printScenes(opt, scenes);
    printGame(game);
    return printGoals(scenes, game);
}
