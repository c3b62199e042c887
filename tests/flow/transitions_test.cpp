// Ways out of a scene: the direct button (once, however often tapped, with
// or without saving), the numbered button (never saving the main menu), the
// back key (once while held, even with the platform's key repeat), the
// screen cover's opacity over time, the cheering button and the kept
// building music.
#include "flow/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "flow/loading_scene.h"
#include "flow/main_menu.h"
#include "flow/screen_fader.h"
#include "flow_kit.h"
#include "interactables/placement_reactions.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/overlay.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// The back key held down, as a platform with key repeat reports it: a press
// on every frame while it is held.
class RepeatingBack : public InputSource {
public:
    // Stays as set until a test changes it, so one assignment holds the key down over any number
    // of frames.
    bool held = false;
    void poll(RawInput& into) override {
        into = RawInput{};
        into.backKey = held;
        into.backPressed = held;
    }
};

int countPlayed(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return static_cast<int>(std::count(log.begin(), log.end(), clip));
}

class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerStandIn(s, "5. Hospital Scene");
        registerStandIn(s, "2. Selection Scene");
    }
    // A room with `extra` objects; waits out the saver's restore delay so
    // that leaving writes the save file.
    void enter(const std::string& scene, const std::string& extra) {
        // ASSERT_TRUE needs a function that returns void and, on failure, leaves only this one:
        // the calling test still goes on.
        ASSERT_TRUE(s.loadText(roomScene(scene, extra)));
        s.run(1.2f);
        Audio::clearPlayedLog();
    }
    // A wrong path throws in Scenario::get, but the component pointer is not checked: the object
    // at `path` must have a UiButton.
    UiButton& button(const std::string& path) { return *s.get(path).getComponent<UiButton>(); }
    Scenario s;
};

// Starts with a comma because it continues the room's object list. isUseSaving is left out, so the
// first test runs on the default and the next one inserts the field.
const char* kDirectButton = R"(,
  {"name": "Curtain", "components": [{"type": "Animator", "clips": ["Still", "Fade_Out"]},
    {"type": "SplashController", "openingAnimation": "Still", "closingAnimation": "Fade_Out"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "components": [{"type": "UiImage"}, {"type": "UiButton"},
      {"type": "GoToNextSceneDirect", "nextSceneName": "5. Hospital Scene", "arrayOfButtonsToHide": ["Canvas/Other"]}]},
    {"name": "Other", "position": [200, 0], "components": [{"type": "UiImage"}]}]})";

TEST_F(TransitionsTest, ADirectButtonPressedTwiceClicksSavesAndLoadsOnce) {
    enter("Direct Shop", kDirectButton);
    EXPECT_EQ(s.get("Curtain").getComponent<Animator>()->currentState(), "Still")
        << "the curtain opened at the start";
    // No frame runs between the two clicks, so the first has to block the second within its own
    // call and not in a later update.
    button("Canvas/Go").click();
    // With the first click's file gone, a file found below can only come from a second save.
    std::filesystem::remove(SaveFileStore::pathFor("Direct Shop"));
    button("Canvas/Go").click();
    EXPECT_EQ(countPlayed("synth:button"), 1);
    EXPECT_FALSE(hasSaveFile("Direct Shop")) << "the second press saved again";
    EXPECT_FALSE(s.get("Canvas/Other").activeSelf());
    EXPECT_EQ(s.get("Curtain").getComponent<Animator>()->currentState(), "Fade_Out") << "the curtain closes";
    // 114 frames, just short of the two seconds; the load then has to come within the next 0.2 s.
    s.run(1.9f);
    EXPECT_EQ(s.world().activeSceneName(), "Direct Shop") << "two seconds behind the curtain";
    EXPECT_TRUE(runUntilScene(s, "5. Hospital Scene", 0.2f));
}

TEST_F(TransitionsTest, ADirectButtonWithoutSavingLeavesTheSaveFileAlone) {
    std::string noSaving = kDirectButton;
    // Replacing zero characters inserts the field in front of nextSceneName. Were that key renamed
    // in the text above, find would give npos and replace would throw.
    noSaving.replace(noSaving.find("\"nextSceneName\""), 0, "\"isUseSaving\": false, ");
    enter("Direct Shop", noSaving);
    button("Canvas/Go").click();
    EXPECT_TRUE(runUntilScene(s, "5. Hospital Scene", 2.2f));
    EXPECT_FALSE(hasSaveFile("Direct Shop"));
}

