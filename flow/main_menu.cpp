/*
 * Runs the menu's start, its entrance, the privacy page and the exit prompt, and gives scenes with
 * a ResolutionScript the same camera aspect. The entrance is a chain of tweens: each completion
 * switches on that object's animator and starts the next step, until the play button reacts. The
 * menu music sits in a static reference which MainScene also reads and clears, so menu and
 * buildings can stop each other's kept music. The exit prompt stays shut while a
 * GoToNextSceneScript is under way.
 */
#include "flow/main_menu.h"

#include "flow/transitions.h"

#include "ads/game_manager.h"
#include "ads/mob_ads_network.h"
#include "interactables/placement_reactions.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input.h"
#include "platform/io/services.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(MainMenu, Component) {
    f.field("title", &MainMenu::title);
    f.field("rabbit", &MainMenu::rabbit);
    f.field("cat", &MainMenu::cat);
    f.field("monkey", &MainMenu::monkey);
    f.field("fox", &MainMenu::fox);
    f.field("playButton", &MainMenu::playButton);
    f.field("ppbutton", &MainMenu::ppbutton);
    f.field("exit", &MainMenu::exit);
    f.field("privacyPolicy", &MainMenu::privacyPolicy);
    f.field("bgMusicInstance", &MainMenu::bgMusicInstance);
    pb::operation(f, "click", &MainMenu::click);
    pb::operation(f, "OnClickPP", &MainMenu::OnClickPP);
    pb::operation(f, "Play", &MainMenu::Play);
}

PB_COMPONENT(ExitPopUp, Component) {
    f.field("ExitPopBg", &ExitPopUp::ExitPopBg);
    f.field("blackTexture", &ExitPopUp::blackTexture);
    f.field("arrayOfButtonsToHide", &ExitPopUp::arrayOfButtonsToHide);
    f.field("buttonAudioSource", &ExitPopUp::buttonAudioSource);
    f.field("buttonClickSound", &ExitPopUp::buttonClickSound);
    pb::operation(f, "OpenPopUp", &ExitPopUp::OpenPopUp);
    pb::operation(f, "YesButton", &ExitPopUp::YesButton);
    pb::operation(f, "NoButton", &ExitPopUp::NoButton);
}

PB_COMPONENT(ResolutionScript, Component) { f.field("seatPoint", &ResolutionScript::seatPoint); }

PB_CLASS_STATE_RESET(MainMenu, { MainMenu::bgMusic = nullptr; });

namespace {
constexpr float kWalkSeconds = 1.5f;
constexpr float kPlayFadeSeconds = 1.f;

void setAspect() {
    if (Camera* cam = Camera::main()) cam->setAspect(MainMenu::kAspect);
}

void switchAnimatorOn(GameObject* obj) {
    if (!obj) return;
    if (auto* animator = obj->getComponent<Animator>()) animator->setEnabled(true);
}

bool online() { return Device::internetReachability() != Device::Reachability::NotReachable; }

void setShown(const Ref<GameObject>& obj, bool shown) {
    if (obj) obj->setActive(shown);
}
}  // namespace

// ---- MainMenu ----------------------------------------------------------------------

void MainMenu::start() {
    setAspect();
    keepMusic();
    startEntrance();
    // The presence of the key alone marks a first start. It is written as the page opens, not when
    // it is closed, so later starts skip the page either way.
    if (!Settings::hasKey(kAdsPopUpKey)) {
        Settings::setInt(kAdsPopUpKey, 1);
        setShown(privacyPolicy, true);
        setMenuShown(false);
        opened = true;
    }
    // Consent is stored before the advert network is initialised, and the banner is asked for only
    // after that; keep this order.
    Settings::setInt(kConsentKey, 1);
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->InitializeAds();
    if (online()) {
        banner = true;
        if (MobAdsNetwork::instance) MobAdsNetwork::instance->showBanner();
    }
}

void MainMenu::keepMusic() {
    World* world = World::current();
    if (!world) return;
    // On a return to the menu the kept object is the one from the earlier visit, not this scene's
    // copy. It must be destroyed before bgMusic is overwritten below, or it would play on with no
    // reference left to stop it.
    if (GameObject* kept = bgMusic.get(); kept && kept != bgMusicInstance.get()) world->destroy(kept);
    // A building's music kept from the last visit stops: the menu plays its own.
    if (GameObject* building = MainScene::BgMusic.get(); building && building != bgMusicInstance.get()) {
        world->destroy(building);
        MainScene::BgMusic = nullptr;
    }
    bgMusic = bgMusicInstance;
    if (bgMusicInstance) world->dontDestroyOnLoad(bgMusicInstance.get());
}

// Each step starts when the one before it has finished: the four animals
// walk in, the title grows, the play button fades up.
void MainMenu::startEntrance() { entranceStep(0); }

