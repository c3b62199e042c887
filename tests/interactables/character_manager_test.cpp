// Where a person lands when the child lets go of it: seated on the nearest
// free point of a seat under it, standing on the floor where it was let go,
// sliding down onto a bench, back into the character bar, or back where it
// was picked up. Each case is a small scene written as scene-file text and
// played with a finger, frame by frame.
#include "interactables/character_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/placement_reactions.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// A scene named "People Room": camera (at `cameraY`), dispatcher, item mover,
// sound manager and a background 10 high (its top 5 above the centre), with
// `objects` (scene-file objects, each ending in a comma) added.
std::string sceneText(const std::string& objects, float cameraY = 0) {
    return R"({
  "scene": "People Room",
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, )" +
           std::to_string(cameraY) + R"(, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Logic", "components": [
      {"type": "MainScript", "bgTransform": "Background"},
      {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 4, "BottomYLimit": -4},
      {"type": "AudioSource"},
      {"type": "AudioSource", "loop": true},
      {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}
    ]},
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🟪", "drawMode": "Sliced", "size": [20, 10], "sortingOrder": -1000}
    ]},
    )" + objects +
           R"(
    {"name": "End"}
  ]
})";
}

// The floor: its object at y -3, its box from y -5 to -1, from x `left` to `right`.
std::string floorText(float left = -10, float right = 10) {
    return R"({"name": "Floor", "tag": "Ground", "position": [)" + std::to_string((left + right) / 2) +
           R"(, -3], "components": [{"type": "BoxCollider2D", "size": [)" + std::to_string(right - left) +
           ", 4]}]},";
}

// A person at `at` (local to its parent): a body of order 3, arm meshes of 4
// (left) and 6 (right) under "SpriteMeshes", a head of 8, and hands (hidden
// until it is placed) found by name. `fields` adds CharacterManager fields,
// `components` more components, `name` its name.
std::string person(const std::string& name, const std::string& at, const std::string& areas,
                   const std::string& fields = "", const std::string& components = "",
                   const std::string& layer = "Default") {
    const std::string sorting = R"(, "sortingLayerName": ")" + layer + "\"";
    return R"({"name": ")" + name + R"(", "tag": "Character", "layer": "InteractableObject", "position": )" +
           at +
           R"(, "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🧍", "sortingOrder": 3)" +
           sorting + R"(},
      {"type": "BoxCollider2D", "size": [0.8, 1.2]},)" +
           components + R"(
      {"type": "CharacterManager", "AutoGetParts": true, "arrayOfObjectPlacedSounds": ["synth:drop"],
       "arrayOfAreasToCollideWith": [)" +
           areas + "]" + fields + R"(}
    ], "children": [
      {"name": "SpriteMeshes", "children": [
        {"name": "LeftArm_2", "components": [{"type": "SkinnedSpriteMesh", "sprite": "emoji:💪", "sortingOrder": 4)" +
           sorting + R"(}]},
        {"name": "RightArm_2", "components": [{"type": "SkinnedSpriteMesh", "sprite": "emoji:💪", "sortingOrder": 6)" +
           sorting + R"(}]}
      ]},
      {"name": "LeftArm_3", "position": [-0.4, 0], "children": [{"name": "Hand L", "active": false, "children": [{"name": "Hold"}]}]},
      {"name": "RightArm_3", "position": [0.4, 0], "children": [{"name": "Hand R", "active": false, "children": [{"name": "Hold"}]}]},
      {"name": "Head", "position": [0, 0.5], "components": [{"type": "SpriteRenderer", "sprite": "emoji:🙂", "sortingOrder": 8)" +
           sorting + R"(}]}
    ]})";
}

// A seat at `at` with a box of `size` and the points `points` (local
// positions), drawn at order 20, heard with a squeak; `more` adds components.
std::string seat(const std::string& name, const std::string& at, const std::string& size,
                 const std::vector<std::string>& points, const std::string& more = "",
                 const std::string& pointChildren = "") {
    std::string list, children;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string point = "Spot " + std::to_string(i);
        list += std::string(i ? ", " : "") + "\"" + name + "/" + point + "\"";
        children += std::string(i ? "," : "") + R"({"name": ")" + point + R"(", "position": )" + points[i] +
                    (i == 0 ? pointChildren : "") + "}";
    }
    return R"({"name": ")" + name + R"(", "position": )" + at + R"(, "components": [
      {"type": "BoxCollider2D", "size": )" +
           size + R"(, "isTrigger": true},
      {"type": "PlacingObjectData", "isManualMode": true, "sortingOrderOfPlacingObject": 20,
       "arrayOfObjectPlacedSounds": ["synth:squeak"], "arrayOfPoints": [)" +
           list + "]}" + more + R"(
    ], "children": [)" +
           children + "]},";
}

// The character bar: a bar with four standing points along y -6.5 (x -6,
// -2, 2, 6) and nothing else; `standing` gives each point's children.
std::string bar(const std::vector<std::string>& standing, float factor = 0.6f) {
    std::string points;
    const float xs[] = {-6, -2, 2, 6};
    for (int i = 0; i < 4; ++i)
        points += std::string(i ? "," : "") + R"({"name": "Point )" + std::to_string(i) +
                  R"(", "position": [)" + std::to_string(xs[i]) + R"(, 0], "children": [)" +
                  (i < (int)standing.size() ? standing[i] : "") + "]}";
    // Only the bar's standing points and size matter here: its sliding (which
    // would close it at the start) is off, as the bar's own tests try that.
    return R"({"name": "Character Bar", "position": [0, -6.5], "components": [
      {"type": "CharacterBarController", "enabled": false, "CharacterScalingUpFactor": )" +
           std::to_string(factor) + R"(,
       "arrayOfStandingPoints": ["Character Bar/Point 0", "Character Bar/Point 1", "Character Bar/Point 2", "Character Bar/Point 3"]}
    ], "children": [)" +
           points + "]},";
}

