// pebblestreet: the game's executable. Opens the window (or runs headless),
// loads the first scene and runs the frame loop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <limits>

#include "app/monkey/monkey.h"
#include "app/options.h"
#include "core/game_info.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/app/engine.h"
#include "platform/ads/house_ads.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input_script.h"
#include "platform/io/app_lifecycle.h"
#include "platform/io/services.h"
#include "platform/render/scene_dump.h"
#include "platform/render/sdl_picture.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_writer.h"
#include "platform/scene/world.h"
#include "platform/serial/print_save.h"

using namespace pb;

namespace {

constexpr float kHeadlessFrame = 1.f / 60.f;
// An input script longer than this is a mistake (a day of frames with a
// command on each is a few megabytes).
constexpr std::uintmax_t kMaxInputScriptBytes = 16u << 20;
// The game starts on the main menu; a content folder without one (a test's
// own folder) starts on the playroom or the sample room.
const char* kStartScenes[] = {"1. MainMenu Scene", "Playroom", "Sample"};

// A scene named on the command line: a registered name, or a scene file.
bool resolveScene(World& world, const std::string& wanted, std::string& name, std::string& error) {
    if (wanted.empty()) {
        for (const char* s : kStartScenes)
            if (world.hasScene(s)) {
                name = s;
                return true;
            }
        auto all = world.sceneNames();
        if (all.empty()) {
            error = "no scenes were found in " + Assets::contentDir() + "/scenes";
            return false;
        }
        name = all.front();
        return true;
    }
    if (world.hasScene(wanted)) {
        name = wanted;
        return true;
    }
    if (std::filesystem::is_regular_file(wanted)) {
        auto text = Files::readText(wanted);
        if (!text) {
            error = "cannot read " + wanted;
            return false;
        }
        std::string err;
        name = SceneFile::declaredName(*text, wanted, &err);
        if (name.empty()) {
            error = err;
            return false;
        }
        world.registerSceneFile(name, wanted);
        return true;
    }
    error = "there is no scene or scene file \"" + wanted + "\"";
    return false;
}

// Why `path` cannot be read as a file of `what` ("" when it can): it is
// missing, a folder, not a plain file (a device such as /dev/zero never
// ends) or larger than `maxBytes`.
std::string unreadableFile(const std::string& path, const char* what, std::uintmax_t maxBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (!fs::exists(status)) return "there is no file " + path;
    if (fs::is_directory(status)) return path + " is a folder, not " + what;
    if (!fs::is_regular_file(status)) return path + " is not a plain file, so it cannot be " + what;
    auto size = fs::file_size(path, ec);
    if (ec) return "cannot read " + path + ": " + ec.message();
    if (size > maxBytes)
        return path + " is too large to be " + what + " (" + std::to_string(size) + " bytes, at most " +
               std::to_string(maxBytes) + ")";
    return "";
}

// Reads and parses --input-script; null with the reason in `error`.
std::unique_ptr<InputScript> readInputScript(const std::string& path, std::string& error) {
    error = unreadableFile(path, "an input script", kMaxInputScriptBytes);
    if (!error.empty()) return nullptr;
    auto text = Files::readText(path);
    if (!text) {
        error = "cannot read the input script " + path;
        return nullptr;
    }
    return InputScript::parse(*text, &error, path);
}

bool dumpScene(const World& world, const app::Options& opt) {
    if (opt.dumpScene.empty() || SceneDump::writeFile(world, opt.dumpScene)) return true;
    std::fprintf(stderr, "pebblestreet: cannot write %s\n", opt.dumpScene.c_str());
    return false;
}

bool writeScene(const World& world, const app::Options& opt) {
    if (opt.writeScene.empty()) return true;
    std::string error;
    if (SceneWriter::writeFile(world, opt.writeScene, error)) return true;
    std::fprintf(stderr, "pebblestreet: cannot write the scene to %s: %s\n", opt.writeScene.c_str(),
                 error.c_str());
    return false;
}

// The child's arrangement is saved when the app is about to be put in the
// background (a phone may stop it there without warning).
void saveWhenBackgrounded() {
    AppLifecycle::setBackgroundHandler(
        [] { StateSaverAndLoader::saveRunningScene("the app is going to the background"); });
}

// A run that is closed (the window, the platform's quit, the back prompt's
// house) saves the arrangement; one that only ran out of --frames does not,
// so automated runs leave their data folders as they found them.
void saveWhenClosed(bool closed) {
    if (closed) StateSaverAndLoader::saveRunningScene("the game is closing");
}

// What --dump-scene and --write-scene ask for at exit; false when any failed.
bool writeAtExit(const World& world, const app::Options& opt) {
    bool dumped = dumpScene(world, opt);
    bool written = writeScene(world, opt);
    return dumped && written;
}

// A World with the engine systems, the desktop's advertising SDK
// (content/ads.json) and the game's scenes, as every run of the game has.
std::unique_ptr<World> makeGameWorld() {
    auto world = std::make_unique<World>();
    registerEngineSystems(*world);
    ads::installHouseAds(*world);
    world->registerSceneFolder(Assets::contentDir() + "/scenes");
    return world;
}

// --monkey without --data-dir plays in a fresh folder of its own, so every
// run starts as a first start and its saves are its own.
std::string freshDataDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pebble-monkey-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The monkey's run: plays, checks the save files it left, and says what it
// found. 0 when every check held, 1 otherwise.
int runMonkey(const app::Options& opt, std::unique_ptr<World> world, ScriptedInput& input, const std::string& scene,
              const std::string& exe, bool ownDataDir) {
    MonkeyPlan plan;
    plan.seed = opt.seed.value_or(1);
    plan.seconds = opt.monkeySeconds;
    plan.scriptPath = opt.monkeyScript.empty() ? "monkey-seed-" + std::to_string(plan.seed) + ".txt" : opt.monkeyScript;
    plan.replayCommand = shellQuoted(exe) + " --headless --scene " + shellQuoted(scene) + " --seed " + std::to_string(plan.seed) +
                         (opt.offline ? " --offline" : "") + " --data-dir \"$(mktemp -d)\" --input-script " +
                         shellQuoted(plan.scriptPath);
    std::ofstream(plan.scriptPath, std::ios::trunc).close();
    std::printf("[monkey] seed %llu from \"%s\" for %d s of play, written to %s\n",
                static_cast<unsigned long long>(plan.seed), scene.c_str(), opt.monkeySeconds, plan.scriptPath.c_str());
    std::fflush(stdout);
    Monkey monkey(*world, input, plan);
    MonkeyReport report = monkey.run();
    const std::string dataDir = Files::persistentDataPath();
    AppLifecycle::setBackgroundHandler({});
    world.reset();
    ClassState::resetAll();
    if (report.ok())
        for (std::string& f : checkSaveFiles(dataDir, makeGameWorld)) report.faults.push_back("save file " + f);
    std::string scenes;
    for (const std::string& s : report.scenes) scenes += (scenes.empty() ? "" : ", ") + s;
    std::printf("[monkey] %lld frames, %d checks, %d things taken up%s; scenes: %s\n"
                "[monkey] at most %zu objects, %zu tweens, %zu timed sequences, %lld MB resident\n",
                report.frames, report.checks, report.picks, report.closed ? ", then the game was closed" : "",
                scenes.c_str(), report.peakObjects, report.peakTweens, report.peakRoutines,
                report.peakResidentKb / 1024);
    if (report.ok()) {
        if (opt.monkeyScript.empty()) std::filesystem::remove(plan.scriptPath);
        std::error_code ec;
        if (ownDataDir) std::filesystem::remove_all(dataDir, ec);
        std::printf("[monkey] seed %llu: every check held\n", static_cast<unsigned long long>(plan.seed));
        return 0;
    }
    for (const std::string& f : report.faults) std::fprintf(stderr, "[monkey] fault: %s\n", f.c_str());
    std::fprintf(stderr, "[monkey] seed %llu failed; its saves are in %s\n[monkey] replay: %s\n",
                 static_cast<unsigned long long>(plan.seed), dataDir.c_str(), plan.replayCommand.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = app::parseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "pebblestreet: %s\n", error.c_str());
        return 2;
    }
    const app::Options& opt = *parsed;
    if (opt.help) {
        std::fputs(app::usage(), stdout);
        return 0;
    }
    if (!opt.printSave.empty()) {
        // A folder or a device is no save file: refused like a bad option.
        // (A file that is there but damaged is the reader's to explain.)
        error = unreadableFile(opt.printSave, "a save file", std::numeric_limits<std::uintmax_t>::max());
        if (!error.empty() && Files::exists(opt.printSave)) {
            std::fprintf(stderr, "pebblestreet: %s\n", error.c_str());
            return 2;
        }
        return printSaveFile(opt.printSave, std::cout, std::cerr);
    }
    if (opt.headless && !opt.screenshot.empty()) {
        std::fprintf(stderr, "pebblestreet: --screenshot needs a window (use SDL_VIDEODRIVER=offscreen instead of --headless)\n");
        return 2;
    }
    if (opt.monkeySeconds > 0 && !opt.inputScript.empty()) {
        std::fprintf(stderr, "pebblestreet: --monkey makes its own input; it does not take --input-script\n");
        return 2;
    }
    // Read before anything is logged, so a bad script gives one line.
    std::unique_ptr<InputScript> script;
    if (!opt.inputScript.empty()) {
        script = readInputScript(opt.inputScript, error);
        if (!script) {
            std::fprintf(stderr, "pebblestreet: %s\n", error.c_str());
            return 2;
        }
    }