// The numbered button saves first, except in the main menu: the same room
// under the menu's name and under a building's.
TEST_F(TransitionsTest, TheNumberedButtonSavesEverywhereButTheMainMenu) {
    const char* numbered = R"(,
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "components": [{"type": "UiImage"}, {"type": "UiButton"}, {"type": "GoToNextSceneScript", "sceneNumber": 5}]}]})";
    for (const std::string scene : {"1. MainMenu Scene", "4. ClothesShop Scene"}) {
        enter(scene, numbered);
        button("Canvas/Go").click();
        // 45 frames, under the 0.8 s wait: the cover is still clearing (-1) and nothing is saved.
        // The 0.1 s below makes it 51 frames, 0.85 s, by which time the cover closes (1) and a
        // shop has its file.
        s.run(0.75f);
        EXPECT_EQ(ScreenFader::instance->direction(), -1) << scene << ": the cover waits 0.8 s";
        EXPECT_FALSE(hasSaveFile(scene));
        s.run(0.1f);
        EXPECT_EQ(ScreenFader::instance->direction(), 1) << scene;
        EXPECT_EQ(hasSaveFile(scene), scene != "1. MainMenu Scene") << scene;
        // Now 1.55 s after the click; the loading screen must follow by about 1.75 s.
        s.run(0.7f);
        EXPECT_EQ(s.world().activeSceneName(), scene) << "then FadingSpeed seconds behind the closing cover";
        EXPECT_TRUE(runUntilScene(s, "LoadingScene", 0.2f)) << scene;
        EXPECT_EQ(LoadingScene::SceneNumber, 5);
    }
}

TEST_F(TransitionsTest, TheBackKeyHeldOverFramesSavesAndLoadsOnce) {
    auto back = std::make_shared<RepeatingBack>();
    // Takes the place of the scripted input the Scenario installed, so fingers and pressBack()
    // have no effect in this test.
    s.world().system<InputSystem>()->setSource(back);
    // A scene name that cannot load keeps the room, so a second use would show.
    enter(
        "Back Shop",
        R"(, {"name": "Back", "components": [{"type": "BackButtonScript", "goToSceneName": "No Such Street"}]})");
    Log::clearRecorded();
    back->held = true;
    s.step();
    EXPECT_TRUE(hasSaveFile("Back Shop"));
    EXPECT_TRUE(s.get("Back").getComponent<BackButtonScript>()->isLeaving());
    std::filesystem::remove(SaveFileStore::pathFor("Back Shop"));
    // Each of these 20 frames reports a new press, so the script itself has to ignore them.
    s.step(20);
    EXPECT_FALSE(hasSaveFile("Back Shop")) << "saved again while the key was held";
    int asked =
        static_cast<int>(std::count_if(Log::recorded().begin(), Log::recorded().end(), [](const LogLine& l) {
            return l.text.find("No Such Street") != std::string::npos;
        }));
    EXPECT_EQ(asked, 1) << "the scene was asked for more than once";

    // A real street: the back key goes there at once, with no loading screen.
    enter(
        "Back Shop",
        R"(, {"name": "Back", "components": [{"type": "BackButtonScript", "goToSceneName": "2. Selection Scene"}]})");
    back->held = true;
    s.step();
    EXPECT_EQ(s.world().activeSceneName(), "2. Selection Scene");
}

TEST_F(TransitionsTest, TheCoverStartsOpaqueClearsSteadilyAndClosesAgainToOpaque) {
    // Loaded without enter(), whose 1.2 s would use up nearly all of the fade before the first
    // check.
    ASSERT_TRUE(s.loadText(roomScene("Cover Room")));
    s.step();
    ScreenFader& fresh = *ScreenFader::instance;
    // The cover changes by 0.8 a second, or 0.8 / 60 = 0.0133 a frame: 0.9867 after the first.
    EXPECT_NEAR(fresh.opacity(), 1.f - 0.8f / 60.f, 1e-4f) << "opaque at the start, then one frame's step";
    s.run(0.5f);
    // 30 more frames make 31: 1 - 0.8 * 31 / 60 = 0.5867.
    EXPECT_NEAR(fresh.opacity(), 1.f - 0.8f * (31.f / 60.f), 1e-3f);
    // Clear is reached after 1.25 s, so at 91 frames the value has to be held at 0 and not run
    // below it.
    s.run(1.f);
    EXPECT_FLOAT_EQ(fresh.opacity(), 0.f);
    s.run(3.f);
    EXPECT_FLOAT_EQ(fresh.opacity(), 0.f) << "stays clear until a transition";
    // Turns the fade round to closing: from 0, 30 frames add 0.4, and the further second would
    // give 1.2, held at 1.
    fresh.sceneLoaded(1);
    s.run(0.5f);
    EXPECT_NEAR(fresh.opacity(), 0.4f, 1e-3f);
    s.run(1.f);
    EXPECT_FLOAT_EQ(fresh.opacity(), 1.f);
    // Drawn over everything, at its own opacity, every frame.
    auto calls = Overlay::frameCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().depth, -1000);
    EXPECT_FLOAT_EQ(calls.back().colour.a, 1.f);
}