struct Room {
    void load(const std::string& objects, float cameraY = 0) {
        ASSERT_TRUE(s.loadText(sceneText(objects, cameraY)));
        s.step();
        Audio::clearPlayedLog();
        Log::clearRecorded();
    }
    CharacterManager& who(const std::string& path) { return *s.get(path).getComponent<CharacterManager>(); }
    // Carries the person at `path` to `to`, lets go, and waits for the drop decision.
    void carry(const std::string& path, Vec3 to) {
        s.drag(s.get(path).transform().position(), to, 8);
        s.run(ItemMover::kSettleSeconds + 0.02f);
    }
    int heard(const std::string& clip) const {
        int n = 0;
        for (const std::string& c : Audio::playedLog()) n += c == clip;
        return n;
    }
    static int logged(const std::string& text) {
        int n = 0;
        for (const LogLine& l : Log::recorded()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    static int order(GameObject& go) { return go.getComponent<SpriteRenderer>()->sortingOrder; }
    static const std::string& layerOf(GameObject& go) {
        return go.getComponent<SpriteRenderer>()->sortingLayerName;
    }

    Scenario s;
};

// The depth rule's order for feet at `y` under a background 5 above the centre.
int depthOrder(float y) { return std::abs(500 - static_cast<int>(y * 100.f)) * 35; }

TEST(CharacterLanding, SeatedOnTheNearestFreePointInAQuarterSecondWithTheSeatsListenersRunOnArrival) {
    Room r;
    AnimationLibrary::addFromText(
        R"({"clips": {"CharacterTest_Idle": {"length": 1}, "CharacterTest_Sit": {"length": 1}}})");
    r.load(floorText() +
           seat("Bench", "[2, 1]", "[3, 1]", {"[-1, 0.3]", "[1, 0.3]"}, R"(, {"type": "seatScript"})") +
           person("Ada", "[-4, -2]", R"("Bench")", "",
                  R"({"type": "Animator", "clips": ["CharacterTest_Idle", "CharacterTest_Sit"]},)") +
           ",");
    // The seat plays its clip on whoever sits there.
    r.s.get("Bench").getComponent<PlacingObjectData>()->clipToPlay = Assets::animation("CharacterTest_Sit");
    CharacterManager& ada = r.who("Ada");
    EXPECT_EQ(ada.arrayOfHands[0].get(), &r.s.get("Ada/LeftArm_3/Hand L").transform());
    EXPECT_EQ(ada.arrayOfHands[1].get(), &r.s.get("Ada/RightArm_3/Hand R").transform());

    r.carry("Ada", {2.8f, 1.1f});  // nearer the right spot
    Transform& spot = r.s.get("Bench/Spot 1").transform();
    EXPECT_EQ(ada.transform().parent(), &spot);
    EXPECT_EQ(r.heard("synth:squeak"), 1);
    EXPECT_EQ(ada.getComponent<Animator>()->currentState(), "CharacterTest_Sit");
    EXPECT_TRUE(ada.arrayOfHands[0]->gameObject().activeSelf());
    EXPECT_TRUE(ada.arrayOfHands[1]->gameObject().activeSelf());
    // The whole stack moves onto the seat's order.
    EXPECT_EQ(Room::order(ada.gameObject()), 20);
    EXPECT_EQ(Room::order(r.s.get("Bench/Spot 1/Ada/Head")), 25);
    EXPECT_EQ(Room::layerOf(ada.gameObject()), "Default");
    EXPECT_TRUE(ada.lastInteractedWithObject == &r.s.get("Bench"));

    r.s.run(0.12f);
    EXPECT_FALSE(seatScript::seating) << "the listeners run on arrival, not at the drop";
    EXPECT_GT(Vec3::distance(ada.transform().position(), spot.position()), 0.01f);
    r.s.run(0.15f);
    EXPECT_TRUE(seatScript::seating);
    EXPECT_LT(Vec3::distance(ada.transform().position(), spot.position()), 1e-4f);
    r.s.run(0.3f);  // and settled, at its own size
    EXPECT_EQ(ada.transform().localScale(), Vec3(1, 1, 1));
}

TEST(CharacterLanding, OverAFullSeatAndTheFloorItStandsWhereLetGoDrawnInFrontOfWhoStandsJustBehind) {
    struct Case {
        const char* what;
        Vec3 crate;  // a wide crate standing near where it is let go
        bool counts;
    };
    const Vec3 letGo{-3, -2.1f, 0};
    for (const Case& c : {Case{"a crate just behind it", {-3, -2.f, 0}, true},
                          Case{"a crate just in front of it", {-3, -2.2f, 0}, false},
                          Case{"a crate behind it, its middle too far", {-3.25f, -2.f, 0}, false}}) {
        SCOPED_TRACE(c.what);
        Room r;
        const std::string teddy =
            R"(, "children": [{"name": "Teddy", "components": [{"type": "SpriteRenderer", "sprite": "emoji:🧸", "sortingOrder": 5}]}])";
        r.load(floorText() + seat("Stool", "[3, -2]", "[2, 2]", {"[0, 0.3]"}, "", teddy) +
               R"({"name": "Crate", "position": [)" + std::to_string(c.crate.x) + ", " +
               std::to_string(c.crate.y) +
               R"(], "components": [
                 {"type": "SpriteRenderer", "sprite": "emoji:📦", "drawMode": "Sliced", "size": [4, 1.5], "sortingOrder": 700},
                 {"type": "BoxCollider2D", "size": [4, 1.5]}, {"type": "Interactable"}]},)" +
               person("Ada", "[-6, -3]", R"("Stool")") + ",");
        CharacterManager& ada = r.who("Ada");