    Log::setPrintLevel(LogLevel::Info);
    GameInfo::logBuild();
    const bool monkeyDataDir = opt.monkeySeconds > 0 && opt.dataDir.empty();
    if (!opt.dataDir.empty()) Files::setPersistentDataPath(opt.dataDir);
    if (monkeyDataDir) {
        const std::string dir = freshDataDir();
        if (dir.empty()) {
            std::fprintf(stderr, "pebblestreet: cannot make a data folder for the monkey\n");
            return 1;
        }
        Files::setPersistentDataPath(dir);
    }
    Device::setOnline(!opt.offline);
    if (opt.seed) Random::seed(*opt.seed);

    // Runs that step fixed frames time the adverts by them too, so a script
    // (the monkey's among them) replays the same.
    ads::HouseWorker::useFrameClock(opt.headless || script);
    // A run with a window starts the picture makers and the synthesizer
    // before the first scene loads, so its pictures and music are made on
    // their own threads meanwhile, and reads the libraries of shapes, sounds
    // and animations while the game's world is made; the window opens while
    // the scene loads, and the sound device after the first frame.
    std::vector<std::future<void>> librariesRead;
    if (!opt.headless && opt.monkeySeconds <= 0) {
        render::startPictureMakers();
        Audio::expectDevice();
        librariesRead = Assets::readLibrariesAhead();
    }
    std::unique_ptr<World> owned = makeGameWorld();
    World& world = *owned;
    InputSystem& input = *world.system<InputSystem>();

