// The eye specialist's room as a child plays it: its own scene file, fingers
// put down, moved and lifted frame by frame. The two eye tests played to
// their end, the glasses on and off their shelf, and the room around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "activities/check_parent_of_glass.h"
#include "activities/show_pop_up.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// All three prefixes end in a slash so that a child's name can be appended directly. To reach the
// pop-up object itself the tests cut that last character off with substr.
const std::string kCam = "BuildingLogic/Main Camera/";
const std::string kSteer = kCam + "EyeTestPopUp1/";
const std::string kMatch = kCam + "EyeTestPopUp2/";

class EyeSpecialist : public ::testing::Test {
protected:
    // Each test gets a fixture of its own, so the scene is loaded afresh and neither test pop-up
    // has been used up. The load is an ASSERT because the lookups that follow need the scene's
    // objects.
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/eye_specialist.json"));
        // Runs past the saver's restore delay, so that the tests start from a settled room. The
        // played log is cleared last, so every later sound count starts from zero.
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    // Both eye tests share this one component, so isPopUpOn and openPopUp speak for whichever of
    // the two is open.
    ShowPopUp& exam() { return *s.get("Examination").getComponent<ShowPopUp>(); }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    int heard(const std::string& clip) const { return Scenario::heard(clip); }
    void lookAt(float x) { s.lookAt(x); }
    // Opens a test from its opener and waits out the instruction.
    void openFrom(const std::string& opener, bool waitForInstruction = true) {
        // The view is centred before the tap. The ASSERT below leaves only this helper when it
        // fails; the calling test carries on with no pop-up open.
        lookAt(0);
        s.tap(where(opener));
        ASSERT_TRUE(exam().isPopUpOn()) << opener;
        if (waitForInstruction) s.run(ShowPopUp::kDialogueSeconds + 0.1f);
    }
    // Holds a finger on a pad until `done` or `seconds` pass; the frames held.
    int hold(
        const std::string& pad, float seconds, const std::function<bool()>& done = [] { return false; }) {
        // The finger goes down at the pad's place and is not moved again. The frames are counted
        // rather than the time, so a caller can work out exactly how far a sign could have
        // travelled.
        s.fingerDown(where(kSteer + pad));
        int frames = 0;
        while (frames * Scenario::kFrame < seconds) {
            s.step();
            ++frames;
            if (done()) break;
        }
        s.fingerUp();
        // One more frame lets the room see the release. It is not in the count returned, which
        // covers only frames with the finger down.
        s.step();
        return frames;
    }
    // The position within the pop-up, which is the space the steering limits minX to maxY are
    // compared in; where() gives the world position used for fingers.
    Vec3 local(const std::string& path) { return at(path).localPosition(); }
    Bounds2 box(const std::string& path) { return s.get(path).getComponent<Collider2D>()->bounds(); }
    const SpritePtr& spriteOf(GameObject& g) { return g.getComponent<SpriteRenderer>()->sprite; }
    // The chart picture showing a tile's picture, or another one when `same` is false.
    GameObject* chartPicture(GameObject& tile, bool same) {
        // Pictures already matched are switched off and must be skipped, or a used one could be
        // handed back. Comparing the equality with `same` serves both searches: true wants equal
        // sprites, false wants different ones. The first hit wins, and null means there is none.
        for (int i = 1; i <= 6; ++i) {
            GameObject& p = s.get(kMatch + "Chart/Picture " + std::to_string(i));
            if (p.activeSelf() && (spriteOf(p) == spriteOf(tile)) == same) return &p;
        }
        return nullptr;
    }
    Scenario s;
};

// ---- the room --------------------------------------------------------------------------

