// Tweens driven through whole frames of a World with fixed frame times.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harness/scenario.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb {
namespace {

// Slack for values read in mid-tween, which carry the rounding of several added frame times.
constexpr float kEps = 1e-4f;

class TweenTest : public ::testing::Test {
protected:
    // Must stay above `world`: members are initialised in the order they are declared, and `world`
    // refers into this scenario.
    test::Scenario s;
    World& world = s.world();

    Transform& thing(const char* name = "Thing", Vec3 at = {}) {
        GameObject* g = world.createObject(name);
        g->transform().setPosition(at);
        return g->transform();
    }
    // Where a test wants a tween to be over, it often steps one frame more than needed: 5 frames
    // of 0.05 are 0.25 s for a tween of 0.2 s.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // The angle in world space, which the tests expect between 0 and 360, so -90 reads as 270.
    static float zAngle(const Transform& t) { return t.eulerAngles().z; }
};

// ---- timing ---------------------------------------------------------------------

struct TimingCase {
    // All three in seconds.
    float duration, delay, frameTime;
    // Counted from 1, the first step after the tween is made.
    int completesOnFrame;
};

class TweenTiming : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, CompletesOnTheFrameItsTimeIsUpAndCallsOnce) {
    const TimingCase c = GetParam();
    Transform& t = thing();
    int calls = 0;
    int completedOn = -1;
    Tween::move(t, {1, 2, 0}, c.duration).delay(c.delay).onComplete([&] { ++calls; });
    // Three frames more than needed, so that a second completion call would show up in `calls`.
    for (int frame = 1; frame <= c.completesOnFrame + 3; ++frame) {
        world.step(c.frameTime);
        // Latches the first frame on which the call has been seen; later frames leave it alone.
        if (calls == 1 && completedOn < 0) completedOn = frame;
        if (frame < c.completesOnFrame) {
            EXPECT_NE(t.position(), Vec3(1, 2, 0)) << "frame " << frame;
        }
    }
    EXPECT_EQ(completedOn, c.completesOnFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.position(), Vec3(1, 2, 0));  // exactly the end value
    EXPECT_FALSE(Tween::isTweening(t));
}

// The expected frame is delay plus duration over frame time, rounded up, and at least 1: 0.25 /
// 0.1 = 2.5 gives 3, and (0.1 + 0.25) / 0.05 gives 7. Where it divides evenly, rounding in the
// summed frame times must not cost another frame: 15 steps of 1/60 have to count as 0.25 s.
INSTANTIATE_TEST_SUITE_P(FixedFrames, TweenTiming,
                         ::testing::Values(TimingCase{0.25f, 0, 0.05f, 5},        // the drop glide
                                           TimingCase{0.25f, 0, 1.f / 60.f, 15},  // 60 fps
                                           TimingCase{0.5f, 0, 0.02f, 25},        // the fall
                                           TimingCase{0.25f, 0, 0.1f, 3},         // overshoot by half a frame
                                           TimingCase{0.25f, 0.1f, 0.05f, 7},     // delay then glide
                                           TimingCase{0, 0, 0.05f, 1}));          // zero length: next update

// Ten frames of 0.1 make 1 s, of which 0.5 s is delay, so the tween of 1 s is half done: 4 + 0.5 *
// (10 - 4) = 7. Had the start been read when the tween was made, x would be 5.
TEST_F(TweenTest, StartValueIsReadWhenTheDelayIsOver) {
    Transform& t = thing("Thing", {0, 0, 0});
    Tween::moveX(t, 10, 1).delay(0.5f).ease(Ease::Linear);
    frames(3, 0.1f);                       // within the delay
    t.setPosition({4, 3, 0});              // moved meanwhile (say, by the finger)
    frames(7, 0.1f);                       // the rest of the delay, then half way
    EXPECT_NEAR(t.position().x, 7, kEps);  // from 4, not from 0
    EXPECT_NEAR(t.position().y, 3, kEps);  // one axis only
}

