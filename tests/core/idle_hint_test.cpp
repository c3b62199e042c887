// The idle hint's choices: which things may pulse, how many, and how a pulse
// gives way to a touch or to anything else that sizes the thing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/idle_hint.h"
#include "harness/scenario.h"
#include "platform/tween/tween.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Each test builds a small room with SceneKit, puts an IdleHint in it through addHint, and then
// lets simulated time pass without a touch until something swells. The tests about which things
// pulse go through nextPulse, which returns the names of one whole pulse and leaves the hint at
// rest. The tests about interruption run to a moment inside a pulse instead, then press the thing
// or tween its scale and check which size wins. In both, pulsingThings is the view of the hint's
// state, and a first step after finish comes before the wait.
IdleHint& addHint(GameObject& on, int maxThings = 2) {
    IdleHint& hint = *on.addComponent<IdleHint>();
    hint.idleSeconds = 2;
    hint.maxThings = maxThings;
    return hint;
}

// Runs until a pulse begins (within a wait and a half) and returns its things.
std::vector<std::string> nextPulse(Scenario& s, IdleHint& hint) {
    // At 60 steps a second this is at most three seconds, one and a half times the two-second
    // wait. The bound makes a hint that never pulses give an empty list, which the caller's check
    // reports, instead of a loop without end.
    for (int f = 0; f < 60 * 3 && hint.pulsingThings().empty(); ++f) s.step();
    // The names have to be taken before the pulse is run out, because that loop ends only once the
    // list is empty.
    std::vector<std::string> names;
    for (GameObject* g : hint.pulsingThings()) names.push_back(g->name);
    while (!hint.pulsingThings().empty()) s.step();
    return names;
}

TEST(IdleHint, OnlyThingsThatCanBeCarriedAndAreInViewAndStillEverPulse) {
    Scenario s;
    SceneKit kit(s.world());
    // The limit of four equals the number of things, so it cannot be what keeps the other three
    // from pulsing.
    IdleHint& hint = addHint(kit.dispatcher->gameObject(), 4);
    kit.thing("Toy", {1, -2});
    kit.thing("Fixed", {-1, -2}).isAllowToDrag = false;
    kit.thing("Far", {30, -2});
    Interactable& gliding = kit.thing("Gliding", {-3, -2});
    kit.finish();
    s.step();
    // Half a unit in a hundred seconds is barely visible, yet it keeps the thing in motion through
    // the rounds that follow.
    Tween::move(gliding.transform(), {-3, -2.5f}, 100);
    for (int round = 0; round < 4; ++round)
        EXPECT_EQ(nextPulse(s, hint), std::vector<std::string>{"Toy"}) << "round " << round;
}

TEST(IdleHint, OneOrTwoDifferentThingsPulseEachTimeTheRoomIsLeftAlone) {
    Scenario s;
    SceneKit kit(s.world());
    IdleHint& hint = addHint(kit.dispatcher->gameObject());
    for (int i = 0; i < 5; ++i) kit.thing("Toy " + std::to_string(i), {-4.f + 2 * i, -2});
    kit.finish();
    s.step();
    std::set<size_t> counts;
    std::set<std::string> ever;
    for (int round = 0; round < 16; ++round) {
        const std::vector<std::string> pulsed = nextPulse(s, hint);
        // The set drops repeats and the names differ by their index, so the two sizes agree only
        // if no thing was listed twice.
        const std::set<std::string> different(pulsed.begin(), pulsed.end());
        EXPECT_EQ(different.size(), pulsed.size()) << "no thing twice at once";
        counts.insert(pulsed.size());
        ever.insert(pulsed.begin(), pulsed.end());
    }
    // Both counts must turn up within the sixteen rounds, and no other: a hint that picked two
    // things every time would fail here, as would one that picked three.
    EXPECT_EQ(counts, (std::set<size_t>{1, 2}));
    EXPECT_GE(ever.size(), 4u) << "chosen at random, not always the same";
}

TEST(IdleHint, ATouchMidPulseLiftsTheThingAtTheSizeItHadWhicheverRunsFirstInTheFrame) {
    // The hint on the camera updates before the dispatcher; on the dispatcher's
    // object, after the item mover has already lifted the thing.
    for (bool hintFirst : {true, false}) {
        Scenario s;
        SceneKit kit(s.world());
        IdleHint& hint = addHint(hintFirst ? kit.camera->gameObject() : kit.dispatcher->gameObject(), 1);
        GameObject& bigShelf = kit.object("Big Shelf", {1, 1});
        bigShelf.transform().setLocalScale(Vec3(2, 2, 1));
        Interactable& toy = kit.thing("Toy", {1, 1.5f}, 0, &bigShelf);
        // Under the shelf's scale of 2 this makes 1 by 1.5 in the world, the size that must
        // survive the lift.
        toy.transform().setLocalScale(Vec3(0.5f, 0.75f, 1));
        kit.finish();
        s.step();
        s.run(hint.idleSeconds + 0.3f);
        ASSERT_EQ(hint.pulsingThings().size(), 1u) << hintFirst;
        // If the toy were at its resting size now, the size check after the touch would pass
        // without proving anything.
        ASSERT_NE(toy.transform().lossyScale(), Vec3(1, 1.5f, 1)) << "mid-swell";

        s.fingerDown(toy.transform().position());
        s.step();
        ASSERT_TRUE(ItemMover::selectedItem == &toy.gameObject()) << hintFirst;
        EXPECT_EQ(toy.transform().parent(), nullptr);
        EXPECT_EQ(toy.transform().localScale(), Vec3(1, 1.5f, 1)) << "its size in the world, kept; " << hintFirst;
        EXPECT_TRUE(hint.pulsingThings().empty());
        s.fingerMove({1, -1});
        s.step();
        const ItemMover& m = *kit.mover;
        // The press was at the toy's centre, so the toy now stands at y -1, halfway to the limit.
        const float t = std::clamp(toy.transform().position().y / m.BottomYLimit, 0.f, 1.f);
        const float byHeight = m.minScaling + (m.maxScaling - m.minScaling) * t;
        EXPECT_NEAR(t, 0.5f, 0.01f);
        EXPECT_EQ(toy.transform().localScale(), Vec3(byHeight, byHeight, byHeight)) << hintFirst;
    }
}

TEST(IdleHint, AThingSizedByAnythingElseMidPulseKeepsThatSize) {
    Scenario s;
    SceneKit kit(s.world());
    IdleHint& hint = addHint(kit.dispatcher->gameObject(), 1);
    Interactable& toy = kit.thing("Toy", {0, -2});
    kit.finish();
    s.step();
    s.run(hint.idleSeconds + 0.2f);
    ASSERT_EQ(hint.pulsingThings().size(), 1u);
    Tween::scale(toy.transform(), 1.5f, 0.1f);
    s.run(0.3f);
    EXPECT_TRUE(hint.pulsingThings().empty());
    EXPECT_EQ(toy.transform().localScale(), Vec3(1.5f, 1.5f, 1.5f));
    // One second is less than the two-second wait, so this looks for the old pulse coming back,
    // not for a new one.
    s.run(1.f);
    EXPECT_EQ(toy.transform().localScale(), Vec3(1.5f, 1.5f, 1.5f)) << "the pulse does not come back to it";
}

}  // namespace
}  // namespace pb::test