TEST_F(EyeSpecialist, TheRoomHasItsSaverItsWayBackAndFortyThingsToTouch) {
    ASSERT_NE(StateSaverAndLoader::instance, nullptr);
    EXPECT_EQ(StateSaverAndLoader::instance->listProblem(), "");
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Button"), nullptr);
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Key"), nullptr);

    int things = 0, people = 0, taps = 0;
    // Only what may be dragged now counts. The cast splits it in two: character managers are
    // people, the rest are things.
    for (Interactable* i : s.world().findObjectsOfType<Interactable>())
        if (i->isAllowToDrag) ++(dynamic_cast<CharacterManager*>(i) ? people : things);
    taps = static_cast<int>(s.world().findObjectsOfType<TapReaction>().size());
    // The tests' pads, tiles, glass and close buttons are touched too.
    const int inPopUps = 8 + static_cast<int>(exam().elements.size()) + 1 + 2;
    EXPECT_GE(people, 4);
    // The pop-ups give 8 pads, 4 tiles, 1 glass and 2 close buttons, which is 15, so the room
    // itself has to supply at least 25.
    EXPECT_GE(things + people + taps + inPopUps, 40)
        << things << " things, " << people << " people, " << taps;

    // Nothing to touch in the top-left corner, where the back button is.
    for (Collider2D* c : s.world().findObjectsOfType<Collider2D>()) {
        const Bounds2 b = c->bounds();
        // Both edges must be inside the corner for a collider to fail. One centred on (-6, 2) with
        // extents of 0.5 reaches x -6.5 and y 2.5 and is refused; a wide one lower down passes.
        EXPECT_FALSE(b.center.x - b.extents.x < -6.2f && b.center.y + b.extents.y > 2.3f)
            << c->gameObject().name;
    }
    // Every tap reaction answers with its sound and its motion (the openers open their tests, below).
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        // The two openers are left out because a tap would open a test, and the room would then
        // stand still for the rest of the loop.
        GameObject& g = r->gameObject();
        SCOPED_TRACE(g.name);
        if (g.getComponentInChildren<Interactable>() || g.name == "Phoropter" || g.name == "Eye Chart")
            continue;
        const Bounds2 b = g.getComponent<Collider2D>()->bounds();
        lookAt(b.center.x);
        Audio::clearPlayedLog();
        // The tap goes to the middle of the collider, not to the object's own position, which need
        // not lie inside it. Sound and state are read at once, before the run below gives the
        // motion time to move on.
        s.tap({b.center.x, b.center.y, 0});
        EXPECT_EQ(heard(r->sound->name), 1);
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        s.run(1.2f);
    }
}

TEST_F(EyeSpecialist, WhileATestIsOpenTheRoomBehindItStandsStill) {
    // The instruction is not waited for, so this shows that the room is still from the moment the
    // test opens.
    openFrom("Room/Eye Chart", false);
    EXPECT_FALSE(s.get("Room/Glasses Shelf/Spot 1/Shelf 2/Glasses").getComponent<Interactable>()->isAllowToDrag);
    EXPECT_FALSE(s.get("Room/Window").getComponent<Collider2D>()->enabled());
    EXPECT_FALSE(s.get("BuildingLogic/BackButton/Back Button").activeSelf())
        << "leaving now would save it still";
    const Vec3 was = where("Room/Glasses Shelf/Spot 1/Shelf 2/Glasses");
    s.drag(was, was + Vec3(0, -3, 0));
    s.run(0.6f);
    EXPECT_LT(Vec3::distance(where("Room/Glasses Shelf/Spot 1/Shelf 2/Glasses"), was), 1e-4f);
    // A press on the other opener opens nothing.
    s.tap(where("Room/Phoropter"));
    EXPECT_EQ(exam().openPopUp(), &s.get(kMatch.substr(0, kMatch.size() - 1)));
}

// ---- the steering test ------------------------------------------------------------------

TEST_F(EyeSpecialist, TheArrowsDoNothingWhileTheInstructionShows) {
    openFrom("Room/Phoropter", false);
    const Vec3 was = local(kSteer + "Left Plus");
    // Half a second is left over so that the instruction is still up when the finger has been
    // lifted and the checks are made.
    hold("Right Pad 1", ShowPopUp::kDialogueSeconds - 0.5f);
    EXPECT_EQ(local(kSteer + "Left Plus").x, was.x);
    EXPECT_TRUE(s.get(kSteer + "Dialogue").activeSelf());
}