// The first tween ends on frame 2. The second is made during that update and gets its first time
// on frame 3, so it ends on frame 4; if it also took the time of frame 2 it would end on frame 3.
TEST_F(TweenTest, MadeInsideACompletionCallItStartsOnTheNextUpdate) {
    Transform& t = thing();
    int secondDone = -1, frame = 0;
    Tween::moveX(t, 1, 0.1f).ease(Ease::Linear).onComplete([&] {
        Tween::moveX(t, 2, 0.1f).ease(Ease::Linear).onComplete([&] { secondDone = frame; });
    });
    // The loop counts in the variable that the inner call captured by reference, so `secondDone`
    // gets the number of the running frame.
    for (frame = 1; frame <= 6; ++frame) world.step(0.05f);
    EXPECT_EQ(secondDone, 4);
    EXPECT_FLOAT_EQ(t.position().x, 2);
}

// ---- what each maker writes -------------------------------------------------------

TEST_F(TweenTest, EachMakerReachesItsEndValueAndLeavesTheRestAlone) {
    // The parent stands away from the origin so that local and world positions differ: local (1,
    // 1, 0) is world (11, 1, 0).
    GameObject* parent = world.createObject("Parent");
    parent->transform().setPosition({10, 0, 0});
    GameObject* child = world.createObject("Child", &parent->transform());
    Transform& c = child->transform();
    auto* sprite = child->addComponent<SpriteRenderer>();
    sprite->colour = Colour(1, 0.5f, 0.25f, 1);

    // Three tweens run on one object at once, each writing a different property, and none may undo
    // another's work.
    Tween::localMove(c, {1, 1, 0}, 0.2f);
    Tween::scaleY(c, 3, 0.2f);
    Tween::fade(*sprite, 0.f, 0.2f);
    frames(5, 0.05f);
    EXPECT_EQ(c.localPosition(), Vec3(1, 1, 0));
    EXPECT_EQ(c.position(), Vec3(11, 1, 0));
    EXPECT_EQ(c.localScale(), Vec3(1, 3, 1));
    EXPECT_EQ(sprite->colour, Colour(1, 0.5f, 0.25f, 0));  // alpha only

    // This one aims at a world position, so under the parent at x = 10 the local x has to end at
    // -10.
    Tween::move(c, {0, 5, 0}, 0.2f);
    Tween::scale(c, 2.f, 0.2f);
    // Unlike the fade, this writes all four channels, so alpha climbs back from 0 to 1.
    Tween::colour(*sprite, Colour(0, 0, 1, 1), 0.2f);
    frames(5, 0.05f);
    EXPECT_EQ(c.position(), Vec3(0, 5, 0));
    EXPECT_EQ(c.localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(sprite->colour, Colour(0, 0, 1, 1));
}

TEST_F(TweenTest, UiImageAndTextTweens) {
    GameObject* g = world.createObject("Button");
    auto* image = g->addComponent<UiImage>();
    GameObject* l = world.createObject("Label");
    auto* text = l->addComponent<UiText>();
    image->fillAmount = 0;
    image->colour = Colour(1, 1, 1, 0);
    Tween::fill(*image, 0.75f, 0.2f);
    Tween::fade(*text, 0.25f, 0.2f);
    frames(5, 0.05f);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.75f);
    EXPECT_FLOAT_EQ(text->colour.a, 0.25f);
    Tween::colour(*image, Colour(1, 1, 1, 0.5f), 0.5f);  // the rating prompt's dimming
    frames(10, 0.05f);
    EXPECT_EQ(image->colour, Colour(1, 1, 1, 0.5f));
}

TEST_F(TweenTest, ValueTweenAndDelayedCall) {
    Transform& owner = thing();
    float seen = -1;
    int called = 0;
    Tween::value(owner, 10, 20, 0.2f, [&](float v) { seen = v; }).ease(Ease::Linear);
    Tween::delayedCall(owner, 0.15f, [&] { ++called; });
    frames(2, 0.05f);
    EXPECT_NEAR(seen, 15, kEps);
    EXPECT_EQ(called, 0);
    frames(2, 0.05f);
    EXPECT_NEAR(seen, 20, kEps);
    EXPECT_EQ(called, 1);
}

// ---- rotation ------------------------------------------------------------------------

struct TurnCase {
    float from, to, quarterWay;  // angle a quarter of the way through
};

class TweenShortestTurn : public TweenTest, public ::testing::WithParamInterface<TurnCase> {};

