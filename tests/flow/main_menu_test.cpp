// The main menu as it is shipped: the privacy page on the first start only,
// the consent key at every start, the animals' entrance before play works,
// one menu music object however often the child comes back, the exit prompt
// (back and the door button), and play leading through the loading screen
// to the street without saving the menu.
#include "flow/main_menu.h"
#include "flow/transitions.h"

#include <gtest/gtest.h>

#include "flow/loading_scene.h"
#include "flow_kit.h"
#include "platform/audio/audio.h"
#include "platform/io/services.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// Plays the menu scene through its buttons, its prompt and a scripted back key, and checks what is
// shown, stored and heard. HeldBack turns one flag into key input: backKey follows it, while
// backPressed is true only on the first poll after it rises, so two polls with the key down give
// true, then false. Settings have to be written before startMenu, because the scene reads them as
// it starts. Tests that use Play first run 8.6 s, past the entrance that keeps the button off.
class HeldBack : public InputSource {
public:
    bool held = false;
    bool wasHeld = false;
    void poll(RawInput& into) override {
        // Starts from an empty input on each poll, so nothing but the back key is ever reported.
        into = RawInput{};
        into.backKey = held;
        into.backPressed = held && !wasHeld;
        // Has to come after the comparison above; updated earlier, wasHeld would equal held and no
        // press would be seen.
        wasHeld = held;
    }
};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerStandIn(s, "2. Selection Scene");  // the real clothes shop brings its own music
    }
    // Loads the scene afresh on each call and returns the menu of that load. The checks are EXPECT
    // because gtest's ASSERT macros return void, which a function returning a reference does not
    // allow.
    MainMenu& startMenu() {
        EXPECT_TRUE(s.loadScene("1. MainMenu Scene"));
        s.step();
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        return *s.get("Logic").getComponent<MainMenu>();
    }
    bool shown(const std::string& path) { return s.get(path).activeInHierarchy(); }
    int menuMusicObjects() {
        int n = 0;
        for (GameObject* root : s.world().roots())
            n += root->name == "Menu Music" && !root->isDestroyPending();
        return n;
    }
    Scenario s;
};

