// Animators: keyframe sampling, events once per pass, states, rebind and
// freezing, driven frame by frame through a World.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/scenario.h"
#include "platform/anim/animation.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

// Records the animation events that reach its object.
class AnimEventProbe : public Component {
public:
    const char* typeName() const override { return "AnimEventProbe"; }
    std::vector<int> marks;
    // Must name a state of the animator before SwitchState fires.
    std::string otherState;
    void Mark(int n) { marks.push_back(n); }
    // Calls play() from inside the animator's own event delivery, which is the re-entrant case the
    // switching test needs. The animator must sit on the same object.
    void SwitchState() { getComponent<Animator>()->play(otherState); }
};

// Clip events carry function names as text, so these strings must match the ones in the clip data
// below.
PB_COMPONENT(AnimEventProbe, Component) {
    pb::operation(f, "Mark", &AnimEventProbe::Mark);
    pb::operation(f, "SwitchState", &AnimEventProbe::SwitchState);
}

namespace {

// Allows for the rounding that builds up when frame times such as 0.1 are added.
constexpr float kEps = 1e-4f;

// A clip added here also changes the count expected in SetUp. Test_Loop has events at both ends of
// its length, so the moment of wrapping must deliver the end event of one pass and the start event
// of the next.
const char* kClips = R"({"clips": {
  "Test_Slide": {
    "length": 1,
    "tracks": [
      {"property": "position", "keys": [[0, [0, 0]], [1, [2, 4]]]},
      {"path": "Arm/Hand", "property": "rotation", "keys": [[0, 0], [0.5, 90], [1, 0]]},
      {"path": "Arm", "property": "sprite", "keys": [[0, "emoji:🙂"], [0.5, "emoji:😉"]]},
      {"path": "Arm", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"path": "Light", "property": "active", "keys": [[0, true], [0.6, false]]},
      {"property": "scale.y", "keys": [[0.2, 1], [0.4, 2]]}
    ],
    "events": [{"time": 1, "function": "Mark", "argument": 7}]
  },
  "Test_Loop": {
    "length": 1, "loop": true,
    "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 1]]}],
    "events": [{"time": 0, "function": "Mark", "argument": 0},
               {"time": 0.5, "function": "Mark", "argument": 1},
               {"time": 1, "function": "Mark", "argument": 2}]
  },
  "Test_Switch": {
    "length": 1,
    "events": [{"time": 0.05, "function": "SwitchState"}, {"time": 0.05, "function": "Mark", "argument": 9}]
  },
  "Test_Bob": {
    "length": 1, "loop": true,
    "tracks": [{"property": "position.y", "relative": true, "keys": [[0, 0], [0.5, 0.2], [1, 0]]},
               {"property": "scale", "relative": true, "keys": [[0, 1], [0.5, 1.5], [1, 1]]}]
  },
  "Test_Rest": {
    "length": 2,
    "tracks": [{"property": "position.x", "keys": [[0, 5], [2, 7]]}],
    "events": [{"time": 0, "function": "Mark", "argument": 100}]
  }
}})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AnimationLibrary::addFromText(kClips, "animator test"), 5u); }

    test::Scenario s;
    // Declared after the scenario because members are initialised in order and this one refers
    // into it.
    World& world = s.world();

    // The pointers are borrowed from the world and must not be used after the root object is
    // destroyed.
    struct Rig {
        GameObject* root;
        Transform* hand;
        SpriteRenderer* armSprite;
        GameObject* light;
        Animator* animator;
        AnimEventProbe* probe;
    };
    // Builds Robot with children Arm and Light, and Hand under Arm, to match track paths such as
    // "Arm/Hand", which start at the animator's object. The first name given becomes the entry
    // state.
    Rig rig(std::vector<std::string> clipNames) {
        Rig r{};
        r.root = world.createObject("Robot");
        GameObject* arm = world.createObject("Arm", &r.root->transform());
        r.armSprite = arm->addComponent<SpriteRenderer>();
        r.hand = &world.createObject("Hand", &arm->transform())->transform();
        r.light = world.createObject("Light", &r.root->transform());
        r.probe = r.root->addComponent<AnimEventProbe>();
        r.animator = r.root->addComponent<Animator>();
        for (auto& n : clipNames) r.animator->clips.push_back(Assets::animation(n));
        return r;
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

TEST_F(AnimatorTest, SamplesKeysLinearlyAndStepsSpritesAndActiveFlags) {
    Rig r = rig({"Test_Slide"});
    frames(3, 0.1f);  // the entry state plays from the first frame: t = 0.3
    EXPECT_EQ(r.animator->currentState(), "Test_Slide");
    Transform& t = r.root->transform();
    // The position runs from 0 to (2, 4) in one second, so at 0.3 it is (0.6, 1.2).
    EXPECT_NEAR(t.localPosition().x, 0.6f, kEps);
    EXPECT_NEAR(t.localPosition().y, 1.2f, kEps);
    // The hand turns to 90 degrees in the first half second: 0.3 / 0.5 * 90 = 54.
    EXPECT_NEAR(r.hand->localEulerAngles().z, 54, 0.01f);
    EXPECT_EQ(r.armSprite->sprite->name, "emoji:🙂");
    EXPECT_NEAR(r.armSprite->colour.a, 0.7f, kEps);
    EXPECT_TRUE(r.light->activeSelf());
    EXPECT_NEAR(t.localScale().y, 1.5f, kEps);  // between its keys at 0.2 and 0.4
    EXPECT_FLOAT_EQ(t.localScale().x, 1);       // one axis only

    frames(5, 0.1f);  // t = 0.8
    // On the way back, 0.3 seconds after the peak: 90 - 0.3 / 0.5 * 90 = 36.
    EXPECT_NEAR(r.hand->localEulerAngles().z, 36, 0.01f);
    EXPECT_EQ(r.armSprite->sprite->name, "emoji:😉");
    EXPECT_FALSE(r.light->activeSelf());
    EXPECT_NEAR(t.localScale().y, 2, kEps);  // after the last key: held
}

TEST_F(AnimatorTest, ClipThatDoesNotLoopHoldsItsLastPoseAndFiresItsEndOnce) {
    Rig r = rig({"Test_Slide"});
    // Runs to 1.2 seconds, past the clip's one-second length.
    frames(12, 0.1f);
    Transform& t = r.root->transform();
    // Compared exactly, because the final pose must be the last key itself and not a sample taken
    // just before it.
    EXPECT_EQ(t.localPosition(), Vec3(2, 4, 0));
    EXPECT_TRUE(r.animator->isFinished());
    EXPECT_FLOAT_EQ(r.animator->normalizedTime(), 1);
    EXPECT_EQ(r.probe->marks, std::vector<int>{7});
    // Once ended it writes no more: game code may move the thing.
    t.setLocalPosition({-1, 0, 0});
    frames(5, 0.1f);
    EXPECT_EQ(t.localPosition(), Vec3(-1, 0, 0));
    EXPECT_EQ(r.probe->marks, std::vector<int>{7});
}

struct PassCase {
    float frameTime;
    int frames;   // about 2.6 to 2.75 seconds: two passes and most of a third
    bool direct;  // advanced by hand: frames longer than the frame loop allows
};

// Adds parameters to the existing fixture, so that the rig and frame helpers can be shared with
// the plain tests.
class AnimatorEventPasses : public AnimatorTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(AnimatorEventPasses, EachEventFiresOncePerPassInTimeOrder) {
    const PassCase c = GetParam();
    Rig r = rig({"Test_Loop"});
    if (c.direct) {
        // Started by hand because no world frame runs here to enter the first state.
        r.animator->play("Test_Loop");
        for (int i = 0; i < c.frames; ++i) r.animator->advance(c.frameTime);
    } else {
        frames(c.frames, c.frameTime);
    }
    // Two whole passes give 0, 1, 2 twice, and the third gets beyond 0.5 but not to its end. With
    // steps of 1.3 the first delivers 0, 1, 2, 0 and the second 1, 2, 0, 1.
    EXPECT_EQ(r.probe->marks, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}));
    // The track runs from 0 to 1 over the clip, so x equals the normalised time. This shows that
    // pose and clock agree after wrapping.
    EXPECT_NEAR(r.root->transform().localPosition().x, r.animator->normalizedTime(), kEps);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, AnimatorEventPasses,
                         ::testing::Values(PassCase{0.0625f, 42, false},      // events on frame boundaries
                                           PassCase{0.1f, 26, false},         // inexact frame times
                                           PassCase{0.07f, 38, false},        // frames straddle the wrap
                                           PassCase{1.f / 60.f, 160, false},  // 60 fps
                                           PassCase{0.55f, 5, true},          // several events in one step
                                           PassCase{1.3f, 2, true}));         // more than a pass in one step