// The tween lasts 1 s, so 5 frames of 0.05 are a quarter and the 15 that follow are the rest.
TEST_P(TweenShortestTurn, TurnsTheShortWayRound) {
    const TurnCase c = GetParam();
    Transform& t = thing();
    t.setEulerAngles({0, 0, c.from});
    Tween::rotate(t, {0, 0, c.to}, 1).ease(Ease::Linear);
    frames(5, 0.05f);  // a quarter of the way
    EXPECT_NEAR(zAngle(t), c.quarterWay, 0.01f);
    frames(15, 0.05f);
    // Brings a negative target into 0 to 360: -90 + 360 = 270, while 350 + 360 = 710 comes back to
    // 350.
    EXPECT_NEAR(zAngle(t), std::fmod(c.to + 360, 360.f), 0.01f);
}

// From 350 to 10 the short way is +20, a quarter of which is 5, giving 355. From 0 to -90 a
// quarter is -22.5, which reads as 337.5.
INSTANTIATE_TEST_SUITE_P(Angles, TweenShortestTurn,
                         ::testing::Values(TurnCase{350, 10, 355},    // +20 across 0
                                           TurnCase{10, 350, 5},      // -20 across 0
                                           TurnCase{0, -90, 337.5f},  // the tilt of a held thing
                                           TurnCase{30, 90, 45}));

// The frame's 90 degrees add to the door's own 30 to make 120 in the world.
TEST_F(TweenTest, LocalRotateIgnoresTheParentsTurn) {
    GameObject* parent = world.createObject("Door frame");
    parent->transform().setEulerAngles({0, 0, 90});
    GameObject* door = world.createObject("Door", &parent->transform());
    Tween::localRotate(door->transform(), {0, 0, 30}, 0.2f);
    frames(4, 0.05f);
    EXPECT_NEAR(door->transform().localEulerAngles().z, 30, 0.01f);
    EXPECT_NEAR(door->transform().eulerAngles().z, 120, 0.01f);
}

// An end angle alone could not express this turn, since 10 + 720 is the same direction as 10. The
// check at a quarter, 10 + 180 = 190, proves that the thing really turns.
TEST_F(TweenTest, RotateByTurnsTheWholeAngleBeyondAFullTurn) {
    Transform& t = thing();
    t.setEulerAngles({0, 0, 10});
    Tween::rotateBy(t, 720, 1).ease(Ease::Linear);
    frames(5, 0.05f);  // a quarter: 180 degrees on
    EXPECT_NEAR(zAngle(t), 190, 0.01f);
    frames(15, 0.05f);
    EXPECT_NEAR(zAngle(t), 10, 0.01f);
}

// ---- control by target ------------------------------------------------------------------

TEST_F(TweenTest, KillMovesStopsTheGlideButNotTheScale) {
    Transform& t = thing();
    bool moveDone = false, scaleDone = false;
    Tween::move(t, {4, 0, 0}, 0.25f).onComplete([&] { moveDone = true; });
    Tween::scale(t, 2.f, 0.25f).onComplete([&] { scaleDone = true; });
    frames(2, 0.05f);
    Tween::killMoves(t);
    // A copy, not a reference, so it keeps the place where the glide was stopped.
    Vec3 heldAt = t.position();
    // Seven frames in all, 0.35 s, are enough for the scale of 0.25 s to finish and for a
    // surviving glide to show.
    frames(5, 0.05f);
    EXPECT_EQ(t.position(), heldAt);
    EXPECT_FALSE(moveDone);
    EXPECT_TRUE(scaleDone);
    EXPECT_EQ(t.localScale(), Vec3(2, 2, 2));
}

// Two of the four frames are used up before the pause, and the ten paused ones do not count, so
// after play the tween needs exactly two more.
TEST_F(TweenTest, PauseByTargetHoldsOnlyThatTargetUntilPlay) {
    Transform& a = thing("A");
    Transform& b = thing("B");
    int aDone = 0;
    Tween::moveX(a, 1, 0.2f).ease(Ease::Linear).onComplete([&] { ++aDone; });
    Tween::moveX(b, 1, 0.2f).ease(Ease::Linear);
    frames(2, 0.05f);
    Tween::pause(a);
    frames(10, 0.05f);
    EXPECT_NEAR(a.position().x, 0.5f, kEps);
    EXPECT_FLOAT_EQ(b.position().x, 1);
    EXPECT_TRUE(Tween::isTweening(a));  // paused still counts
    EXPECT_EQ(aDone, 0);
    Tween::play(a);
    frames(1, 0.05f);
    EXPECT_EQ(aDone, 0);
    frames(1, 0.05f);
    EXPECT_EQ(aDone, 1);
}

