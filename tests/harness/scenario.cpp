/*
 * Plays a game world from a test, frame by frame. The constructor resets the process-wide state,
 * gives the scenario its own data folder and builds the world; loading text or a file then
 * registers the scene under its declared name and loads it by that name. Finger calls only change
 * the scripted input, and the world sees them in the next step(). World positions go through the
 * main camera, so a scene has to be loaded first.
 */
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/ads/house_ads.h"
#include "platform/app/engine.h"
#include "platform/audio/audio.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/io/services.h"
#include "platform/assets/assets.h"
#include "platform/render/camera.h"
#include "camera/camera_controller.h"
#include "platform/scene/scene_file.h"

namespace pb::test {

// The root is the parent of PEBBLE_TEST_DATA_DIR, which must not end in a slash: parent_path would
// then only strip the slash.
std::string repoPath(const std::string& relative) {
    std::filesystem::path root = std::filesystem::path(PEBBLE_TEST_DATA_DIR).parent_path();
    return (root / relative).string();
}

Scenario::Scenario() {
    ClassState::resetAll();
    Time::reset();
    Random::seed(1);
    Log::clearRecorded();
    Log::setPrintLevel(LogLevel::Warning);
    Screen::setSize(1280, 723);
    Assets::setContentDir(repoPath("content"));
    Audio::setBackend(nullptr);
    Audio::clearPlayedLog();
    Device::setOnline(true);

    auto base = std::filesystem::temp_directory_path() / "pebble-tests";
    std::filesystem::create_directories(base);
    std::string tmpl = (base / "data-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place. On failure dataDir_ stays empty, which
    // the destructor checks before deleting.
    if (char* made = mkdtemp(tmpl.data())) dataDir_ = made;
    Files::setPersistentDataPath(dataDir_);
    Settings::reload();

    world_ = std::make_unique<World>();
    registerEngineSystems(*world_);
    // The desktop's advertising SDK, as the game installs it (the menu starts the service).
    ads::installHouseAds(*world_);
    input_ = std::make_shared<ScriptedInput>();
    // The InputSystem is used unchecked, so the engine systems have to be registered first.
    world_->system<InputSystem>()->setSource(input_);
    world_->registerSceneFolder(repoPath("content/scenes"));
}

Scenario::~Scenario() {
    // The world goes first, while the shared state and the data folder its objects may use still
    // exist.
    world_.reset();
    ClassState::resetAll();
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
}

bool Scenario::loadText(const std::string& json) {
    std::string err;
    std::string name = SceneFile::declaredName(json, "test scene", &err);
    if (name.empty()) {
        ADD_FAILURE() << err;
        return false;
    }
    world_->registerSceneText(name, json);
    return world_->loadSceneNow(name);
}

bool Scenario::loadFile(const std::string& pathFromRepo) {
    auto text = Files::readText(repoPath(pathFromRepo));
    if (!text) {
        ADD_FAILURE() << "no file " << pathFromRepo;
        return false;
    }
    std::string err;
    std::string name = SceneFile::declaredName(*text, pathFromRepo, &err);
    if (name.empty()) {
        ADD_FAILURE() << err;
        return false;
    }
    world_->registerSceneFile(name, repoPath(pathFromRepo));
    return world_->loadSceneNow(name);
}

bool Scenario::loadScene(const std::string& name) { return world_->loadSceneNow(name); }

void Scenario::step(int frames) {
    for (int i = 0; i < frames; ++i) world_->step(kFrame);
}

void Scenario::run(float seconds) {
    // The division can land a hair above a whole number, and ceil would then add a frame; the 1e-4
    // takes that off. 0.5 s gives 30 frames, 0.01 s (0.6 of a frame) gives 1, and 0 gives none.
    int frames = static_cast<int>(std::ceil(seconds / kFrame - 1e-4));
    step(frames);
}

Vec2 Scenario::toScreen(Vec3 w) const {
    Camera* cam = Camera::main();
    if (!cam) {
        ADD_FAILURE() << "the scene has no camera";
        return {};
    }
    return cam->worldToScreenPoint(w).xy();
}

void Scenario::fingerDown(Vec3 w, int finger) { input_->fingerDown(finger, toScreen(w)); }
void Scenario::fingerMove(Vec3 w, int finger) { input_->fingerMove(finger, toScreen(w)); }
void Scenario::fingerUp(int finger) { input_->fingerUp(finger); }
void Scenario::fingerCancel(int finger) { input_->fingerCancel(finger); }
void Scenario::fingerDownScreen(Vec2 s, int finger) { input_->fingerDown(finger, s); }
void Scenario::fingerMoveScreen(Vec2 s, int finger) { input_->fingerMove(finger, s); }

void Scenario::drag(Vec3 from, Vec3 to, int frames, int finger) {
    fingerDown(from, finger);
    step();
    // Starts at 1, as the finger is already at `from`; the last move ends at `to`. Ten moves take
    // 12 frames in all.
    for (int i = 1; i <= frames; ++i) {
        fingerMove(Vec3::lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)), finger);
        step();
    }
    fingerUp(finger);
    step();
}

void Scenario::tap(Vec3 w, int finger) {
    fingerDown(w, finger);
    step();
    fingerUp(finger);
    step();
}

void Scenario::pressBack() { input_->pressBack(); }

GameObject* Scenario::find(const std::string& path) const { return world_->find(path, true); }

GameObject& Scenario::get(const std::string& path) const {
    GameObject* g = find(path);
    if (!g) throw std::runtime_error("no object at " + path);
    return *g;
}

void Scenario::lookAt(float x) {
    CameraController& cam = *CameraController::instance;
    Transform& t = Camera::main()->transform();
    // Only x moves. The room needs both a camera controller and a main camera, and clamp needs a
    // minimum no greater than the maximum.
    t.setPosition({std::clamp(x, cam.minimumX(), cam.maximumX()), t.position().y, t.position().z});
}

int Scenario::heard(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return static_cast<int>(std::count(log.begin(), log.end(), clip));
}

}  // namespace pb::test
