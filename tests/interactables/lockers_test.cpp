// Lockers: a wardrobe whose door turns open like a real door and a changing
// cabinet that swaps its closed picture for its open one. Each case is a
// small scene written as scene-file text and played with a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "harness/scenario.h"
#include "interactables/locker_object.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"

namespace pb::test {
namespace {

// A room with camera, dispatcher, item mover, sound manager and a floor
// under the lower part, with `objects` (scene-file objects) added.
std::string room(const std::string& objects) {
    return R"({"scene": "Lockers Room", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 4, "BottomYLimit": -4},
    {"type": "AudioSource"}, {"type": "AudioSource", "loop": true},
    {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}]},
  {"name": "Background", "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🟪", "drawMode": "Sliced", "size": [20, 10], "sortingOrder": -1000}]},
  {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [20, 4]}]},
  )" + objects +
           R"(
  {"name": "End"}
]})";
}

// A thing to carry at `position` (local to its parent); `areas` lists the areas that take it.
std::string thing(const std::string& name, const std::string& position, const std::string& areas = "") {
    return R"({"name": ")" + name + R"(", "layer": "InteractableObject", "position": )" + position +
           R"(, "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:👕", "sortingOrder": 3},
      {"type": "BoxCollider2D", "size": [0.6, 0.6]},
      {"type": "Interactable", "arrayOfAreasToCollideWith": [)" +
           areas + "]}]}";
}

// A wardrobe at x = -4: a door hinged at its left edge (x = -5) that turns to
// 150 degrees, over a shelf with two spots. Under Spot 0 stand Shirt (the
// first child) and Tie; Sock stands on the shelf itself, under no spot.
std::string wardrobe(bool listens = true) {
    return std::string(R"({"name": "Shelf", "position": [-4, 1], "components": [
      {"type": "BoxCollider2D", "size": [2, 1.5]},
      {"type": "PlacingObjectData", "arrayOfPoints": ["Shelf/Spot 0", "Shelf/Spot 1"], "isManualMode": true}],
     "children": [
      {"name": "Spot 0", "position": [-0.5, 0], "children": [)") +
           thing("Shirt", "[0, 0]") + "," + thing("Tie", "[0, 0.7]") + R"(]},
      {"name": "Spot 1", "position": [0.5, 0]},
      )" + thing("Sock", "[0.5, -0.4]") +
           R"(]},
    {"name": "Door Hinge", "position": [-5, 1], "components": [
      {"type": "LockerObject", "rotationAngleY": 150, "arrayOfAreaUnderConsidration": ["Shelf"],
       "isWorkingIndependently": )" +
           (listens ? "true" : "false") +
           R"(, "openingSound": "synth:door_creak", "closingSound": "synth:door_chime"}],
     "children": [
      {"name": "Door", "position": [1, 0], "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🚪", "drawMode": "Sliced", "size": [2, 2], "sortingOrder": 10},
        {"type": "BoxCollider2D", "size": [2, 2]}]}]},
    )";
}