        // Over the full stool, clear of the teddy.
        r.carry("Ada", {3.6f, -2.8f});
        r.s.run(0.4f);
        EXPECT_EQ(ada.transform().parent(), nullptr);
        EXPECT_NEAR(ada.transform().position().x, 3.6f, 1e-4f);
        EXPECT_NEAR(ada.transform().position().y, -2.8f, 1e-4f);
        EXPECT_EQ(Room::order(ada.gameObject()), depthOrder(-2.8f));
        EXPECT_EQ(Room::order(r.s.get("Ada/Head")), depthOrder(-2.8f) + 5);
        EXPECT_FLOAT_EQ(ada.transform().localScale().x, ItemMover::instance->scaleForHeight(-2.8f));
        EXPECT_EQ(r.heard("synth:drop"), 1) << "its own step on the floor";

        // Beside the crate.
        r.carry("Ada", letGo);
        r.s.run(0.4f);
        EXPECT_NEAR(ada.transform().position().y, letGo.y, 1e-4f);
        EXPECT_EQ(Room::order(ada.gameObject()), depthOrder(letGo.y) + (c.counts ? 700 : 0));
    }
}

TEST(CharacterLanding, LetGoInTheAirItComesDownOntoWhatIsBelow) {
    struct Case {
        const char* what;
        bool points;
    };
    for (const Case& c : {Case{"a bench without points: it slides onto it", false},
                          Case{"a seat with a free point: it glides onto it", true}}) {
        SCOPED_TRACE(c.what);
        Room r;
        r.load(floorText() +
               seat("Bench", "[3, -1.5]", "[3, 0.6]",
                    c.points ? std::vector<std::string>{"[1, 0.2]"} : std::vector<std::string>{},
                    R"(, {"type": "seatScript"})") +
               person("Ada", "[-5, -3]", R"("Bench")") + ",");
        CharacterManager& ada = r.who("Ada");
        r.carry("Ada", {3.4f, 2.5f});
        EXPECT_EQ(ada.transform().parent(),
                  c.points ? &r.s.get("Bench/Spot 0").transform() : &r.s.get("Bench").transform());
        EXPECT_EQ(Room::order(ada.gameObject()), 20);
        EXPECT_TRUE(ada.lastInteractedWithObject == &r.s.get("Bench"));
        const Vec3 to = c.points ? Vec3(4, -1.3f, 0) : Vec3(3.4f, -1.5f, 0);
        const float seconds = c.points ? Interactable::kGlideSeconds : CharacterManager::kSlideSeconds;
        r.s.run(seconds * 0.3f);
        const Vec3 midway = ada.transform().position();
        EXPECT_LT(midway.y, 2.5f - 0.3f) << "on its way";
        EXPECT_GT(midway.y, to.y + 0.3f) << "not there yet";
        EXPECT_EQ(seatScript::seating, false);
        r.s.run(seconds * 0.7f + 0.3f);
        EXPECT_LT(Vec3::distance(ada.transform().position(), to), 1e-4f);
        EXPECT_EQ(seatScript::seating, c.points) << "a bench without points announces nothing";
        EXPECT_EQ(ada.transform().localScale(), Vec3(1, 1, 1));
    }
}