    std::shared_ptr<ScriptedInput> scripted;
    if (script || opt.monkeySeconds > 0) {
        scripted = std::make_shared<ScriptedInput>();
        input.setSource(scripted);
    }

    std::string scene;
    if (!resolveScene(world, opt.scene, scene, error)) {
        std::fprintf(stderr, "pebblestreet: %s\n", error.c_str());
        return 2;
    }
    // A run with a window opens it and its renderer on this thread while the
    // first scene loads on a loader thread: on a phone, making the window's
    // surface and graphics context takes as long as the load or longer.
    const bool windowed = !opt.headless && opt.monkeySeconds <= 0;
    std::unique_ptr<Presentation> window;
    std::string windowError;
    bool loaded = false;
    if (windowed) {
        // The data folder is found here, once (on a phone, by asking the
        // system), before the loader's threads ask for it.
        Files::persistentDataPath();
        std::future<bool> loading = std::async(std::launch::async, [&] { return world.loadSceneNow(scene); });
        WindowOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        window = Presentation::create(wo, &windowError);
        loaded = loading.get();
    } else {
        loaded = world.loadSceneNow(scene);
    }
    if (!loaded) {
        std::fprintf(stderr, "pebblestreet: the scene \"%s\" could not be loaded (see the log above)\n", scene.c_str());
        return 1;
    }

    saveWhenBackgrounded();
    if (opt.monkeySeconds > 0)
        return runMonkey(opt, std::move(owned), *scripted, scene, std::filesystem::read_symlink("/proc/self/exe").string(),
                         monkeyDataDir);
    if (opt.headless) {
        bool closed = false;
        for (long long frame = 0; opt.frames < 0 || frame < opt.frames; ++frame) {
            if (script && scripted) script->beforeFrame(*scripted);
            AppLifecycle::servicePending();
            world.step(kHeadlessFrame);
            if ((closed = Device::quitRequested() || input.quitRequested())) break;
            if (opt.frames < 0 && script && script->finished()) break;
        }
        saveWhenClosed(closed);
        return writeAtExit(world, opt) ? 0 : 1;
    }

    if (!window) {
        std::fprintf(stderr, "pebblestreet: cannot open the window: %s\n", windowError.c_str());
        return 1;
    }
    // Scripted fingers replace the mouse and touch screen; the window still
    // answers its close button.
    window->attach(world, !scripted);
    int status = 0;
    bool closed = false;
    for (long long frame = 1; opt.frames < 0 || frame <= opt.frames; ++frame) {
        if (script && scripted) script->beforeFrame(*scripted);
        AppLifecycle::servicePending();
        // Scripted runs step a fixed frame so they play the same everywhere.
        world.step(scripted ? kHeadlessFrame : window->pace());
        // The sound device opens once the first frame is on the screen, so
        // the window shows sooner: the scene starts under its cover, which
        // takes a second to clear, and its music plays from the device's
        // first moment.
        if (frame == 1) Audio::openDevice();
        if (scripted) window->pace();
        if (!opt.screenshot.empty() && frame == opt.screenshotAfter) {
            if (!window->screenshot(opt.screenshot)) status = 1;
            if (opt.frames < 0) break;
        }
        if ((closed = Device::quitRequested() || input.quitRequested() || window->closeRequested())) break;
    }
    saveWhenClosed(closed);
    AppLifecycle::setBackgroundHandler({});
    window->detach(world);
    Audio::closeDevice();
    if (!writeAtExit(world, opt)) status = 1;
    return status;
}
