// pebblestreet: the game's executable. Opens the window (or runs headless),
// loads the first scene and runs the frame loop.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

#include "app/options.h"
#include "core/game_info.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/app/engine.h"
#include "platform/ads/house_ads.h"
#include "platform/app/presentation.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_script.h"
#include "platform/io/app_lifecycle.h"
#include "platform/io/services.h"
#include "platform/render/scene_dump.h"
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
    if (!opt.dataDir.empty()) Files::setPersistentDataPath(opt.dataDir);
    Device::setOnline(!opt.offline);
    if (opt.seed) Random::seed(*opt.seed);

    World world;
    registerEngineSystems(world);
    ads::installHouseAds(world);  // the desktop's advertising SDK (content/ads.json)
    InputSystem& input = *world.system<InputSystem>();
    world.registerSceneFolder(Assets::contentDir() + "/scenes");

    std::shared_ptr<ScriptedInput> scripted;
    if (script) {
        scripted = std::make_shared<ScriptedInput>();
        input.setSource(scripted);
    }

    std::string scene;
    if (!resolveScene(world, opt.scene, scene, error)) {
        std::fprintf(stderr, "pebblestreet: %s\n", error.c_str());
        return 2;
    }
    if (!world.loadSceneNow(scene)) {
        std::fprintf(stderr, "pebblestreet: the scene \"%s\" could not be loaded (see the log above)\n", scene.c_str());
        return 1;
    }

    saveWhenBackgrounded();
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

    WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    auto window = Presentation::create(wo, &error);
    if (!window) {
        std::fprintf(stderr, "pebblestreet: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    // Scripted fingers replace the mouse and touch screen; the window still
    // answers its close button.
    window->attach(world, !scripted);
    Audio::openDevice();
    int status = 0;
    bool closed = false;
    for (long long frame = 1; opt.frames < 0 || frame <= opt.frames; ++frame) {
        if (script && scripted) script->beforeFrame(*scripted);
        AppLifecycle::servicePending();
        // Scripted runs step a fixed frame so they play the same everywhere.
        world.step(scripted ? kHeadlessFrame : window->pace());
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
