/*
 * Turns a tap on the street into a change of scene. update pairs each press with its release and
 * passes only a still one on to OnTouchBegin, which looks for the building under the pointer, sets
 * stop and starts the effects. GoToScene then runs as a coroutine through the cheer, the cover and
 * the saving of the state before it loads.
 */
#include "street/selection_scene.h"

#include <cmath>

#include "core/sound_manager.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"
#include "ads/game_manager.h"
#include "flow/loading_scene.h"
#include "flow/scene_catalogue.h"
#include "flow/screen_fader.h"

namespace pb {

PB_COMPONENT(SelectionScene, Component) {
    f.field("selectBuilding", &SelectionScene::selectBuilding);
    f.field("buildingSceneNumber", &SelectionScene::buildingSceneNumber);
    f.field("audioClipList", &SelectionScene::audioClipList);
    f.field("cheerUpSounds", &SelectionScene::cheerUpSounds);
    f.field("effectPS", &SelectionScene::effectPS);
    f.sameLength("selectBuilding", "buildingSceneNumber");
}


namespace {

// A random entry of a list, or none from an empty one.
template <class T>
T pick(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[static_cast<size_t>(Random::range(0, static_cast<int>(list.size())))];
}

Vec3 pointerInWorld() {
    Camera* cam = Camera::main();
    if (!cam) return {0, 0, 0};
    Vec3 p = cam->screenToWorldPoint(Input::mousePosition());
    // Flattening z keeps the tap distance and the hit test in the plane of the street.
    return {p.x, p.y, 0};
}

float viewX() {
    Camera* cam = Camera::main();
    return cam ? cam->transform().position().x : 0.f;
}

// Buildings whose scenes open with a full-screen advert.
bool opensWithAnAdvert(const std::string& name) { return name == "2 Resturant" || name == "6 Courier Shop"; }

}  // namespace

void SelectionScene::update() {
    // Held back (or a press seen this frame): the main menu, every frame.
    if (shouldGoToMenu()) LoadingScene::LoadScene(SceneCatalogue::kMainMenu);

    // The press is handled before the release, so a finger that goes down and up within one frame
    // still counts as a tap.
    if (Input::getMouseButtonDown(0)) {
        pressed = true;
        pressedAt = pointerInWorld();
        viewXAtPress = viewX();
    }
    // A release counts only after a press seen here, since the stored start would otherwise be
    // stale.
    if (Input::getMouseButtonUp(0) && pressed) {
        pressed = false;
        Vec3 now = pointerInWorld();
        bool stayed = (now - pressedAt).length() <= kTapSlop;
        // The distance alone misses a scroll that follows the finger: if the view moves 2 units
        // along with a drag, the world point under the finger hardly changes, but the view has
        // moved far more than 0.05.
        bool viewStill = std::abs(viewX() - viewXAtPress) < 0.05f;
        if (stayed && viewStill) OnTouchBegin();
    }
}

bool SelectionScene::shouldGoToMenu() const { return Input::backKey() || Input::backKeyDown(); }

void SelectionScene::OnTouchBegin() {
    location = pointerInWorld();
    if (stop || selectBuilding.empty()) return;
    for (size_t i = 0; i < selectBuilding.size(); ++i) {
        GameObject* building = selectBuilding[i].get();
        if (!building) continue;
        auto* box = building->getComponent<BoxCollider2D>();
        if (!box) {
            Log::error("SelectionScene: building \"" + building->name + "\" has no box collider");
            continue;
        }
        if (!box->bounds().contains(location)) continue;
        // Goes by the object's name, not its scene number, so renaming a building in the scene
        // also changes whether this flag is set.
        if (opensWithAnAdvert(building->name)) GameManager::showAds = true;
        // Nothing here clears it again, so the choice holds for the life of this component.
        stop = true;
        if (SoundManager::instance) SoundManager::instance->PlayEffect(pick(audioClipList));
        if (ParticleSystem* sparkle = pick(effectPS).get()) {
            sparkle->transform().setPosition(building->transform().position());
            sparkle->play();
        }
        hop(*building);
        startCoroutine(GoToScene(static_cast<int>(i)));
    }
}

void SelectionScene::hop(GameObject& building) {
    Transform& t = building.transform();
    Vec3 rest = t.localScale();
    // Grows and returns in two legs of 0.14 seconds. The factors apply to the building's own
    // scale, so one at 2 by 2 peaks at 2.12 by 2.2.
    Tween::scale(t, Vec3(rest.x * 1.06f, rest.y * 1.1f, rest.z), 0.14f).ease(Ease::OutQuad).yoyo().loops(2);
}

Task SelectionScene::GoToScene(int index) {
    co_await wait(kCheerDelay);
    if (SoundManager::instance) SoundManager::instance->PlayEffect(pick(cheerUpSounds));
    co_await wait(kCoverDelay);
    // Stands in when there is no fader, so that the wait before the load still has a length.
    float coverSeconds = ScreenFader::kDefaultFadingSpeed;
    if (ScreenFader* cover = ScreenFader::instance.get()) {
        cover->sceneLoaded(1);
        coverSeconds = cover->FadingSpeed;
    }
    // Saved once the cover has been started and before the load, while this scene is still there.
    if (StateSaverAndLoader::instance) StateSaverAndLoader::instance->SaveTheState();
    // Real time, so a changed game time scale does not stretch or shorten the wait for the cover.
    co_await waitRealtime(coverSeconds);
    // The index comes from selectBuilding, so it is tested against this list's own length before
    // use.
    if (index < 0 || index >= static_cast<int>(buildingSceneNumber.size())) {
        Log::error("SelectionScene: building " + std::to_string(index) + " has no scene number");
        co_return;
    }
    LoadingScene::LoadScene(buildingSceneNumber[static_cast<size_t>(index)]);
}

}  // namespace pb