TEST(CharacterLanding, FromTheBarWithNothingBelowItGoesBackToTheBarsNearestFreePoint) {
    Room r;
    // The camera looks down at the bar; the floor ends left of the middle.
    r.load(floorText(-10, 0) + bar({person("Bo", "[0, 0]", "", "", "", "Character_Layer"), "",
                                    person("Ada", "[0, 0]", "", "", "", "Character_Layer")}),
           -3);
    CharacterManager& ada = r.who("Character Bar/Point 2/Ada");
    r.carry("Character Bar/Point 2/Ada", {5, 1});
    EXPECT_EQ(Room::logged("Resetting the Character Position."), 1);
    EXPECT_EQ(ada.transform().parent(), &r.s.get("Character Bar/Point 3").transform());
    EXPECT_EQ(ada.transform().localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(ada.transform().localScale(), Vec3(0.6f, 0.6f, 1));
    EXPECT_EQ(Room::order(ada.gameObject()), 3);
    EXPECT_EQ(Room::layerOf(ada.gameObject()), "Character_Layer");
    EXPECT_EQ(Room::layerOf(r.s.get("Character Bar/Point 3/Ada/Head")), "Character_Layer");
    for (const char* arm : {"LeftArm_2", "RightArm_2"})
        EXPECT_EQ(r.s.get(std::string("Character Bar/Point 3/Ada/SpriteMeshes/") + arm)
                      .getComponent<SkinnedSpriteMesh>()
                      ->sortingLayerName,
                  "Character_Layer");
}

TEST(CharacterLanding, PickedUpElsewhereItIsPlacedOnceMoreFromThereAndNoFurther) {
    struct Case {
        const char* what;
        bool withBar;
        const char* from;  // a stool under the pick-up place, or none
        Vec3 pickUp;
    };
    for (const Case& c : {Case{"off a stool, with a bar", true, "[-4, 1]", {-4, 1, 0}},
                          Case{"off a stool, without a bar", false, "[-4, 1]", {-4, 1, 0}},
                          Case{"off a low stool, without a bar", false, "[-4, -4]", {-4, -4, 0}},
                          Case{"in the air, with a bar", true, nullptr, {-4, 2, 0}},
                          Case{"in the air, without a bar", false, nullptr, {-4, 2, 0}}}) {
        SCOPED_TRACE(c.what);
        Room r;
        // No floor anywhere: let go at the right, nothing is below it.
        const std::string ada = person("Ada", c.from ? "[0, 0]" : "[-4, 2]", c.from ? R"("Stool")" : "");
        r.load((c.withBar ? bar({"", "", "", ""}) : "") +
               (c.from ? seat("Stool", c.from, "[1.5, 1.5]", {"[0, 0]"}, "", R"(, "children": [)" + ada + "]")
                       : ada + ","));
        const std::string path = c.from ? "Stool/Spot 0/Ada" : "Ada";
        CharacterManager& who = r.who(path);
        r.carry(path, {5, 3});
        r.s.run(0.6f);
        EXPECT_NEAR(Vec3::distance(who.transform().position(), c.pickUp), 0, 1e-4f);
        if (c.from) {
            EXPECT_EQ(Room::logged("Resetting the Character Position."), 1);
            EXPECT_EQ(who.transform().parent(), &r.s.get("Stool/Spot 0").transform());
            EXPECT_EQ(Room::order(who.gameObject()), 20);
            EXPECT_EQ(who.transform().localScale(), Vec3(1, 1, 1)) << "the stool's size, not the bar's";
        } else {
            // Nothing there either: it stays, drawn and sized by its height.
            EXPECT_EQ(Room::logged("Resetting the Character Position."), 2);
            EXPECT_EQ(who.transform().parent(), nullptr);
            EXPECT_EQ(Room::order(who.gameObject()), depthOrder(2));
            EXPECT_EQ(Room::layerOf(who.gameObject()), "Default");
            EXPECT_FLOAT_EQ(who.transform().localScale().x, ItemMover::instance->scaleForHeight(2));
        }
        // And the child can take it again.
        r.s.fingerDown(who.transform().position());
        r.s.step();
        EXPECT_TRUE(ItemMover::selectedItem == &who.gameObject());
        r.s.fingerUp();
        r.s.run(0.1f);
    }
}

TEST(CharacterLanding, WithoutItsAnimationsItOnlyDropsToTheFloor) {
    struct Case {
        const char* what;
        Vec3 letGo;
        float landsAt;
    };
    for (const Case& c :
         {Case{"over a seat in the air", {-3, 2.1f, 0}, -3}, Case{"on the floor", {2, -2, 0}, -2}}) {
        SCOPED_TRACE(c.what);
        Room r;
        r.load(floorText() + seat("Seat", "[-3, 2]", "[2, 1]", {"[0, 0.2]"}) +
               person("Ada", "[-6, -3]", R"("Seat")", R"(, "isAllowToChangeAnimation": false)") + ",");
        CharacterManager& ada = r.who("Ada");
        r.carry("Ada", c.letGo);
        r.s.run(0.6f);
        EXPECT_EQ(ada.transform().parent(), nullptr);
        EXPECT_NEAR(ada.transform().position().x, c.letGo.x, 1e-4f);
        EXPECT_NEAR(ada.transform().position().y, c.landsAt, 1e-4f);
        EXPECT_EQ(Room::order(ada.gameObject()), depthOrder(ada.transform().position().y));
        EXPECT_EQ(Room::logged("Object is dragged inside an area"), 0);
    }
}

TEST(CharacterLanding, LetGoBehindTheCounterItStepsOutInFrontSeenAndPickable) {
    Room r;
    // A counter standing at y -3.2, drawn over whoever stands behind it.
    r.load(floorText() + R"({"name": "Counter", "position": [0, -2], "components": [
             {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [3, 2.4], "sortingOrder": )" +
           std::to_string(depthOrder(-3.2f)) + R"(}]},)" + person("Ada", "[-6, -3]", "") + ",");
    CharacterManager& ada = r.who("Ada");
    r.carry("Ada", {0, -1.8f});
    r.s.run(0.6f);
    EXPECT_LT(ada.transform().position().y, -1.8f) << "stepped towards the child";
    EXPECT_GE(LandingSpot::visibleShare(ada, ada.transform().position()), LandingSpot::kMinVisibleShare);
    EXPECT_EQ(Room::order(ada.gameObject()), depthOrder(ada.transform().position().y));
    r.s.fingerDown(ada.transform().position());
    r.s.step();
    EXPECT_TRUE(ItemMover::selectedItem == &ada.gameObject());
}

// The share of `sprite` under none of the pictures of `over` drawn after it
// (by their boxes, sampled on a grid).
float shareSeenPast(const SpriteRenderer& sprite, GameObject& over) {
    const Bounds2 box = sprite.bounds();
    std::vector<Bounds2> covers;
    for (Renderer* r : over.getComponentsInChildren<Renderer>(false))
        if (drawKey(sprite) < drawKey(*r)) covers.push_back(r->bounds());
    constexpr int kSteps = 20;
    int seen = 0;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const Vec3 p(box.min().x + (i + 0.5f) * box.size().x / kSteps,
                         box.min().y + (j + 0.5f) * box.size().y / kSteps, 0);
            seen += std::none_of(covers.begin(), covers.end(), [&](const Bounds2& b) { return b.contains(p); });
        }
    return static_cast<float>(seen) / (kSteps * kSteps);
}

