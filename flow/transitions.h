#pragma once
// The small pieces that move the player from one scene to another:
//   GoToNextSceneDirect  a button: the curtain closes, a scene loads by name
//                        two seconds later (once, however often it is tapped)
//   GoToNextSceneScript  a button: the cover closes, the scene is saved
//                        (never the main menu), the loading screen leads on
//                        to a scene by number
//   BackButtonScript     the back key: saves and loads a scene by name, once
//   GoToSceneScript      a button that cheers and sparkles
//   SplashController     the scene's animated curtain
//   MainScene            keeps one building music object across scene loads
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class GoToNextSceneDirect : public Component {
public:
    const char* typeName() const override { return "GoToNextSceneDirect"; }
    std::vector<Ref<GameObject>> arrayOfButtonsToHide;  // hidden when the transition starts
    std::string nextSceneName;
    bool isUseSaving = true;  // save the scene's state before leaving

    void start() override;
    void GoToNextScene();
    bool isLeaving() const { return stop; }

private:
    Task LoadAfterCurtain();
    bool stop = false;
};

class GoToNextSceneScript : public Component {
public:
    const char* typeName() const override { return "GoToNextSceneScript"; }
    int sceneNumber = 0;  // the catalogue number to go to
    // Played through the scene's SoundManager when the button is tapped
    // (its button click when none is given here and it has one).
    AudioClipPtr clickSound;

    void start() override;
    // Starts a transition; every call starts one more (the button has no guard).
    void GoToNextScene();
    // A transition of a button of the running scene is under way: the scene
    // is being left, and nothing may hide that button until it is (a hidden
    // button's transition would end with it, the screen left covered).
    static bool anyUnderWay();

private:
    Task NextScene();
    bool underWay = false;
};

class BackButtonScript : public Component {
public:
    const char* typeName() const override { return "BackButtonScript"; }
    std::string goToSceneName;

    void update() override;
    bool isLeaving() const { return stop; }

private:
    bool stop = false;
};

class GoToSceneScript : public Component {
public:
    const char* typeName() const override { return "GoToSceneScript"; }
    std::vector<AudioClipPtr> audioClipList;
    std::vector<AudioClipPtr> cheerUpSounds;
    std::vector<Ref<ParticleSystem>> effectPS;

    void playSound();
    void cheerSound();

private:
    Task cheerLater();
};

class SplashController : public Component {
public:
    const char* typeName() const override { return "SplashController"; }
    static inline Ref<SplashController> instance;
    AnimationClipPtr openingAnimation;
    AnimationClipPtr closingAnimation;

    void awake() override;
    void onDestroy() override;
    void start() override;
    void OpenSplash();
    void CloseSplash();

private:
    void playState(const AnimationClipPtr& clip);
    Ref<Animator> myAnimator;
};

class MainScene : public Component {
public:
    const char* typeName() const override { return "MainScene"; }
    // The music object kept from the last scene with a MainScene.
    static inline Ref<GameObject> BgMusic;
    Ref<GameObject> bgMusicInstance;

    void awake() override;
    void start() override;
};

}  // namespace pb