TEST_F(EyeSpecialist, AnArrowHeldMovesItsSignAtMostItsSpeedAndNeverPastItsLimit) {
    openFrom("Room/Phoropter");
    const ShowPopUp& e = exam();
    struct Case {
        const char* pad;
        const char* sign;
        bool alongX;
        float limit;
    };
    // The cases run in this order in one open pop-up, and the signs are not put back between them.
    // The second row therefore starts with the left sign at maxX, where the first left it, and has
    // the whole width to cross.
    const Case cases[] = {
        {"Right Pad 1", "Left Plus", true, e.maxX}, {"Left Pad 1", "Left Plus", true, e.minX},
        {"Up Pad 1", "Left Plus", false, e.maxY},   {"Down Pad 2", "Right Plus", false, e.minY},
        {"Left Pad 2", "Right Plus", true, e.minX}, {"Up Pad 2", "Right Plus", false, e.maxY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        const std::string sign = kSteer + c.sign;
        const Vec3 was = local(sign);
        const int frames = hold(c.pad, 0.5f);
        const float moved = Vec3::distance(local(sign), was);
        // The furthest the sign may go in the frames the pad was held. The distance is taken over
        // all axes, so a drift sideways would count against it too.
        const float most = e.speed * frames * Scenario::kFrame;
        EXPECT_LE(moved, most + 1e-4f);
        // The limit may be nearer than the full travel, so the smaller of the two is expected,
        // with a fifth allowed for slack. With a travel of 1.0 but a limit 0.4 away, moving more
        // than 0.32 is enough.
        EXPECT_GT(moved, 0.8f * std::min(most, std::abs((c.alongX ? was.x : was.y) - c.limit)));
        // Held on and on, it stops at the limit.
        hold(c.pad, 6.f);
        EXPECT_NEAR(c.alongX ? local(sign).x : local(sign).y, c.limit, 1e-4f);
        // Pressing again at the limit must not push the sign over it, nor make it spring back.
        hold(c.pad, 0.5f);
        EXPECT_NEAR(c.alongX ? local(sign).x : local(sign).y, c.limit, 1e-4f);
    }
}

TEST_F(EyeSpecialist, TheSteeringTestEndsTheMomentBothSignsAreOnTheMark) {
    openFrom("Room/Phoropter");
    const Bounds2 mark = box(kSteer + "Centre Point");
    // A sign is on the mark when its own position lies in the mark's box; the size of the sign
    // plays no part.
    auto inside = [&](const char* sign) { return mark.contains(where(kSteer + sign)); };
    auto steerX = [&](const char* pad, const char* sign) {
        // Stops within 0.05 of the mark's middle on one axis. The 6 seconds are only a cap, so a
        // sign that never arrives cannot hang the test.
        hold(pad, 6.f, [&] { return std::abs(where(kSteer + sign).x - mark.center.x) < 0.05f; });
    };
    auto steerY = [&](const char* pad, const char* sign) {
        hold(pad, 6.f, [&] { return std::abs(where(kSteer + sign).y - mark.center.y) < 0.05f; });
    };
    steerX("Right Pad 1", "Left Plus");
    steerY("Down Pad 1", "Left Plus");
    ASSERT_TRUE(inside("Left Plus"));
    EXPECT_EQ(heard("synth:eye_meet"), 0) << "one sign alone is not the end";
    // Sideways first, while this sign is still below the mark: lining it up cannot end the test
    // early, and the last approach is left to the loop below.
    steerX("Left Pad 2", "Right Plus");
    // The right sign comes up from below: the test ends on the next frame after it enters the mark.
    s.fingerDown(where(kSteer + "Up Pad 2"));
    int framesInside = 0;
    // Counts the frames that end with the sign inside and no sound yet heard, plus the one that
    // brings the sound. Two are allowed: one to enter and one to be noticed. The cap of 600 frames
    // leaves the sound check to fail if the end never comes.
    for (int frame = 0; frame < 600 && heard("synth:eye_meet") == 0; ++frame) {
        s.step();
        if (inside("Right Plus")) ++framesInside;
    }
    EXPECT_LE(framesInside, 2);
    EXPECT_EQ(heard("synth:eye_meet"), 1);
    const Vec3 c = at(kSteer + "Centre Point").position();
    // Steering left the signs up to 0.05 off, so this much closer tolerance shows that ending the
    // test sets them on the middle of the mark.
    EXPECT_NEAR(where(kSteer + "Left Plus").x, c.x, 1e-4f);
    EXPECT_NEAR(where(kSteer + "Right Plus").y, c.y, 1e-4f);
    s.run(0.5f);
    EXPECT_NEAR(where(kSteer + "Right Plus").y, c.y, 1e-4f) << "the held arrow moves it no more";
    s.fingerUp();
    s.step();

    // A second later the fanfare; a second after that the test has gone for good.
    EXPECT_EQ(heard("synth:eye_done"), 0);
    // With the half second already run this comes to about 1.1 seconds after the signs met, just
    // past the fanfare. The next full second takes it to about 2.1, past the closing.
    s.run(0.6f);
    EXPECT_EQ(heard("synth:eye_done"), 1);
    s.run(1.f);
    EXPECT_FALSE(exam().isPopUpOn());
    EXPECT_FALSE(s.get(kSteer + "Close Button").activeInHierarchy());
    EXPECT_FALSE(CameraController::instance->enabled()) << "the view stays still after a test";
    EXPECT_TRUE(s.get("Room/Glasses Shelf/Spot 1/Shelf 2/Glasses").getComponent<Interactable>()->isAllowToDrag);
    s.tap(where("Room/Phoropter"));
    EXPECT_FALSE(exam().isPopUpOn()) << "the phoropter opens nothing any more";
    // The picture test still opens.
    s.tap(where("Room/Eye Chart"));
    EXPECT_TRUE(exam().isPopUpOn());
}

// ---- the picture test -------------------------------------------------------------------

TEST_F(EyeSpecialist, AWrongTileGoesBackAndEveryRightOneStaysUntilTheLastEndsTheTest) {
    openFrom("Room/Eye Chart");
    GameObject& first = s.get(kMatch + "Tiles/Tile 1");
    const Vec3 home = first.transform().position();
    GameObject* wrong = chartPicture(first, false);
    ASSERT_NE(wrong, nullptr);
    // Straight onto the wrong picture (passing over no other), and about on it.
    s.fingerDown(home);
    s.step();
    const Vec3 onWrong = wrong->transform().position();
    // The last wiggle is zero, so the tile ends on the picture's middle and the distance check
    // below can be tight.
    for (Vec3 wiggle : {Vec3(0, 0, 0), Vec3(0.1f, 0, 0), Vec3(0, 0.1f, 0), Vec3(0, 0, 0)}) {
        s.fingerMove(onWrong + wiggle);
        s.step();
    }
    EXPECT_TRUE(first.activeSelf()) << "a wrong picture does not take it";
    EXPECT_LT(Vec3::distance(first.transform().position(), wrong->transform().position()), 0.05f)
        << "it stays with the finger";
    s.fingerUp();
    s.step();
    EXPECT_LT(Vec3::distance(first.transform().position(), home), 1e-4f);
    EXPECT_EQ(exam().elements.size(), 4u);
    EXPECT_EQ(heard("synth:eye_match"), 0);

    // The glass goes over the chart and shows a picture's big twin in its lens.
    const Vec3 glassHome = where(kMatch + "Magnifying Glass");
    const Vec3 over = where(kMatch + "Chart/Picture 2");
    s.fingerDown(glassHome);
    s.step();
    for (int i = 1; i <= 10; ++i) {
        // Ten even moves carry the glass across as a finger would. The divisor is a float; whole
        // numbers would give 0 until the last step.
        s.fingerMove(Vec3::lerp(glassHome, over, i / 10.f));
        s.step();
    }
    EXPECT_TRUE(s.get(kMatch + "Magnifying Glass/Big 2").getComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(s.get(kMatch + "Magnifying Glass/Big 1").getComponent<SpriteRenderer>()->enabled());
    s.fingerUp();
    s.step();

    // Each tile onto its twin on the chart.
    for (int t = 1; t <= 4; ++t) {
        SCOPED_TRACE(t);
        GameObject& tile = s.get(kMatch + "Tiles/Tile " + std::to_string(t));
        GameObject* right = chartPicture(tile, true);
        ASSERT_NE(right, nullptr);
        // The number is read from the last character, so "Picture 3" gives 3. This holds only
        // while the pictures have single digits, as 1 to 6 do.
        const int index = right->name.back() - '0';
        EXPECT_EQ(spriteOf(s.get(kMatch + "Magnifying Glass/Big " + std::to_string(index))), spriteOf(tile));
        s.drag(tile.transform().position(), right->transform().position(), 12);
        EXPECT_FALSE(tile.activeSelf());
        EXPECT_FALSE(right->activeSelf());
        EXPECT_FALSE(s.get(kMatch + "Magnifying Glass/Big " + std::to_string(index)).activeSelf());
        // The log is not cleared between tiles, so the count must equal the number of tiles placed
        // so far.
        EXPECT_EQ(heard("synth:eye_match"), t);
        // After the fourth tile the test is over and presses are no longer expected to count, so
        // only the first three are asked.
        if (t < 4) {
            EXPECT_TRUE(exam().takesPresses());
        }
    }
    // The last one ends it: the glass can no longer be taken.
    const Vec3 glassNow = where(kMatch + "Magnifying Glass");
    s.drag(glassNow, glassNow + Vec3(-2, 1, 0));
    EXPECT_EQ(exam().heldThing(), nullptr);
    EXPECT_EQ(heard("synth:eye_done"), 0);
    s.run(1.f);
    EXPECT_EQ(heard("synth:eye_done"), 1);
    s.run(1.f);
    EXPECT_FALSE(exam().isPopUpOn());
    EXPECT_FALSE(s.get(kMatch.substr(0, kMatch.size() - 1)).activeSelf());
    EXPECT_FALSE(CameraController::instance->enabled());
    s.tap(where("Room/Eye Chart"));
    EXPECT_FALSE(exam().isPopUpOn()) << "the chart opens nothing any more";
}

// ---- glasses on the shelf -----------------------------------------------------------------

TEST_F(EyeSpecialist, GlassesLoseTheirInnerColliderOnShelfTwoAndGetItBackOffIt) {
    GameObject& glasses = s.get("Room/Glasses Shelf/Spot 1/Shelf 2/Glasses");
    // Reads the collider anew at each call. The reference to the glasses stays good while they
    // change parents, whereas the path they were found by does not.
    auto inner = [&] {
        return glasses.transform().child(0)->gameObject().getComponent<BoxCollider2D>()->enabled();
    };
    EXPECT_FALSE(inner());
    const Vec3 kai = where("Room/Chair A/Seat/Seat Point/Kai/Bones/Spine/Head/Glasses Area");
    lookAt(0);
    s.drag(glasses.transform().position(), kai, 12);
    // Time for the dropped glasses to settle before their parent is read.
    s.run(0.6f);
    ASSERT_EQ(glasses.transform().parent()->gameObject().name, "Glasses Point");
    EXPECT_TRUE(inner());
    s.drag(glasses.transform().position(), where("Room/Glasses Shelf") + Vec3(-2.2f, 0.7f, 0), 12);
    s.run(0.6f);
    // Only the name is compared, so a Shelf 2 under whichever spot took them will do.
    ASSERT_EQ(glasses.transform().parent()->gameObject().name, "Shelf 2");
    EXPECT_FALSE(inner());
}

}  // namespace
}  // namespace pb::test