// A person let go just in front of a coin that lies on a tray (drawn with
// the tray, over feet at the coin's own height) would be drawn over all of
// the coin by her own rule there: she stands where that rule leaves it seen.
TEST(CharacterLanding, LetGoJustInFrontOfACoinSheStandsWhereHerOwnRuleLeavesItSeen) {
    Room r;
    r.load(floorText() + R"({"name": "Coin", "position": [0, -2.55], "scale": 0.4, "components": [
             {"type": "SpriteRenderer", "sprite": "emoji:🪙", "sortingOrder": )" +
           std::to_string(depthOrder(-2.9f) + 1) + R"(},
             {"type": "BoxCollider2D"}, {"type": "Interactable"}]},)" +
           person("Ada", "[-6, -3]", "") + ",");
    CharacterManager& ada = r.who("Ada");
    r.carry("Ada", {0.09f, -2.7f});
    r.s.run(0.6f);
    const auto& coin = *r.s.get("Coin").getComponent<SpriteRenderer>();
    EXPECT_GE(shareSeenPast(coin, ada.gameObject()), LandingSpot::kMinVisibleShare)
        << "Ada stands at " << ada.transform().position().y << " drawn at " << Room::order(ada.gameObject());
    EXPECT_GE(LandingSpot::visibleShare(ada, ada.transform().position()), LandingSpot::kMinVisibleShare);
}

