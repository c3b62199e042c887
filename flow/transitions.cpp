/*
 * Holds several ways out of a scene, with the sounds, curtain and music around them.
 * GoToNextSceneDirect goes to a named scene behind the SplashController's curtain,
 * GoToNextSceneScript goes by number through the screen cover and the loading screen, and
 * BackButtonScript leaves at once. Where the arrangement is saved, that happens before the load is
 * asked for, while the scene still exists. MainScene and MainMenu keep their music in statics and
 * each removes the other's when it starts up.
 */
#include "flow/transitions.h"

#include "flow/main_menu.h"

#include "core/sound_manager.h"
#include "flow/leaving.h"
#include "flow/loading_scene.h"
#include "flow/scene_catalogue.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(GoToNextSceneDirect, Component) {
    f.field("arrayOfButtonsToHide", &GoToNextSceneDirect::arrayOfButtonsToHide);
    f.field("nextSceneName", &GoToNextSceneDirect::nextSceneName);
    f.field("isUseSaving", &GoToNextSceneDirect::isUseSaving);
    pb::operation(f, "GoToNextScene", &GoToNextSceneDirect::GoToNextScene);
}

PB_COMPONENT(GoToNextSceneScript, Component) {
    f.field("sceneNumber", &GoToNextSceneScript::sceneNumber);
    f.field("clickSound", &GoToNextSceneScript::clickSound);
    pb::operation(f, "GoToNextScene", &GoToNextSceneScript::GoToNextScene);
}

PB_COMPONENT(BackButtonScript, Component) { f.field("goToSceneName", &BackButtonScript::goToSceneName); }

PB_COMPONENT(GoToSceneScript, Component) {
    f.field("audioClipList", &GoToSceneScript::audioClipList);
    f.field("cheerUpSounds", &GoToSceneScript::cheerUpSounds);
    f.field("effectPS", &GoToSceneScript::effectPS);
    pb::operation(f, "playSound", &GoToSceneScript::playSound);
    pb::operation(f, "cheerSound", &GoToSceneScript::cheerSound);
}

PB_COMPONENT(SplashController, Component) {
    f.field("openingAnimation", &SplashController::openingAnimation);
    f.field("closingAnimation", &SplashController::closingAnimation);
    pb::operation(f, "OpenSplash", &SplashController::OpenSplash);
    pb::operation(f, "CloseSplash", &SplashController::CloseSplash);
}

PB_COMPONENT(MainScene, Component) { f.field("bgMusicInstance", &MainScene::bgMusicInstance); }

PB_CLASS_STATE_RESET(Transitions, {
    SplashController::instance = nullptr;
    MainScene::BgMusic = nullptr;
});

namespace {
// The click of the UI button on the same object calls `fn`.
template <auto Method, class C>
void bindOwnClick(C& self) {
    // Without a UiButton on the object nothing is bound, and the method runs only when something
    // else calls it, such as the registered operation.
    if (auto* button = self.gameObject().template getComponent<UiButton>())
        button->onClick.add(&self, handlerId<Method>(), [&self] { (self.*Method)(); });
}

void playEffect(const AudioClipPtr& clip) {
    if (SoundManager* sounds = SoundManager::instance.get()) sounds->PlayEffect(clip);
}

template <class T>
const T* pickOne(const std::vector<T>& list) {
    // The result points into the list, so it holds only while the list is unchanged; null means
    // there was nothing to pick. The size is passed as the upper bound, which relies on range
    // leaving it out: three entries give 0, 1 or 2.
    if (list.empty()) return nullptr;
    return &list[static_cast<size_t>(Random::range(0, static_cast<int>(list.size())))];
}
}  // namespace

// ---- GoToNextSceneDirect -----------------------------------------------------------

void GoToNextSceneDirect::start() { bindOwnClick<&GoToNextSceneDirect::GoToNextScene>(*this); }

void GoToNextSceneDirect::GoToNextScene() {
    // stop is not reset, since the scene is on its way out after the first tap; a further tap
    // would save again and start a second load.
    if (stop) return;
    stop = true;
    if (SoundManager* sounds = SoundManager::instance.get()) sounds->PlayEffect(sounds->buttonClick);
    if (isUseSaving) Leaving::saveTheScene();
    for (const Ref<GameObject>& button : arrayOfButtonsToHide)
        if (button) button->setActive(false);
    if (SplashController* curtain = SplashController::instance.get()) curtain->CloseSplash();
    startCoroutine(LoadAfterCurtain());
}

