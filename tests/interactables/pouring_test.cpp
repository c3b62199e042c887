// Pouring: a bottle put on the drinks counter's pouring place moves beside
// it, tips over, pours with its liquid running behind it and the pouring
// loop, tips back and is set down beside the counter, free again. Each case
// is a small scene written as scene-file text and played with a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "harness/scenario.h"
#include "interactables/liquid_pouring.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"

namespace pb::test {
namespace {

// A counter standing at (2, 0) whose pouring place (one spot, at (2, 1))
// puts things at order 20. Under the place hang the jug's running liquid
// (order 7), a second liquid that is switched off (order 3) and bubbles that
// are not a liquid (order 9). A bottle of `bottle`'s name waits on the floor.
std::string room(const std::string& bottle, const std::string& extra = "") {
    return R"({"scene": "Drinks Room", "objects": [)" + extra + R"(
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
  {"name": "Drinks Counter", "position": [2, 0], "children": [
    {"name": "Pour Place", "position": [0, 1], "components": [
      {"type": "BoxCollider2D", "size": [1.6, 1]},
      {"type": "PlacingObjectData", "arrayOfPoints": ["Drinks Counter/Pour Place/Spot"], "isManualMode": true,
       "sortingOrderOfPlacingObject": 20},
      {"type": "LiquidPouring", "pouringSound": "synth:pouring"}], "children": [
      {"name": "Spot"},
      {"name": "Jug", "children": [
        {"name": "liquid", "components": [{"type": "ParticleSystem", "sortingOrder": 7}]},
        {"name": "bubbles", "components": [{"type": "ParticleSystem", "sortingOrder": 9}]}]},
      {"name": "liquid", "active": false, "components": [{"type": "ParticleSystem", "sortingOrder": 3}]}]}]},
  {"name": ")" +
           bottle +
           R"(", "layer": "InteractableObject", "position": [-3, -3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🍾", "sortingOrder": 3},
    {"type": "BoxCollider2D", "size": [0.6, 0.8]},
    {"type": "Interactable", "arrayOfAreasToCollideWith": ["Drinks Counter/Pour Place"]}]}
]})";
}

constexpr const char* kSpot = "Drinks Counter/Pour Place/Spot";

struct Room {
    explicit Room(const std::string& bottle, const std::string& extra = "") : name(bottle) {
        EXPECT_TRUE(s.loadText(room(bottle, extra)));
        s.step();
        auto* area = s.get("Drinks Counter/Pour Place").getComponent<PlacingObjectData>();
        area->OnObjectPlaced.addUnowned(&placedAt, &placedAt,
                                        [this](Transform*) { placedAt = Time::time(); });
    }
    // Carries the bottle onto the pouring place; the pour starts on arrival.
    void putOnCounter() {
        s.drag({-3, -3}, {2, 1}, 8);
        const double giveUp = Time::time() + 5;
        while (placedAt < 0 && Time::time() < giveUp) s.step();
        ASSERT_GE(placedAt, 0) << "the bottle never arrived on the pouring place";
    }
    // Plays frames until `seconds` after the bottle arrived.
    void runTo(double seconds) {
        while (Time::time() < placedAt + seconds) s.step();
    }
    Transform& bottle() { return s.get(name).transform(); }
    bool free() { return s.get(name).getComponent<Interactable>()->isAllowToDrag; }
    ParticleSystem& effect(const std::string& path) { return *s.get(path).getComponent<ParticleSystem>(); }
    ParticleSystem& liquid() { return effect("Drinks Counter/Pour Place/Jug/liquid"); }
    bool loopRunning() { return SoundManager::instance->loopSource->isPlaying(); }

    double placedAt = -1;
    std::string name;
    Scenario s;
};

TEST(Pouring, EachBottlePoursFromItsOwnPlaceBesideThePoint) {
    struct Case {
        const char* bottle;
        float dx, dy;
    };
    const Case cases[] = {
        {"bottle 3", 0.45f, 0.5f}, {"bottle 7", 0.45f, 0.5f}, {"bottle 8", 0.45f, 0.5f},
        {"bottle 4", 0.4f, 0.4f},  {"bottle 1", 0.55f, 0.5f}, {"Bottle 4", 0.55f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottle);
        Room r(c.bottle);
        r.putOnCounter();
        r.runTo(2);  // tipped over and pouring
        const Vec3 at = r.bottle().position();
        EXPECT_NEAR(at.x, 2 + c.dx, 1e-4f);
        EXPECT_NEAR(at.y, 1 + c.dy, 1e-4f);
        EXPECT_NEAR(r.bottle().localEulerAngles().z, 120.f, 0.01f);
    }
}

