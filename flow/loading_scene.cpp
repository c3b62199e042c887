/*
 * Runs the two loading screens and the button that leads to the second. LoadScene keeps the wanted
 * number in a static, since the caller goes away with its scene, and the loading screen's own
 * component reads it back once its bar is full. The bar is driven by time and measures no real
 * loading: the next scene is only asked for after it has filled. Both screens step their bar
 * through LoadingBarStep and use barFilled to ask once.
 */
#include "flow/loading_scene.h"

#include <cmath>

#include "ads/game_manager.h"
#include "ads/mob_ads_network.h"
#include "flow/leaving.h"
#include "flow/scene_catalogue.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/io/services.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(LoadingScene, Component) {
    f.field("LoadingBar", &LoadingScene::LoadingBar);
    f.field("percentageText", &LoadingScene::percentageText);
    f.field("numText", &LoadingScene::numText);
    f.field("adsText", &LoadingScene::adsText);
}

PB_COMPONENT(LoadingAdScript, Component) {
    f.field("LoadingBar", &LoadingAdScript::LoadingBar);
    f.field("percentageText", &LoadingAdScript::percentageText);
}

PB_COMPONENT(LoadAdScene, Component) {
    f.field("hit", &LoadAdScene::hit);
    pb::operation(f, "GoToNextScene", &LoadAdScene::GoToNextScene);
}

PB_CLASS_STATE_RESET(LoadingScene, { LoadingScene::SceneNumber = 0; });

namespace {
bool online() { return Device::internetReachability() != Device::Reachability::NotReachable; }
}  // namespace

// ---- the bar ---------------------------------------------------------------------

std::string LoadingBarStep::caption(float fill) {
    // Rounds to the nearest whole, so a fill of 0.996 already reads 100% although the bar is not
    // full yet.
    return "Loading: " + std::to_string(std::lround(fill * 100.f)) + "%";
}

bool LoadingBarStep::run(UiImage* bar, UiText* text, float rate) {
    // The test sees the fill as it was before this frame's step: the frame that reaches 1 still
    // returns false while the caption reads 100%, and the next one returns true. Without a bar the
    // result stays false and the caption stays at 0%.
    bool full = false;
    if (bar) {
        if (bar->fillAmount < 1)
            bar->fillAmount = std::min(1.f, bar->fillAmount + rate * Time::deltaTime());
        else
            full = true;
    }
    if (text) text->text = caption(bar ? bar->fillAmount : 0.f);
    return full;
}

// ---- LoadingScene ------------------------------------------------------------------

void LoadingScene::LoadScene(int sceneNumber) {
    SceneNumber = sceneNumber;
    Leaving::loadByName(SceneCatalogue::kLoadingSceneName);
}

void LoadingScene::start() {
    if (LoadingBar) LoadingBar->fillAmount = 0;
    barFilled = false;
    // Used as a rate, not a duration: 0.6 of the bar a second fills it in about 1.67 seconds.
    LoadingTime = 0.6f;
    // Read before it is cleared below. The flag counts for one loading screen, so the next shows
    // numText unless showAds is set again.
    bool advertNext = GameManager::showAds;
    if (numText) numText->setActive(!advertNext);
    if (adsText) adsText->setActive(advertNext);
    GameManager::showAds = false;
    if (online()) {
        banner = true;
        if (MobAdsNetwork::instance) MobAdsNetwork::instance->showBanner();
    }
}

void LoadingScene::update() {
    bool full = LoadingBarStep::run(LoadingBar.get(), percentageText.get(), LoadingTime);
    // run keeps returning true while the bar is full, so barFilled is what limits the request to
    // one.
    if (full && !barFilled) {
        barFilled = true;
        Leaving::closeCover();
        goToNextScene();
    }
}

void LoadingScene::goToNextScene() {
    if (banner) {
        banner = false;
        if (MobAdsNetwork::instance) MobAdsNetwork::instance->HideBanner();
    }
    Leaving::loadByName(SceneCatalogue::destinationOf(SceneNumber));
}

// ---- LoadingAdScript ---------------------------------------------------------------

void LoadingAdScript::LoadScene() { Leaving::loadByName(SceneCatalogue::kFbAdName); }

void LoadingAdScript::start() {
    if (LoadingBar) LoadingBar->fillAmount = 0;
    barFilled = false;
    LoadingTime = 0.6f;
}

void LoadingAdScript::update() {
    bool full = LoadingBarStep::run(LoadingBar.get(), percentageText.get(), LoadingTime);
    if (full && !barFilled) {
        barFilled = true;
        Leaving::loadByName(SceneCatalogue::kStreetName);
    }
}

// ---- LoadAdScene -------------------------------------------------------------------

void LoadAdScene::start() {
    if (auto* button = gameObject().getComponent<UiButton>())
        button->onClick.add(this, handlerId<&LoadAdScene::GoToNextScene>(), [this] { GoToNextScene(); });
}

void LoadAdScene::GoToNextScene() {
    if (hit) hit->play();
    startCoroutine(NextScene());
}

Task LoadAdScene::NextScene() {
    Leaving::closeCover();
    co_await waitRealtime(Leaving::coverWait());
    LoadingAdScript::LoadScene();
}

}  // namespace pb
