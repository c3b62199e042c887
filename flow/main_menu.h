#pragma once
// The main menu: four animals walk in one after another, the title grows in
// and the play button fades up (8.5 seconds in all; play works only then).
// The menu music is kept across the scenes that follow, and a new menu
// start replaces the kept one, so there is always one. On the very first
// start the page for parents about privacy covers the menu until it is
// closed. Also here: the exit prompt of the back key (ExitPopUp) and the
// per-scene aspect ratio and advert request (ResolutionScript).
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class MainMenu : public Component {
public:
    const char* typeName() const override { return "MainMenu"; }
    // The menu's picture: 85:48 wide.
    static constexpr float kAspect = 1.7708334f;
    // The stored-settings keys: the first-start privacy page has been shown;
    // the advertising consent (always recorded as given).
    static constexpr const char* kAdsPopUpKey = "AdsPopUp";
    static constexpr const char* kConsentKey = "ConsentSet";

    Ref<GameObject> title, rabbit, cat, monkey, fox;
    Ref<GameObject> playButton, ppbutton, exit, privacyPolicy;
    // The menu music kept across scene loads.
    static inline Ref<GameObject> bgMusic;
    Ref<GameObject> bgMusicInstance;

    void start() override;
    // The play or privacy button was tapped: both stop reacting and pulsing.
    void click();
    // Opens or closes the privacy page (the menu's buttons hide while it is open).
    void OnClickPP();
    // Leaving the menu: hides the banner it showed.
    void Play();

    bool isPrivacyOpen() const { return opened; }
    bool showedBanner() const { return banner; }
    // The play button is ready (the entrance has ended).
    bool isEntranceDone() const { return entranceDone; }

private:
    void keepMusic();
    void startEntrance();
    void entranceStep(int step);
    void setMenuShown(bool shown);
    bool opened = false;
    bool banner = false;
    bool entranceDone = false;
};

class ExitPopUp : public Component {
public:
    const char* typeName() const override { return "ExitPopUp"; }
    Ref<GameObject> ExitPopBg;     // the prompt
    Ref<GameObject> blackTexture;  // the dimming layer behind it
    std::vector<Ref<GameObject>> arrayOfButtonsToHide;
    Ref<AudioSource> buttonAudioSource;
    AudioClipPtr buttonClickSound;

    void start() override;
    // Opens the prompt while the back key is held.
    void update() override;
    // Opens the prompt (the back key, or the menu's exit button).
    void OpenPopUp();
    void YesButton();  // quits the game
    void NoButton();   // closes the prompt

    bool isOpen() const { return ExitPopBg && ExitPopBg->activeSelf(); }

private:
    void click();
};

class ResolutionScript : public Component {
public:
    const char* typeName() const override { return "ResolutionScript"; }
    // A seat whose emptiness clears the shared seat flag.
    Ref<GameObject> seatPoint;

    void start() override;
    void update() override;
};

}  // namespace pb