TEST_F(AnimatorTest, PlayRestartsAStateAndRebindReturnsToTheEntryPose) {
    Rig r = rig({"Test_Rest", "Test_Loop"});
    Transform& t = r.root->transform();
    frames(2, 0.1f);
    EXPECT_EQ(r.animator->firstClipName(), "Test_Rest");
    EXPECT_NEAR(t.localPosition().x, 5.2f, kEps);

    r.animator->play("Test_Loop");
    frames(1, 0.1f);
    EXPECT_EQ(r.animator->currentState(), "Test_Loop");
    EXPECT_NEAR(t.localPosition().x, 0.1f, kEps);
    r.animator->play("Test_Loop");  // the same state again: from its start
    frames(1, 0.1f);
    // Without a restart this would read 0.2.
    EXPECT_NEAR(t.localPosition().x, 0.1f, kEps);
    // The entry state fired 100, then each play() fired the event at time 0 once more.
    EXPECT_EQ(r.probe->marks, (std::vector<int>{100, 0, 0}));

    r.animator->rebind();  // at once, before any frame
    EXPECT_EQ(r.animator->currentState(), "Test_Rest");
    // 5 is the entry clip's value at time 0, written without waiting for a frame.
    EXPECT_FLOAT_EQ(t.localPosition().x, 5);

    Operations::call(*r.animator, "Play", OpArg::of("Test_Loop"));  // as a button bound in content would
    EXPECT_EQ(r.animator->currentState(), "Test_Loop");
    r.animator->rebind();

    // An unknown name leaves the current state alone and is logged. The rebind before it makes
    // Test_Rest the state to be kept.
    r.animator->play("No such state");
    EXPECT_EQ(r.animator->currentState(), "Test_Rest");
    EXPECT_TRUE(s.logHas("no state \"No such state\""));
}

