// How a thing answers the finger before and after the drag: the lift on
// touch-down and the settle on landing, each ending exactly where it began.
#include "core/touch_feel.h"

#include <gtest/gtest.h>

#include <memory>

#include "harness/scenario.h"
#include "platform/audio/audio.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Moves one toy with a simulated finger and reads its distortion from its scale. squashOf is width
// over height less one: 0 when undistorted, positive when wide, so 1.1 by 0.9 gives about 0.22.
// The fixture builds floor and toy and empties the sound log; each test then steps frame by frame,
// keeps the largest squash it sees and compares the resting transform exactly.
float squashOf(const Transform& t) { return t.localScale().x / t.localScale().y - 1; }

class TouchFeelScene : public ::testing::Test {
protected:
    void SetUp() override {
        SceneKit kit(s.world());
        GameObject& floor = kit.ground({0, -1}, {40, 5});
        floor.getComponent<BoxCollider2D>()->offset = {0, -1.5f};
        toy = &kit.thing("Toy", {1, -2});  // on the floor, at the size its height gives it
        toy->tappingSound = std::make_shared<AudioClip>(AudioClip{"pickup"});
        kit.finish();
        s.step();
        Audio::clearPlayedLog();
    }
    Transform& t() { return toy->transform(); }
    Scenario s;
    Interactable* toy = nullptr;
};

TEST_F(TouchFeelScene,
       APressedThingSquashesAndRisesWithItsSoundBeforeTheFingerMovesAndATapLeavesItWhereItLay) {
    s.fingerDown({1, -2});
    s.step();
    EXPECT_EQ(Audio::playedLog(), (std::vector<std::string>{"pickup"}));
    float deepest = 0;
    // The window runs 0.05 s past the lift, so the squash read after the loop is the settled one,
    // with the finger still down.
    for (float waited = 0; waited < TouchFeel::kLiftSeconds + 0.05f; waited += Scenario::kFrame) {
        s.step();
        deepest = std::max(deepest, squashOf(t()));
    }
    EXPECT_GT(deepest, 0.05f) << "a squash a child can see";
    EXPECT_LT(deepest, 0.3f) << "and a small one";
    EXPECT_NEAR(squashOf(t()), 0, 1e-4) << "sprung back while still held";
    EXPECT_GT(t().position().y, -2 + 0.08f) << "lifted under the finger";

    s.fingerUp();
    s.run(0.1f + TouchFeel::kBounceSeconds);
    EXPECT_EQ(t().position(), Vec3(1, -2, 0)) << "a tap puts it back where it lay";
    EXPECT_EQ(t().localScale(), Vec3(1, 1, 1));
}

TEST_F(TouchFeelScene, ALandingSettlesWithASmallBounceAndATouchMidBounceTakesItAtItsSize) {
    s.drag({1, -2}, {-2, -1.5f}, 6);
    const float size = ItemMover::instance->scaleForHeight(-1.5f);
    const Vec3 landed(size, size, size);
    float widest = 0;
    for (int f = 0; f < 9; ++f) {
        s.step();
        // Taken without its sign, since a bounce may stretch the toy as well as flatten it.
        widest = std::max(widest, std::abs(squashOf(t())));
    }
    EXPECT_GT(widest, 0.03f) << "a bounce a child can see";
    EXPECT_LT(widest, 0.25f) << "and a small one";

    s.fingerDown(t().position());  // taken again mid-bounce
    s.step();
    // Compared exactly: if the touch took the bounce's momentary scale as the toy's own, the
    // distortion would stay after release.
    EXPECT_EQ(t().localScale(), landed) << "at the size it was settling to";
    s.fingerUp();
    s.run(0.1f + TouchFeel::kBounceSeconds);
    EXPECT_EQ(t().localScale(), landed) << "and settled exactly";
}

}  // namespace
}  // namespace pb::test