void MainMenu::entranceStep(int step) {
    static const Vec3 kPlaces[] = {
        {-4.96f, -2.05f, 0}, {-2.77f, -3.43f, 0}, {2.58f, -3.43f, 0}, {4.98f, -2.05f, 0}};
    const Ref<GameObject>* walkers[] = {&rabbit, &cat, &monkey, &fox};
    Ref<MainMenu> self(this);
    // The callback runs when the tween ends, which may be after the menu has gone, so it holds
    // references and checks the menu before going on.
    auto then = [self, step](Ref<GameObject> who) {
        return [self, step, who] {
            switchAnimatorOn(who.get());
            if (MainMenu* menu = self.get()) menu->entranceStep(step + 1);
        };
    };
    if (step < 4) {
        Ref<GameObject> who = *walkers[step];
        if (!who) return entranceStep(step + 1);
        Tween::move(who->transform(), kPlaces[step], kWalkSeconds).onComplete(then(who));
    } else if (step == 4) {
        if (!title) return entranceStep(step + 1);
        Tween::scale(title->transform(), 1.f, kWalkSeconds).onComplete(then(title));
    } else if (step == 5 && playButton) {
        auto* image = playButton->getComponent<UiImage>();
        // A play button without an image has nothing to fade, so the callback is called directly
        // and step 6 is still reached.
        if (image)
            Tween::fade(*image, 1.f, kPlayFadeSeconds).onComplete(then(playButton));
        else
            then(playButton)();
    } else if (step == 6 && playButton) {
        if (auto* button = playButton->getComponent<UiButton>()) button->interactable = true;
        entranceDone = true;
    }
}

void MainMenu::setMenuShown(bool shown) {
    setShown(ppbutton, shown);
    setShown(playButton, shown);
    setShown(exit, shown);
}

void MainMenu::click() {
    for (const Ref<GameObject>& b : {playButton, ppbutton}) {
        if (!b) continue;
        if (auto* button = b->getComponent<UiButton>()) button->interactable = false;
        if (auto* animator = b->getComponent<Animator>()) animator->setEnabled(false);
    }
}

void MainMenu::OnClickPP() {
    // One operation both opens and closes the page. After a first start opened is already true, so
    // the first call closes it and brings the menu's buttons back.
    opened = !opened;
    setShown(privacyPolicy, opened);
    setMenuShown(!opened);
}

void MainMenu::Play() {
    // Set only when the device was online at start, and cleared below, so a second call does
    // nothing.
    if (!banner) return;
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->HideBanner();
    banner = false;
}

// ---- ExitPopUp ---------------------------------------------------------------------

void ExitPopUp::start() {
    setShown(ExitPopBg, false);
    setShown(blackTexture, false);
}

void ExitPopUp::update() {
    // backKey stays true while the key is held, so isOpen keeps the prompt from being opened again
    // on each of those frames.
    if (Input::backKey() && !isOpen()) OpenPopUp();
}

void ExitPopUp::OpenPopUp() {
    // Play was pressed: the menu is on its way to the street, and the prompt
    // would hide the button whose transition leads there.
    if (GoToNextSceneScript::anyUnderWay()) return;
    setShown(ExitPopBg, true);
    setShown(blackTexture, true);
    for (const Ref<GameObject>& b : arrayOfButtonsToHide) setShown(b, false);
}

void ExitPopUp::YesButton() {
    click();
    Log::info("exit prompt: leaving the game");
    Device::quit();
}

void ExitPopUp::NoButton() {
    click();
    setShown(ExitPopBg, false);
    setShown(blackTexture, false);
    // Shows every listed button whatever its state before the prompt opened, so the list should
    // hold only buttons that belong on screen once it closes.
    for (const Ref<GameObject>& b : arrayOfButtonsToHide) setShown(b, true);
}

void ExitPopUp::click() {
    if (buttonAudioSource) buttonAudioSource->playOneShot(buttonClickSound);
}

// ---- ResolutionScript --------------------------------------------------------------

void ResolutionScript::start() {
    setAspect();
    World* world = World::current();
    if (!world) return;
    const std::string& scene = world->activeSceneName();
    // Just these two scenes ask for a full-screen advert on start. They are matched by their exact
    // catalogue names, so renaming one there means changing it here too.
    if (scene == "6. DentalOffice Scene" || scene == "7. EyeSpecialist Scene") if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
}

void ResolutionScript::update() {
    // Checked every frame: the shared flag is cleared for as long as the seat has no child, and is
    // not set to true here. Scenes that leave seatPoint empty do not touch it.
    if (seatPoint && seatPoint->transform().childCount() == 0) seatScript::seating = false;
}

}  // namespace pb