TEST_F(AnimatorTest, RelativeTracksOffsetThePoseWhereverTheThingStandsWithoutDrift) {
    Rig r = rig({"Test_Bob", "Test_Rest"});
    Transform& t = r.root->transform();
    // The rest pose is set before the first frame, so that relative tracks build on it.
    t.setLocalPosition({3, 1, 0});
    t.setLocalScale({2, 2, 2});
    frames(5, 0.1f);
    // Half a second in, position offsets are added and scales multiplied: y is 1 + 0.2 and the x
    // scale 2 * 1.5.
    EXPECT_NEAR(t.localPosition().x, 3, kEps);
    EXPECT_NEAR(t.localPosition().y, 1.2f, kEps);
    EXPECT_NEAR(t.localScale().x, 3, kEps);
    EXPECT_NEAR(t.localScale().z, 2, kEps);  // one number scales x and y
    // Stops at 0.7, where y is offset by 0.12. If the restart took that pose as the new rest, y
    // would end at 1.32 instead of 1.2.
    frames(2, 0.1f);
    r.animator->play("Test_Bob");  // restarted while offset
    frames(5, 0.1f);
    EXPECT_NEAR(t.localPosition().y, 1.2f, kEps);
    EXPECT_NEAR(t.localScale().x, 3, kEps);
    r.animator->play("Test_Rest");  // leaving the state puts the rest pose back first
    // No frame has run since play(), so the restored y and scale come from that call itself.
    EXPECT_NEAR(t.localPosition().y, 1, kEps);
    EXPECT_NEAR(t.localScale().x, 2, kEps);
}

TEST_F(AnimatorTest, DisabledAnimatorFreezesItsPoseAndGoesOnWhenEnabled) {
    Rig r = rig({"Test_Rest"});
    Transform& t = r.root->transform();
    frames(2, 0.1f);
    r.animator->setEnabled(false);
    frames(4, 0.1f);
    EXPECT_NEAR(t.localPosition().x, 5.2f, kEps);
    // A disabled animator is also taken out of the count.
    EXPECT_EQ(AnimationSystem::animatorCount(), 0u);
    r.animator->setEnabled(true);
    frames(1, 0.1f);
    // The four frozen frames add no time: x goes on from 5.2 to 5.3, not to 5.7.
    EXPECT_NEAR(t.localPosition().x, 5.3f, kEps);
    EXPECT_EQ(r.probe->marks, std::vector<int>{100});  // not restarted
}

TEST_F(AnimatorTest, AnEventThatPlaysAnotherStateEndsThisPassesEvents) {
    Rig r = rig({"Test_Switch", "Test_Rest"});
    r.probe->otherState = "Test_Rest";
    frames(1, 0.1f);  // SwitchState fires; the Mark at the same time must not
    EXPECT_EQ(r.animator->currentState(), "Test_Rest");
    frames(1, 0.1f);
    // The absence of 9 shows that the rest of the old clip's events were dropped, and 100 that the
    // new state's own event at time 0 still fired.
    EXPECT_EQ(r.probe->marks, std::vector<int>{100});
    // One frame of 0.1 from the start value 5, so nothing of the switching frame is carried over
    // into the new state.
    EXPECT_NEAR(r.root->transform().localPosition().x, 5.1f, kEps);
}

TEST_F(AnimatorTest, AnimatorOfADestroyedObjectLeavesTheFrame) {
    Rig r = rig({"Test_Loop"});
    frames(1, 0.1f);
    EXPECT_EQ(AnimationSystem::animatorCount(), 1u);
    // The rig's pointers must not be used from here on; the count is read from the animation
    // system instead.
    world.destroy(r.root);
    frames(3, 0.1f);
    EXPECT_EQ(AnimationSystem::animatorCount(), 0u);
}

TEST_F(AnimatorTest, EventWithoutAHandlerIsLoggedOnce) {
    ASSERT_EQ(AnimationLibrary::addFromText(
                  R"({"clips": {"Test_Orphan": {"length": 0.2, "loop": true,
                      "events": [{"time": 0.1, "function": "NobodyHasThis"}]}}})"),
              1u);
    GameObject* g = world.createObject("Lonely");
    g->addComponent<Animator>()->clips.push_back(Assets::animation("Test_Orphan"));
    Log::clearRecorded();
    // One second over a looping clip of 0.2 seconds reaches the event several times, so a single
    // log line shows that repeats are suppressed.
    frames(10, 0.1f);
    int lines = 0;
    for (auto& l : Log::recorded()) lines += l.text.find("NobodyHasThis") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace pb