TEST(CharacterHands, AnArmPassesInFrontOrBehindOncePerResetOfTheSharedFlag) {
    Room r;
    AnimationLibrary::addFromText(R"({"clips": {"CharacterTest_Still": {"length": 1},
      "CharacterTest_Wave": {"length": 1, "events": [
        {"time": 0.1, "function": "ChangeLeftHandSorting", "argument": 1},
        {"time": 0.2, "function": "ChangeRightHandSorting", "argument": 0},
        {"time": 0.3, "function": "ResetMyAnimatorEventValues"},
        {"time": 0.4, "function": "ChangeRightHandSorting", "argument": 0},
        {"time": 0.5, "function": "ChangeLeftHandSorting", "argument": 0}]}}})");
    r.load(person("Ada", "[0, 0]", "", "",
                  R"({"type": "Animator", "clips": ["CharacterTest_Still", "CharacterTest_Wave"]},)") +
           ",");
    auto arm = [&](const char* name) {
        return r.s.get(std::string("Ada/SpriteMeshes/") + name)
            .getComponent<SkinnedSpriteMesh>()
            ->sortingOrder;
    };
    r.s.get("Ada").getComponent<Animator>()->play("CharacterTest_Wave");
    r.s.run(0.15f);
    EXPECT_EQ(arm("LeftArm_2"), 9) << "in front of the head (8)";
    r.s.run(0.1f);
    EXPECT_EQ(arm("RightArm_2"), 6) << "ignored until the flag is reset";
    r.s.run(0.2f);
    EXPECT_EQ(arm("RightArm_2"), 2) << "behind the body (3)";
    r.s.run(0.1f);
    EXPECT_EQ(arm("LeftArm_2"), 9) << "the right hand's event set the shared flag again";
}

}  // namespace
}  // namespace pb::test