TEST_F(TweenTest, KillWithOrWithoutCompleting) {
    Transform& t = thing();
    int calls = 0;
    Tween::moveX(t, 3, 1).onComplete([&] { ++calls; });
    frames(1, 0.05f);
    // Completing on kill jumps straight to the end value and runs the call before kill returns; no
    // frame is stepped in between.
    Tween::kill(t, true);
    EXPECT_FLOAT_EQ(t.position().x, 3);
    EXPECT_EQ(calls, 1);

    Tween::moveX(t, 9, 1).onComplete([&] { ++calls; });
    frames(1, 0.05f);
    // Without completion the value stays where it was and the call is dropped. The 30 frames that
    // follow last 1.5 s, longer than the tween would have run.
    Tween::kill(t);
    float at = t.position().x;
    frames(30, 0.05f);
    EXPECT_FLOAT_EQ(t.position().x, at);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world.system<TweenSystem>()->activeCount(), 0u);
}

// The order in which the tweens are made matters here: the first one's call has to run before the
// second is completed. Both are due on frame 2, so the update must notice that a tween it was
// about to finish has been killed meanwhile.
TEST_F(TweenTest, CompletionCallsMayKillOtherTweensInTheSameUpdate) {
    Transform& a = thing("A");
    Transform& b = thing("B");
    bool bDone = false;
    // Both end in the same frame; a runs first and ends b.
    Tween::moveX(a, 1, 0.1f).onComplete([&] { Tween::kill(b); });
    Tween::moveX(b, 1, 0.1f).onComplete([&] { bDone = true; });
    frames(3, 0.05f);
    EXPECT_FALSE(bDone);
    EXPECT_EQ(world.system<TweenSystem>()->activeCount(), 0u);
}