TEST_F(MainMenuTest, TheFirstStartShowsThePrivacyPageAndTheSecondTheMenu) {
    // The test holds only from empty settings: a stored key would make this a later start.
    ASSERT_FALSE(Settings::hasKey("AdsPopUp"));
    // Set to 0 first, so that the 1 read below can only have been written by the menu's start.
    Settings::setInt("ConsentSet", 0);
    MainMenu& first = startMenu();
    EXPECT_TRUE(first.isPrivacyOpen());
    EXPECT_TRUE(shown("Privacy Canvas/Privacy Page"));
    for (const char* hidden : {"Menu Canvas/Play", "Menu Canvas/Parents", "Menu Canvas/Exit"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_EQ(Settings::getInt("AdsPopUp", 0), 1);
    EXPECT_EQ(Settings::getInt("ConsentSet", 0), 1);
    EXPECT_TRUE(first.showedBanner());
    EXPECT_FLOAT_EQ(Camera::main()->aspect(), MainMenu::kAspect);

    s.get("Privacy Canvas/Privacy Page/Card/Close").getComponent<UiButton>()->click();
    EXPECT_FALSE(shown("Privacy Canvas/Privacy Page"));
    EXPECT_TRUE(shown("Menu Canvas/Play"));

    Settings::reload();  // as a new run reads them
    Device::setOnline(false);
    MainMenu& second = startMenu();
    EXPECT_FALSE(second.isPrivacyOpen());
    EXPECT_FALSE(shown("Privacy Canvas/Privacy Page"));
    EXPECT_TRUE(shown("Menu Canvas/Play"));
    EXPECT_FALSE(second.showedBanner()) << "offline: no banner";
    // The family button opens the page again, and closes it.
    s.get("Menu Canvas/Parents").getComponent<UiButton>()->click();
    EXPECT_TRUE(second.isPrivacyOpen());
    EXPECT_FALSE(shown("Menu Canvas/Parents"));
    // The Parents button is hidden while the page is open, so the handler is called directly; the
    // same call that opens the page closes it.
    second.OnClickPP();
    EXPECT_TRUE(shown("Menu Canvas/Parents"));
}

TEST_F(MainMenuTest, TheAnimalsComeInOneAfterAnotherAndPlayWorksAfterEightAndAHalfSeconds) {
    // Marks the privacy page as already seen, so the menu itself is up from the first frame.
    Settings::setInt("AdsPopUp", 1);
    MainMenu& menu = startMenu();
    UiButton& play = *s.get("Menu Canvas/Play").getComponent<UiButton>();
    EXPECT_FALSE(play.interactable);
    s.run(1.5f);
    EXPECT_NEAR(s.get("Animals/Rabbit").transform().position().x, -4.96f, 1e-3f);
    EXPECT_TRUE(s.get("Animals/Rabbit").getComponent<Animator>()->enabled()) << "it plays once it is in";
    EXPECT_FALSE(s.get("Animals/Cat").getComponent<Animator>()->enabled()) << "the cat is still walking";
    EXPECT_LT(s.get("Animals/Fox").transform().position().x, 12.f + 1e-3f);
    // Brings the total to 8.3 s; the 0.3 s further down makes it 8.6, so the two checks on Play
    // bracket the 8.5 s mark.
    s.run(6.8f);
    EXPECT_FALSE(play.interactable) << "8.3 s in: the play button is still fading up";
    s.run(0.3f);
    EXPECT_TRUE(play.interactable);
    EXPECT_TRUE(menu.isEntranceDone());
    EXPECT_NEAR(s.get("Animals/Fox").transform().position().x, 4.98f, 1e-3f);
    EXPECT_NEAR(s.get("Menu Canvas/Title").transform().localScale().x, 1.f, 0.05f)
        << "grown; its sway breathes about 1";
    EXPECT_TRUE(s.get("Menu Canvas/Title").getComponent<Animator>()->enabled());
    EXPECT_TRUE(s.get("Menu Canvas/Play").getComponent<Animator>()->enabled());
}

TEST_F(MainMenuTest, PlayLeadsToTheStreetWithoutSavingAndOneMusicPlaysAfterComingBack) {
    Settings::setInt("AdsPopUp", 1);
    MainMenu& menu = startMenu();
    s.run(8.6f);
    s.get("Menu Canvas/Play").getComponent<UiButton>()->click();
    EXPECT_FALSE(menu.showedBanner()) << "Play hides the menu's banner";
    EXPECT_FALSE(s.get("Menu Canvas/Play").getComponent<UiButton>()->interactable)
        << "click() stops the button";
    ASSERT_TRUE(runUntilScene(s, "LoadingScene", 2.f));
    EXPECT_EQ(LoadingScene::SceneNumber, 2);
    ASSERT_TRUE(runUntilScene(s, "2. Selection Scene", 2.5f));
    EXPECT_FALSE(hasSaveFile("1. MainMenu Scene"));
    GameObject* music = s.find("Menu Music");
    ASSERT_NE(music, nullptr) << "the menu music plays on in the street";
    EXPECT_TRUE(music->getComponent<AudioSource>()->isPlaying());

    // A building with music of its own takes over: one tune at a time.
    LoadingScene::LoadScene(4);
    ASSERT_TRUE(runUntilScene(s, "4. ClothesShop Scene", 3.f));
    // Gives the arriving scene's scripts two frames to run before the music objects are counted.
    s.step(2);
    EXPECT_EQ(menuMusicObjects(), 0);
    // An ASSERT, because the next line goes through this handle; it tests false once no music is
    // held, as checked after the return to the menu.
    ASSERT_TRUE(MainScene::BgMusic);
    EXPECT_TRUE(MainScene::BgMusic->getComponent<AudioSource>()->isPlaying());
    LoadingScene::LoadScene(0);
    ASSERT_TRUE(runUntilScene(s, "1. MainMenu Scene", 3.f));
    s.step();
    EXPECT_FALSE(MainScene::BgMusic) << "the shop's music stopped for the menu's";
    EXPECT_EQ(menuMusicObjects(), 1) << "coming back leaves exactly one menu music";
    // The static handle and the object in the world must be the same one, not a leftover from the
    // earlier visit.
    EXPECT_EQ(MainMenu::bgMusic.get(), s.find("Menu Music"));
    EXPECT_TRUE(MainMenu::bgMusic->getComponent<AudioSource>()->isPlaying());
}

TEST_F(MainMenuTest, OncePlayIsPressedNeitherBackNorTheDoorButtonStopsTheWayToTheStreet) {
    // Both rounds share one scenario: the second loads the menu again from the street where the
    // first ended.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "the back key" : "the door button");
        Settings::setInt("AdsPopUp", 1);
        // A new source for each round, so wasHeld starts false and the first held frame counts as
        // a press.
        auto back = std::make_shared<HeldBack>();
        s.world().system<InputSystem>()->setSource(back);
        startMenu();
        s.run(8.6f);
        s.get("Menu Canvas/Play").getComponent<UiButton>()->click();
        // Far enough in for the way out to have begun, yet with the menu still the active scene.
        s.run(0.3f);
        if (byKey) {
            back->held = true;
            s.step();
            back->held = false;
        } else {
            s.get("Menu Canvas/Exit").getComponent<UiButton>()->click();
        }
        s.step();
        EXPECT_FALSE(s.get("Exit Canvas").getComponent<ExitPopUp>()->isOpen());
        EXPECT_TRUE(shown("Menu Canvas/Play"));
        // Four seconds leave room for the cover and the loading bar, which alone needs about 1.7 s
        // at 0.6 a second.
        EXPECT_TRUE(runUntilScene(s, "2. Selection Scene", 4.f));
    }
}

TEST_F(MainMenuTest, BackAsksBeforeLeavingAndNoBringsTheButtonsBack) {
    Settings::setInt("AdsPopUp", 1);
    auto back = std::make_shared<HeldBack>();
    s.world().system<InputSystem>()->setSource(back);
    startMenu();
    ExitPopUp& prompt = *s.get("Exit Canvas").getComponent<ExitPopUp>();
    EXPECT_FALSE(prompt.isOpen());
    back->held = true;
    s.step();
    EXPECT_TRUE(prompt.isOpen());
    EXPECT_TRUE(shown("Exit Canvas/Dim"));
    EXPECT_FALSE(shown("Menu Canvas/Play"));
    back->held = false;
    // A frame with the key up resets wasHeld, so the next hold counts as a new press.
    s.step();
    prompt.NoButton();
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_TRUE(shown("Menu Canvas/Play"));
    EXPECT_TRUE(shown("Menu Canvas/Exit"));
    // No while the key is still held: the prompt comes straight back.
    back->held = true;
    s.step();
    prompt.NoButton();
    // On this second held frame backPressed is already false and only backKey is true, so the
    // prompt reopens for a key that is merely held.
    s.step();
    EXPECT_TRUE(prompt.isOpen());
    // Released before No this time, so the frame that follows does not open the prompt again.
    back->held = false;
    prompt.NoButton();
    s.step();
    // The door button asks too; the house ends the game.
    s.get("Menu Canvas/Exit").getComponent<UiButton>()->click();
    EXPECT_TRUE(prompt.isOpen());
    EXPECT_FALSE(Device::quitRequested());
    s.get("Exit Canvas/Exit Card/Yes").getComponent<UiButton>()->click();
    EXPECT_TRUE(Device::quitRequested());
    // The quit request is static state in Device, not part of the scenario, so it is cleared
    // before the test ends.
    Device::resetQuit();
}

}  // namespace
}  // namespace pb::test