TEST_F(TransitionsTest, TheCheerButtonPlaysASoundASparkleAndACheerHalfASecondLater) {
    enter("Cheer Room", R"(,
  {"name": "Sparkle", "components": [{"type": "ParticleSystem", "looping": false}]},
  {"name": "Cheer", "components": [{"type": "GoToSceneScript", "audioClipList": ["synth:pop"],
    "cheerUpSounds": ["synth:cheer"], "effectPS": ["Sparkle"]}]})");
    // Called directly with no frame run before the next checks, so the pop and the sparkle have to
    // start within the call itself.
    s.get("Cheer").getComponent<GoToSceneScript>()->playSound();
    EXPECT_EQ(countPlayed("synth:pop"), 1);
    EXPECT_TRUE(s.get("Sparkle").getComponent<ParticleSystem>()->isPlaying());
    // 27 frames, 0.45 s; six more below reach 0.55 s, so the two checks lie either side of the
    // half second.
    s.run(0.45f);
    EXPECT_EQ(countPlayed("synth:cheer"), 0);
    s.run(0.1f);
    EXPECT_EQ(countPlayed("synth:cheer"), 1);
}

TEST_F(TransitionsTest, TheBuildingMusicIsKeptAcrossLoadsAndANewOneReplacesIt) {
    const char* music =
        R"(, {"name": "Music", "components": [{"type": "AudioSource", "clip": "synth:music_building", "loop": true, "playOnAwake": true}]},
  {"name": "Keeper", "components": [{"type": "MainScene", "bgMusicInstance": "Music"}]})";
    enter("Music Room", music);
    // Kept as an address, because a fresh object also named Music would pass a check by name.
    GameObject* first = s.find("Music");
    s.world().loadScene("5. Hospital Scene");
    s.step(2);
    EXPECT_EQ(s.find("Music"), first) << "kept across the load";
    EXPECT_TRUE(first->getComponent<AudioSource>()->isPlaying());
    // The same room again brings its own Music while the kept one is still there; `first` may be
    // gone after this.
    enter("Music Room", music);
    int alive = 0;
    // Adds 1 for each root that matches. An object already marked for destruction may still be
    // among the roots, so it is left out.
    for (GameObject* root : s.world().roots()) alive += root->name == "Music" && !root->isDestroyPending();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(MainScene::BgMusic.get(), s.find("Music"));
}

// The shared back button as a building copies it: its click goes through
// the loading screen to the street after saving, its back key straight there.
TEST_F(TransitionsTest, TheBackButtonTemplateLeadsABuildingBackToTheStreet) {
    enter("Back Shop", R"(, {"template": "BackButton"})");
    UiRect r = uiVisibleRectOf(s.get("BackButton/Back Button"));
    EXPECT_LT(r.x, 100.f) << "top left";
    // Canvas y grows upwards, so r.y + r.h is the top edge.
    EXPECT_GT(r.y + r.h, Canvas::kReferenceHeight - 100.f);
    // A finger on the button's middle also tries the hit test, which a direct click() would not;
    // down and up fall in separate frames.
    s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
    s.step();
    s.fingerUp();
    s.step();
    EXPECT_EQ(countPlayed("synth:button"), 1);
    ASSERT_TRUE(runUntilScene(s, "LoadingScene", 2.f));
    EXPECT_TRUE(hasSaveFile("Back Shop"));
    EXPECT_EQ(LoadingScene::SceneNumber, 2);

    enter("Back Shop", R"(, {"template": "BackButton"})");
    // The click above left a file that would make the last check pass without a new save.
    std::filesystem::remove(SaveFileStore::pathFor("Back Shop"));
    s.pressBack();
    s.step();
    EXPECT_EQ(s.world().activeSceneName(), "2. Selection Scene");
    EXPECT_TRUE(hasSaveFile("Back Shop"));
}

TEST_F(TransitionsTest, TheAspectScriptFixesTheViewAndAnEmptySeatClearsTheSeatFlag) {
    enter(
        "Seat Room",
        R"(, {"name": "Seat Point"}, {"name": "Aspect", "components": [{"type": "ResolutionScript", "seatPoint": "Seat Point"}]})");
    EXPECT_FLOAT_EQ(Camera::main()->aspect(), MainMenu::kAspect);
    // Set by hand: Seat Point has no children, and one frame has to be enough to clear the flag.
    seatScript::seating = true;
    s.step();
    EXPECT_FALSE(seatScript::seating);
}

}  // namespace
}  // namespace pb::test