// The move ends on frame 1, and its call then completes everything on the same target. The move
// must already count as finished by then, or it would call itself again, and the scale finished
// inside the call must not be finished once more by the running update.
TEST_F(TweenTest, KillingWithCompletionFromACompletionCallRunsEachOnce) {
    Transform& t = thing();
    int first = 0, second = 0;
    Tween::scale(t, 2.f, 1).onComplete([&] { ++second; });
    Tween::moveX(t, 1, 0.05f).onComplete([&] {
        ++first;
        Tween::kill(t, true);  // finishes the scale, not this one again
    });
    frames(3, 0.05f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(t.localScale(), Vec3(2, 2, 2));
}

// ---- loops ----------------------------------------------------------------------------

TEST_F(TweenTest, YoyoGoesThereAndBackThenCompletesOnce) {
    Transform& t = thing();
    int calls = 0;
    // The loop count is in passes, so there and back is 2, of four frames each. Frame 6 is half
    // way home, and the completion comes on frame 8 at the start value, not at the target.
    Tween::moveY(t, 1, 0.2f).ease(Ease::Linear).loops(2).yoyo().onComplete([&] { ++calls; });
    frames(4, 0.05f);
    EXPECT_NEAR(t.position().y, 1, kEps);
    frames(2, 0.05f);
    EXPECT_NEAR(t.position().y, 0.5f, kEps);  // on the way back
    frames(2, 0.05f);
    EXPECT_NEAR(t.position().y, 0, kEps);
    EXPECT_EQ(calls, 1);
    frames(4, 0.05f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, EndlessLoopRestartsFromItsStartAndNeverCompletes) {
    Transform& t = thing();
    bool done = false;
    Tween::scaleX(t, 2, 0.2f).ease(Ease::Linear).loops(-1).onComplete([&] { done = true; });
    // 41 * 0.05 = 2.05 s is 10.25 passes of 0.2 s. Each pass starts again from scale 1, so a
    // quarter towards 2 is 1.25; a loop that built on its last end would be far beyond that.
    frames(41, 0.05f);  // ten passes and a quarter
    EXPECT_NEAR(t.localScale().x, 1.25f, kEps);
    EXPECT_FALSE(done);
    EXPECT_TRUE(Tween::isTweening(t));
}

// ---- time -------------------------------------------------------------------------------

TEST_F(TweenTest, RealTimeTweenRunsWhileGameTimeStandsStill) {
    Transform& game = thing("Game");
    Transform& real = thing("Real");
    bool realDone = false;
    Tween::moveX(game, 1, 0.5f);
    Tween::moveX(real, 1, 0.5f).realtime().onComplete([&] { realDone = true; });
    // With a time scale of 0 the frames still step, but no game time passes; the real time tween
    // gets the full 10 * 0.05 = 0.5 s.
    Time::setTimeScale(0);
    frames(10, 0.05f);
    EXPECT_EQ(game.position().x, 0);
    EXPECT_TRUE(realDone);
    EXPECT_FLOAT_EQ(real.position().x, 1);
    Time::setTimeScale(1);
    frames(10, 0.05f);
    EXPECT_FLOAT_EQ(game.position().x, 1);
}

// Each frame of 0.05 s is worth 0.025 s of game time, so 0.25 s takes 10 frames; two spare ones
// follow.
TEST_F(TweenTest, HalfTimeScaleTakesTwiceAsManyFrames) {
    Transform& t = thing();
    int doneOn = -1;
    Time::setTimeScale(0.5f);
    Tween::moveX(t, 1, 0.25f).onComplete([&] { doneOn = static_cast<int>(Time::frameCount()); });
    // Read before the first step, so that the difference from `doneOn` is the number of frames the
    // tween took.
    int start = static_cast<int>(Time::frameCount());
    frames(12, 0.05f);
    EXPECT_EQ(doneOn - start, 10);
}

// ---- destroyed targets ---------------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    Transform& t = thing("Leaving");
    GameObject* g2 = world.createObject("Fading");
    auto* sprite = g2->addComponent<SpriteRenderer>();
    int calls = 0;
    Tween::move(t, {1, 1, 0}, 0.2f).onComplete([&] { ++calls; });
    // The target here is the component, not a transform, so this tween has to notice that its
    // renderer has gone.
    Tween::fade(*sprite, 0, 0.2f).onComplete([&] { ++calls; });
    Tween::delayedCall(t, 0.1f, [&] { ++calls; });
    frames(1, 0.05f);
    world.destroy(&t.gameObject());
    world.destroy(g2);  // the renderer goes with its object
    frames(10, 0.05f);
    EXPECT_EQ(calls, 0);
    // The tweens must also leave the system, not merely stay silent.
    EXPECT_EQ(world.system<TweenSystem>()->activeCount(), 0u);
}

// No frame passes between destroying the object and killing the tween, so the kill itself has to
// find that the target is gone and leave out the call.
TEST_F(TweenTest, KillWithCompletionOfADestroyedTargetDoesNotCall) {
    Transform& t = thing();
    bool called = false;
    TweenHandle h = Tween::moveX(t, 1, 1).onComplete([&] { called = true; });
    world.destroy(&t.gameObject());
    h.kill(true);
    frames(2, 0.05f);
    EXPECT_FALSE(called);
    EXPECT_FALSE(h.isActive());
}

// ---- easing ---------------------------------------------------------------------------------

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndTheDefaultSlowsDown) {
    // Relies on Linear being the first curve, OutElastic the last and the values between them
    // having no gaps; a curve added outside that range would go untested. A failure prints the
    // curve's number.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::OutElastic); ++e) {
        Ease ease = static_cast<Ease>(e);
        EXPECT_NEAR(evaluateEase(ease, 0), 0, 1e-5f) << e;
        EXPECT_NEAR(evaluateEase(ease, 1), 1, 1e-5f) << e;
        EXPECT_NEAR(evaluateEase(ease, 2), 1, 1e-5f) << e;  // clamped
    }
    // The default leaves fast and arrives gently.
    EXPECT_GT(evaluateEase(kDefaultEase, 0.5f), 0.5f);
    // The last tenth of the time covers less than a tenth of the way, which is what a linear curve
    // would cover.
    EXPECT_LT(evaluateEase(kDefaultEase, 1) - evaluateEase(kDefaultEase, 0.9f), 0.1f);
    // So the time is clamped to 1 but the result must not be.
    EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1);  // overshoots
}

}  // namespace
}  // namespace pb