// A changing cabinet at x = 3 that hides what is inside while closed. Its
// closed picture is 1 wide, its open picture 3 wide (reaching to x = 4.5);
// the inside is an area without spots holding a hat.
std::string cabinet() {
    return R"({"name": "Cabinet", "position": [3, 1], "components": [
      {"type": "LockerObject", "isAngleBased": false, "isToHideAlsoWhenClosed": true,
       "arrayOfAreaUnderConsidration": ["Cabinet/Inside"], "OpenStateImage": "Cabinet/Open",
       "CloseStateImage": "Cabinet/Closed", "openingSound": "synth:zip", "closingSound": "synth:slide"}],
     "children": [
      {"name": "Closed", "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [1, 2]}]},
      {"name": "Open", "active": false, "position": [0, 0], "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [3, 2]}]},
      {"name": "Inside", "components": [
        {"type": "BoxCollider2D", "size": [1, 1.5]}, {"type": "PlacingObjectData"}], "children": [
        )" +
           thing("Hat", "[0, 0]") +
           R"(]}]},
    )";
}

struct Room {
    void load(const std::string& objects) {
        ASSERT_TRUE(s.loadText(room(objects)));
        s.step();
    }
    bool draggable(const std::string& path) {
        return s.get(path).getComponent<Interactable>()->isAllowToDrag;
    }
    bool areaOn(const std::string& path) {
        return s.get(path).getComponent<Collider2D>()->isActiveAndEnabled();
    }
    LockerObject& locker(const std::string& path) { return *s.get(path).getComponent<LockerObject>(); }
    float doorAngle() { return s.get("Door Hinge").transform().localEulerAngles().y; }
    static int heard(const std::string& clip) {
        const auto& log = Audio::playedLog();
        return static_cast<int>(std::count(log.begin(), log.end(), clip));
    }
    // A tap on empty floor: the finger meets nothing to carry.
    void tapFloor() { s.tap({7, -3}); }

    Scenario s;
};

TEST(Lockers, EveryLockerStartsClosedHearingItsClosingSoundOnceWithItsThingsLocked) {
    Room r;
    r.load(wardrobe() + cabinet());
    EXPECT_EQ(r.locker("Door Hinge").CurrentState(), lockerState::close);
    EXPECT_EQ(r.locker("Cabinet").CurrentState(), lockerState::close);
    EXPECT_EQ(Room::heard("synth:door_chime"), 1);
    EXPECT_EQ(Room::heard("synth:slide"), 1);
    EXPECT_EQ(Room::heard("synth:door_creak") + Room::heard("synth:zip"), 0);

    // The first thing under a spot is locked; one behind it under the same
    // spot and one standing elsewhere on the shelf are not inside.
    EXPECT_FALSE(r.draggable("Shelf/Spot 0/Shirt"));
    EXPECT_TRUE(r.draggable("Shelf/Spot 0/Tie"));
    EXPECT_TRUE(r.draggable("Shelf/Sock"));
    EXPECT_FALSE(r.areaOn("Shelf"));
    EXPECT_TRUE(r.s.get("Shelf").activeSelf());  // the wardrobe does not hide its shelf

    EXPECT_FALSE(r.draggable("Cabinet/Inside/Hat"));
    EXPECT_FALSE(r.s.get("Cabinet/Inside").activeSelf());
    EXPECT_FALSE(r.s.get("Cabinet/Inside/Hat").activeInHierarchy());
    EXPECT_TRUE(r.s.get("Cabinet/Closed").activeSelf());
    EXPECT_FALSE(r.s.get("Cabinet/Open").activeSelf());
}

TEST(Lockers, AClosedLockerKeepsItsThingsAndTakesNoDrops) {
    Room r;
    r.load(wardrobe(false) + thing("Ball", "[0, -3]", R"("Shelf")") + ",");
    Transform& shirt = r.s.get("Shelf/Spot 0/Shirt").transform();
    const Vec3 at = shirt.position();
    r.s.drag(at, {2, -3}, 8);
    r.s.run(0.6f);
    EXPECT_EQ(shirt.parent(), &r.s.get("Shelf/Spot 0").transform());
    EXPECT_NEAR(shirt.position().x, at.x, 1e-4f);

    // Sock is not inside: a finger carries it off.
    r.s.drag({-3.5f, 0.6f}, {2, -3}, 8);
    r.s.run(0.6f);
    EXPECT_EQ(r.s.get("Sock").transform().parent(), nullptr);

    // The ball let go over the shut shelf lands on the floor.
    r.s.drag({0, -3}, {-3.5f, 1}, 8);
    r.s.run(1.f);
    EXPECT_FALSE(r.s.get("Ball").transform().isChildOf(&r.s.get("Shelf").transform()));
}

TEST(Lockers, ATurningDoorFreesItsThingsOnlyAtTheEndOfTheTurnAndIgnoresTouchesMeanwhile) {
    Room r;
    r.load(wardrobe());
    r.s.run(1.1f);  // the closing turn at the start
    Audio::clearPlayedLog();
    LockerObject& door = r.locker("Door Hinge");

    r.tapFloor();  // a touch away from the door leaves it shut
    EXPECT_EQ(door.CurrentState(), lockerState::close);
    r.s.fingerDown({-4, 1.9f});  // on the door, above the shelf behind it
    r.s.step();
    EXPECT_TRUE(CameraController::stop);
    r.s.fingerUp();
    r.s.step();
    EXPECT_FALSE(CameraController::stop);
    EXPECT_EQ(door.CurrentState(), lockerState::open);
    EXPECT_EQ(Room::heard("synth:door_creak"), 1);

    r.s.run(0.45f);
    EXPECT_TRUE(door.isTurning());
    EXPECT_GT(r.doorAngle(), 10.f);
    EXPECT_LT(r.doorAngle(), 140.f);
    EXPECT_FALSE(r.draggable("Shelf/Spot 0/Shirt"));
    EXPECT_FALSE(r.areaOn("Shelf"));

    Physics2D::syncTransforms();  // on the turning door, wherever it is now: nothing changes
    r.s.tap(r.s.get("Door Hinge/Door").getComponent<Collider2D>()->bounds().center);
    EXPECT_EQ(door.CurrentState(), lockerState::open);
    EXPECT_EQ(Room::heard("synth:door_chime"), 0);

    r.s.run(0.6f);
    EXPECT_FALSE(door.isTurning());
    EXPECT_NEAR(r.doorAngle(), 150.f, 0.01f);
    EXPECT_TRUE(r.draggable("Shelf/Spot 0/Shirt"));
    EXPECT_TRUE(r.areaOn("Shelf"));

    // The door's collider has turned with it: a panel of 2 hinged at x = -5
    // now reaches from the hinge to -5 + 2 cos 150 on the other side.
    const Bounds2 panel = r.s.get("Door Hinge/Door").getComponent<Collider2D>()->bounds();
    EXPECT_NEAR(panel.min().x, -5.f + 2.f * std::cos(150.f * kDegToRad), 1e-3f);
    EXPECT_NEAR(panel.max().x, -5.f, 1e-3f);
    Physics2D::syncTransforms();
    auto hits = [](Vec2 p, const Collider2D* c) {
        auto all = Physics2D::overlapPointAll(p);
        return std::find(all.begin(), all.end(), c) != all.end();
    };
    const Collider2D* doorCollider = r.s.get("Door Hinge/Door").getComponent<Collider2D>();
    EXPECT_TRUE(hits({-6, 1}, doorCollider));
    EXPECT_FALSE(hits({-4, 1}, doorCollider));

    // A touch on the open door after the turn closes it, and the things are locked at once.
    r.s.tap({-6, 1.9f});
    EXPECT_EQ(door.CurrentState(), lockerState::close);
    EXPECT_EQ(Room::heard("synth:door_chime"), 1);
    EXPECT_FALSE(r.draggable("Shelf/Spot 0/Shirt"));
    EXPECT_FALSE(r.areaOn("Shelf"));
    r.s.run(1.05f);
    EXPECT_FALSE(door.isTurning());
    const float back = r.doorAngle();
    EXPECT_NEAR(std::min(back, 360.f - back), 0.f, 0.01f);
}

TEST(Lockers, ADoorClosedFromElsewhereInMidOpeningStaysLocked) {
    Room r;
    r.load(wardrobe(false));
    LockerObject& door = r.locker("Door Hinge");
    door.setCurrentState(lockerState::open);
    r.s.run(0.5f);
    door.setCurrentState(lockerState::close);
    r.s.run(1.2f);
    EXPECT_FALSE(r.draggable("Shelf/Spot 0/Shirt"));
    EXPECT_FALSE(r.areaOn("Shelf"));
    EXPECT_FALSE(door.isTurning());
}

TEST(Lockers, APictureLockerAnswersOnlyTouchesOnThePictureItShows) {
    Room r;
    r.load(cabinet());
    LockerObject& cab = r.locker("Cabinet");
    // Taps in order: the closed picture spans x 2.5..3.5, the open one 1.5..4.5.
    struct Tap {
        Vec3 at;
        lockerState after;
    };
    const Tap taps[] = {
        {{4.2f, 1}, lockerState::close},  // on the open picture's place, but it is shut
        {{3.2f, 1.5f}, lockerState::open}, {{6, 1}, lockerState::open},      // beside the open picture
        {{4.2f, 1}, lockerState::close},   {{3, 2.5f}, lockerState::close},  // above both
        {{3, 0.2f}, lockerState::open},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE("tap at x " + std::to_string(t.at.x) + ", y " + std::to_string(t.at.y));
        r.s.tap(t.at);
        EXPECT_EQ(cab.CurrentState(), t.after);
        const bool open = t.after == lockerState::open;
        EXPECT_EQ(r.s.get("Cabinet/Open").activeSelf(), open);
        EXPECT_EQ(r.s.get("Cabinet/Closed").activeSelf(), !open);
        EXPECT_EQ(r.s.get("Cabinet/Inside/Hat").activeInHierarchy(), open);
        EXPECT_EQ(r.draggable("Cabinet/Inside/Hat"), open);
    }
    // A picture lets each touch switch at once; the sounds follow the switches.
    EXPECT_EQ(Room::heard("synth:zip"), 2);
    EXPECT_EQ(Room::heard("synth:slide"), 1 + 1);

    // The boxes are those of the pictures at the start: the shut picture
    // moved away still answers where it was.
    r.s.tap({4.2f, 1});
    ASSERT_EQ(cab.CurrentState(), lockerState::close);
    r.s.get("Cabinet/Closed").transform().setPosition({-3, 1, 0});
    r.s.tap({-3, 1});
    EXPECT_EQ(cab.CurrentState(), lockerState::close);
    r.s.tap({3, 1});
    EXPECT_EQ(cab.CurrentState(), lockerState::open);
}

TEST(Lockers, AThingPutIntoAnOpenLockerIsLockedAtTheNextClosing) {
    Room r;
    r.load(cabinet() + thing("Scarf", "[-2, -3]", R"("Cabinet/Inside")") + ",");
    r.s.tap({3, 1});
    ASSERT_EQ(r.locker("Cabinet").CurrentState(), lockerState::open);
    r.s.drag({-2, -3}, {3, 1}, 8);
    r.s.run(0.6f);
    ASSERT_EQ(r.s.get("Scarf").transform().parent(), &r.s.get("Cabinet/Inside").transform());
    EXPECT_TRUE(r.draggable("Scarf"));

    r.s.tap({4.2f, 1});
    EXPECT_EQ(r.locker("Cabinet").CurrentState(), lockerState::close);
    EXPECT_FALSE(r.draggable("Cabinet/Inside/Scarf"));
    EXPECT_FALSE(r.s.get("Cabinet/Inside/Scarf").activeInHierarchy());
}

}  // namespace
}  // namespace pb::test
