#pragma once
// The loading screens. A change of scene by number stores the number and
// loads "LoadingScene", whose bar fills at 0.6 a second with "Loading: N%"
// (and a banner advert when the device is online); when it is full the
// scene the catalogue gives for the number is loaded. "Fb Ad" is a second,
// simpler loading screen that always leads to the street; a LoadAdScene
// button starts it.
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb {

// Shared by both screens: one fill step of the bar and its text.
struct LoadingBarStep {
    // Adds rate × this frame's time while the bar is below 1, then writes
    // "Loading: N%" (N the fill as a whole percentage). True on a frame that
    // began with the bar full.
    static bool run(UiImage* bar, UiText* text, float rate);
    static std::string caption(float fill);
};

class LoadingScene : public Component {
public:
    const char* typeName() const override { return "LoadingScene"; }
    // The number of the scene to load when the bar is full; kept across
    // scene loads, written only by LoadScene.
    static inline int SceneNumber = 0;

    Ref<UiImage> LoadingBar;
    Ref<UiText> percentageText;
    // Exactly one caption shows: adsText when the next scene shows a
    // full-screen advert, numText otherwise.
    Ref<GameObject> numText;
    Ref<GameObject> adsText;

    // Stores the number and loads the loading screen at the end of the frame.
    static void LoadScene(int sceneNumber);

    void start() override;
    void update() override;
    // Hides the banner it showed, then loads the catalogue's scene for
    // SceneNumber (a number outside the catalogue leads to the street).
    void goToNextScene();

    bool showedBanner() const { return banner; }
    bool requested() const { return barFilled; }

private:
    float LoadingTime = 0.6f;
    bool barFilled = false;
    bool banner = false;
};

class LoadingAdScript : public Component {
public:
    const char* typeName() const override { return "LoadingAdScript"; }
    Ref<UiImage> LoadingBar;
    Ref<UiText> percentageText;

    // Loads "Fb Ad" at the end of the frame.
    static void LoadScene();

    void start() override;
    // Fills the bar; once full, loads the street by name.
    void update() override;

    bool requested() const { return barFilled; }

private:
    float LoadingTime = 0.6f;
    bool barFilled = false;
};

// A button that sparkles and then leads through the cover into "Fb Ad".
class LoadAdScene : public Component {
public:
    const char* typeName() const override { return "LoadAdScene"; }
    Ref<ParticleSystem> hit;

    void start() override;
    void GoToNextScene();

private:
    Task NextScene();
};

}  // namespace pb