TEST(Pouring, TheLiquidRunsTwoOrdersBehindTheBottleForThreeSecondsAndGetsItsOrderBack) {
    Room r("bottle 4");
    r.putOnCounter();
    Audio::clearPlayedLog();

    r.runTo(1.1);  // moved and still tipping
    EXPECT_FALSE(r.liquid().isPlaying());
    EXPECT_EQ(r.liquid().sortingOrder, 7);
    EXPECT_FALSE(r.loopRunning());

    r.runTo(1.35);
    EXPECT_TRUE(r.liquid().isPlaying());
    EXPECT_EQ(r.liquid().sortingOrder, 20 - 2);
    EXPECT_TRUE(r.loopRunning());
    EXPECT_EQ(std::count(Audio::playedLog().begin(), Audio::playedLog().end(), "synth:pouring"), 1);
    // Only the active effects named "liquid" take part.
    EXPECT_EQ(r.effect("Drinks Counter/Pour Place/Jug/bubbles").sortingOrder, 9);
    EXPECT_FALSE(r.effect("Drinks Counter/Pour Place/Jug/bubbles").isPlaying());
    EXPECT_EQ(r.effect("Drinks Counter/Pour Place/liquid").sortingOrder, 3);

    r.runTo(4.1);
    EXPECT_TRUE(r.liquid().isPlaying());
    r.runTo(4.35);  // stopped, still behind the bottle while the last drops fall
    EXPECT_FALSE(r.liquid().isPlaying());
    EXPECT_FALSE(r.loopRunning());
    EXPECT_EQ(r.liquid().sortingOrder, 18);

    r.runTo(5.35);
    EXPECT_EQ(r.liquid().sortingOrder, 7);
}

TEST(Pouring, TheBottleIsHeldForTheWholePourAndThenStandsFreeBesideTheCounter) {
    Room r("bottle 8");
    r.putOnCounter();
    Transform& spot = r.s.get(kSpot).transform();

    // Mid-pour a finger cannot take it, and it keeps the spot.
    r.runTo(2);
    const Vec3 pouring = r.bottle().position();
    r.s.drag(pouring, {-5, -3}, 8);
    EXPECT_EQ(r.bottle().parent(), &spot);
    EXPECT_NEAR(r.bottle().position().x, pouring.x, 1e-4f);
    EXPECT_FALSE(r.free());

    r.runTo(6.35);
    EXPECT_EQ(r.bottle().parent(), &spot);
    EXPECT_FALSE(r.free());

    // 6.4 s after it arrived (give or take the frames between the steps).
    r.runTo(6.5);
    EXPECT_EQ(r.bottle().parent(), nullptr);
    EXPECT_EQ(spot.childCount(), 0u);
    EXPECT_TRUE(r.free());
    EXPECT_NEAR(r.bottle().position().x, 2.3f, 1e-4f);
    EXPECT_NEAR(r.bottle().position().y, 0.f, 1e-4f);
    const float z = r.bottle().localEulerAngles().z;
    EXPECT_NEAR(std::min(z, 360.f - z), 0.f, 0.01f);

    // And a finger carries it off again.
    r.s.drag({2.3f, 0}, {-5, -3}, 8);
    r.s.run(1);
    EXPECT_LT(r.bottle().position().x, -4.f);
}

TEST(Pouring, ABottleStillStandingWhereTheLastWasSetDownMakesTheNextStandBesideIt) {
    // A bottle poured before stands on the set-down place, 0.3 right of the counter.
    Room r("bottle 5", R"({"name": "Earlier Bottle", "layer": "InteractableObject", "position": [2.3, 0],
      "components": [{"type": "SpriteRenderer", "sprite": "emoji:🍾", "sortingOrder": 3},
        {"type": "BoxCollider2D", "size": [0.6, 0.8]}, {"type": "Interactable"}]},
    )");
    r.putOnCounter();
    r.runTo(6.6);
    EXPECT_EQ(r.bottle().parent(), nullptr);
    EXPECT_TRUE(r.free());
    EXPECT_GT(r.bottle().position().x, 2.3f + 0.6f);
    EXPECT_NEAR(r.bottle().position().y, 0.f, 1e-4f);
    EXPECT_NEAR(r.s.get("Earlier Bottle").transform().position().x, 2.3f, 1e-4f);
}

}  // namespace
}  // namespace pb::test