Task GoToNextSceneDirect::LoadAfterCurtain() {
    // A fixed time for the curtain to close, not taken from the clip: a closing animation longer
    // than two seconds would be cut off. The wait is the same when the scene has no curtain.
    co_await wait(2.f);
    Leaving::loadByName(nextSceneName);
}

// ---- GoToNextSceneScript -----------------------------------------------------------

void GoToNextSceneScript::start() { bindOwnClick<&GoToNextSceneScript::GoToNextScene>(*this); }

void GoToNextSceneScript::GoToNextScene() {
    if (SoundManager* sounds = SoundManager::instance.get())
        sounds->PlayEffect(clickSound ? clickSound : sounds->buttonClick);
    // Set at the tap, before the coroutine's first wait, so that ExitPopUp already refuses to open
    // during that wait.
    underWay = true;
    startCoroutine(NextScene());
}

bool GoToNextSceneScript::anyUnderWay() {
    World* world = World::current();
    if (!world) return false;
    for (GoToNextSceneScript* s : world->findObjectsOfType<GoToNextSceneScript>())
        if (s->underWay) return true;
    return false;
}

Task GoToNextSceneScript::NextScene() {
    // The scene stays visible for 0.8 seconds, then the cover starts to close, and the load is
    // asked for after the cover's own wait. With the default FadingSpeed of 0.8 that is about 1.6
    // seconds after the tap.
    co_await wait(0.8f);
    Leaving::closeCover();
    World* world = World::current();
    // Saving happens once the cover has begun to close; the main menu is left out by its name.
    if (world && world->activeSceneName() != SceneCatalogue::kMainMenuName) Leaving::saveTheScene();
    co_await waitRealtime(Leaving::coverWait());
    LoadingScene::LoadScene(sceneNumber);
}

// ---- BackButtonScript --------------------------------------------------------------

void BackButtonScript::update() {
    if (!Input::backKeyDown() || stop) return;
    // Keeps a second press from saving and loading again before the scene is replaced.
    stop = true;
    Leaving::saveTheScene();
    Leaving::loadByName(goToSceneName);
}

// ---- GoToSceneScript ---------------------------------------------------------------

void GoToSceneScript::playSound() {
    // Sound and effect are picked independently, and an empty list just skips its part. The cheer
    // follows half a second later in either case, and each call starts its own.
    if (const AudioClipPtr* clip = pickOne(audioClipList)) playEffect(*clip);
    if (const Ref<ParticleSystem>* effect = pickOne(effectPS))
        if (*effect) (*effect)->play();
    startCoroutine(cheerLater());
}

Task GoToSceneScript::cheerLater() {
    co_await wait(0.5f);
    cheerSound();
}

void GoToSceneScript::cheerSound() {
    if (const AudioClipPtr* clip = pickOne(cheerUpSounds)) playEffect(*clip);
}

// ---- SplashController --------------------------------------------------------------

void SplashController::awake() { instance = this; }

void SplashController::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void SplashController::start() {
    // Must come before OpenSplash, because playState only logs a warning while there is no
    // animator. The same holds for a CloseSplash that is called before start.
    myAnimator = gameObject().getComponent<Animator>();
    OpenSplash();
}

void SplashController::OpenSplash() { playState(openingAnimation); }
void SplashController::CloseSplash() { playState(closingAnimation); }

void SplashController::playState(const AnimationClipPtr& clip) {
    if (!myAnimator || !clip) {
        Log::warning("SplashController on \"" + name() + "\" has no animator or clip for its curtain");
        return;
    }
    myAnimator->setEnabled(true);
    // Plays by the clip's name, so the animator has to know the animation under that name.
    myAnimator->play(clip->name);
}

// ---- MainScene ---------------------------------------------------------------------

void MainScene::awake() {
    World* world = World::current();
    // Music kept from an earlier building is a different object from this scene's own, so it is
    // destroyed here, before start puts the new one in its place.
    if (GameObject* kept = BgMusic.get(); kept && kept != bgMusicInstance.get()) {
        if (world) world->destroy(kept);
        BgMusic = nullptr;
    }
    // A scene with its own music takes over from the menu's, so that two
    // tunes never play at once; the next menu brings its music back.
    if (GameObject* menu = MainMenu::bgMusic.get(); menu && world) {
        world->destroy(menu);
        MainMenu::bgMusic = nullptr;
    }
}

void MainScene::start() {
    // Relies on awake having removed the former music; otherwise this would drop the last
    // reference to a tune still playing. A scene without music of its own leaves BgMusic empty.
    BgMusic = bgMusicInstance;
    if (World* world = World::current(); world && bgMusicInstance)
        world->dontDestroyOnLoad(bgMusicInstance.get());
}

}  // namespace pb
