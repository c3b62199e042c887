// Doors from the shared templates: the sliding door takes no taps while it
// moves, the hinged door locks the shelf and the hook behind it while it is
// shut (and unlocks them half a second after it opens, never before its
// first use), and a door into scene 7 raises the advert flag, saves and goes
// through the loading screen 0.8 s plus the cover's time later.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "ads/game_manager.h"
#include "flow/door_script.h"
#include "flow/loading_scene.h"
#include "flow_kit.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"

namespace pb::test {
namespace {

int countPlayed(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return static_cast<int>(std::count(log.begin(), log.end(), clip));
}

std::string toyAt(const std::string& name, const std::string& emoji) {
    return R"({"name": ")" + name + R"(", "layer": "InteractableObject", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:)" +
           emoji + R"(", "sortingOrder": 60}, {"type": "BoxCollider2D", "size": [0.9, 0.9]},
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Cupboard Shelf"]}]})";
}

// A sliding door on the left; a hinged cupboard door on the right with a
// shelf and a hook behind it, each holding a toy; `door` patches the hinged
// door's DoorScript.
std::string doorRoom(const std::string& door) {
    return roomScene("Door Room", R"(,
  {"template": "SlidingDoor", "name": "Glass Door", "position": [-5, 0.5]},
  {"name": "Cupboard Shelf", "position": [0, 1], "components": [
    {"type": "BoxCollider2D", "size": [3, 1]},
    {"type": "PlacingObjectData", "isManualMode": true, "sortingOrderOfPlacingObject": 60, "arrayOfPoints": ["Cupboard Shelf/Spot"]}],
   "children": [{"name": "Spot", "position": [0, 0.2], "children": [)" +
                                      toyAt("Cup", "☕") + R"(]}]},
  {"name": "Hook", "position": [0, -1.5], "children": [)" +
                                      toyAt("Hat", "🎩") + R"(]},
  {"template": "HingedDoor", "name": "Cupboard Door", "position": [5, 0.5], "components": [{"type": "DoorScript", )" +
                                      door + "}]}");
}

class DoorTest : public ::testing::Test {
protected:
    void enter(const std::string& door) {
        registerStandIn(s, "7. EyeSpecialist Scene");
        registerStandIn(s, "5. Hospital Scene");
        ASSERT_TRUE(s.loadText(doorRoom(door)));
        s.run(1.2f);  // past the saver's restore wait, so leaving writes the file
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    DoorScript& door(const std::string& name) { return *s.get(name).getComponent<DoorScript>(); }
    // Tries to carry a toy two units to the left; true when it came along.
    bool carries(GameObject& toy) {
        Vec3 from = toy.transform().position();
        s.fingerDown(from);
        s.step();
        for (int f = 1; f <= 8; ++f) {
            s.fingerMove(from + Vec3(-0.25f * f, 0, 0));
            s.step();
        }
        bool moved = toy.transform().position().x < from.x - 1;
        s.fingerUp();
        s.run(0.8f);
        return moved;
    }
    Scenario s;
};

const char* kLockingDoor =
    R"("hasPlacingObject": true, "placingObject": ["Cupboard Shelf"], "hasPoints": true, "points": ["Hook"])";

TEST_F(DoorTest, ASlidingDoorTakesNoTapsWhileItMoves) {
    enter(kLockingDoor);
    DoorScript& glass = door("Glass Door");
    Animator& wings = *s.get("Glass Door/Wings").getComponent<Animator>();
    s.tap({-5.02f, 0.5f});  // by the middle, where the wings meet
    EXPECT_TRUE(glass.isSlidingDoorOpen());
    EXPECT_TRUE(wings.enabled());
    EXPECT_EQ(wings.currentState(), "OpenDoorAnimation");
    EXPECT_EQ(countPlayed("synth:slide"), 1);
    s.run(1.f);
    s.tap({-4.4f, 0.5f});  // the right wing, while the door still moves
    EXPECT_TRUE(glass.isSlidingDoorOpen()) << "a tap during the 2.2 s does nothing";
    EXPECT_EQ(countPlayed("synth:slide"), 1);
    s.run(1.2f);
    EXPECT_FALSE(glass.isBusy());
    EXPECT_FALSE(wings.enabled()) << "the animator runs only while the door moves";
    EXPECT_NEAR(s.get("Glass Door/Wings/Left Wing").transform().localPosition().x, -1.45f, 1e-3f) << "open";
    s.tap({-4.4f, 0.5f});
    EXPECT_FALSE(glass.isSlidingDoorOpen());
    EXPECT_EQ(wings.currentState(), "CloseDoorAnimation");
    s.run(2.3f);
    EXPECT_NEAR(s.get("Glass Door/Wings/Left Wing").transform().localPosition().x, -0.53f, 1e-3f) << "shut";
}

TEST_F(DoorTest, AShutHingedDoorLocksWhatIsBehindItAndOpeningUnlocksItHalfASecondLater) {
    enter(kLockingDoor);
    GameObject& cup = s.get("Cupboard Shelf/Spot/Cup");
    GameObject& hat = s.get("Hook/Hat");
    EXPECT_TRUE(carries(cup)) << "before its first use the content's state holds";
    DoorScript& cupboard = door("Cupboard Door");
    s.tap({5, 0.5f});
    ASSERT_TRUE(cupboard.isDoorOpen());
    EXPECT_TRUE(s.get("Cupboard Door/Door Open").activeSelf());
    EXPECT_FALSE(s.get("Cupboard Door/Door Closed").activeSelf());
    EXPECT_EQ(countPlayed("synth:door_creak"), 1);
    s.run(0.6f);
    s.tap({5, 0.5f});
    EXPECT_FALSE(cupboard.isDoorOpen());
    EXPECT_EQ(countPlayed("synth:tap"), 1);
    EXPECT_FALSE(s.get("Cupboard Shelf").getComponent<PlacingObjectData>()->enabled()) << "locked at once";
    EXPECT_FALSE(hat.getComponent<Interactable>()->isAllowToDrag);
    EXPECT_FALSE(carries(hat));
    s.tap({5, 0.5f});
    s.run(0.4f);
    EXPECT_FALSE(s.get("Cupboard Shelf").getComponent<PlacingObjectData>()->enabled()) << "not yet";
    s.run(0.15f);
    EXPECT_TRUE(s.get("Cupboard Shelf").getComponent<PlacingObjectData>()->enabled());
    EXPECT_TRUE(carries(hat));
}

TEST_F(DoorTest, ADoorIntoTheEyeSpecialistRaisesTheAdvertFlagSavesAndGoesThroughTheLoadingScreen) {
    enter(R"("gotoNextScene": true, "SceneNumber": 7)");
    s.tap({5, 0.5f});
    EXPECT_TRUE(GameManager::showAds);
    EXPECT_TRUE(door("Cupboard Door").isBusy()) << "no more taps";
    s.run(0.7f);
    EXPECT_FALSE(hasSaveFile("Door Room"));
    s.run(0.1f);
    EXPECT_TRUE(hasSaveFile("Door Room")) << "saved 0.8 s after it opened";
    s.run(0.75f);
    EXPECT_EQ(s.world().activeSceneName(), "Door Room");
    ASSERT_TRUE(runUntilScene(s, "LoadingScene", 0.2f));
    s.step();
    EXPECT_EQ(LoadingScene::SceneNumber, 7);
    EXPECT_TRUE(s.get("Canvas/Ads Text").activeSelf());
    EXPECT_TRUE(runUntilScene(s, "7. EyeSpecialist Scene", 2.5f));
}

TEST_F(DoorTest, ADoorIntoTheHospitalLeavesTheAdvertFlagAlone) {
    enter(R"("gotoNextScene": true, "SceneNumber": 5)");
    s.tap({5, 0.5f});
    EXPECT_FALSE(GameManager::showAds);
    ASSERT_TRUE(runUntilScene(s, "LoadingScene", 2.f));
    EXPECT_EQ(LoadingScene::SceneNumber, 5);
}

}  // namespace
}  // namespace pb::test
