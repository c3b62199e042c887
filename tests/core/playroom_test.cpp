// The playroom as a child plays it: the real scene file, fingers put down,
// moved and lifted frame by frame, and where things end up.
#include <gtest/gtest.h>

#include <functional>

#include "core/attacher_objects.h"
#include "core/idle_hint.h"
#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Loads the real playroom for each test and drives it through simulated touches, then checks
// parents, positions, drawing orders, sizes, animator states and the log of played sounds. A drop
// changes a thing's parent and so its path: Room/Teddy becomes Teddy once it lies on the floor,
// and Room/Chair/Seat/Seat Point/Teddy on the chair. Tests therefore look a thing up under its new
// path after a drop, or keep a reference taken before it. Later tests leave the room untouched and
// watch the idle pulses and the moving scenery.
class Playroom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/playroom.json"));
        s.step(2);
        // Loading can succeed and still log errors, so an error from the load or the first two
        // frames fails the test as well.
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        // Start-up sounds are dropped here, so heard() answers for what the test itself sets off.
        Audio::clearPlayedLog();
    }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Interactable& thing(const std::string& path) { return *s.get(path).getComponent<Interactable>(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    // Carries a thing from where it is to `to` and lets the settling moment pass.
    void carry(const std::string& path, Vec3 to, int frames = 12) {
        s.drag(where(path), to, frames);
        // This covers the settling moment alone. Glides and falls are still under way afterwards,
        // so tests that check a resting place run on for 0.3 to 0.6 seconds more.
        s.run(0.06f);
    }
    // Searches everything played since the log was last cleared, so a sound once heard stays
    // heard. A test that expects the same clip from a later action has to clear the log in
    // between.
    bool heard(const std::string& clip) const {
        for (auto& c : Audio::playedLog())
            if (c == clip) return true;
        return false;
    }
    // Swipes the empty wall right to left until the view's centre is at `x` or past it.
    void scrollRightTo(float x) {
        // Six swipes at most, so a target beyond the room's edge still ends the loop.
        // scrollRightTo(40.f) relies on this: the view stops at the edge and the remaining swipes
        // change nothing.
        for (int i = 0; i < 6 && Camera::main()->transform().position().x < x - 0.01f; ++i) {
            // One world unit is 72.3 screen units, the screen's 723 divided by the 10 units the
            // view is high. The cap of 10 units makes the longest swipe 723, from 1100 to 377,
            // which keeps the finger on the screen.
            float need = std::min(x - Camera::main()->transform().position().x, 10.f);
            s.fingerDownScreen({1100, 690});
            s.step();
            for (int f = 1; f <= 10; ++f) {
                s.fingerMoveScreen({1100 - need * 72.3f * f / 10, 690});
                s.step();
            }
            s.fingerUp();
            s.step();
            s.run(0.1f);  // the item mover's settling moment after every lift
        }
    }
    Scenario s;
};

// Spot 2 is the one free place because the scene already has the banana on Spot 1 and the milk on
// Spot 3.
TEST_F(Playroom, AnAppleCarriedToTheShelfGlidesOntoTheFreePlaceWithAClick) {
    PlacingObjectData& shelf = *s.get("Room/Shelf").getComponent<PlacingObjectData>();
    ASSERT_EQ(shelf.arrayOfPoints.size(), 3u);
    Transform* placedOn = nullptr;
    // The callback is handed the point that was filled, not the thing put there, so it is compared
    // with Spot 2 below.
    shelf.OnObjectPlaced.addUnowned(this, nullptr, [&](Transform* p) { placedOn = p; });

    carry("Room/Apple", {3.0f, 2.2f});
    EXPECT_TRUE(heard("synth:pickup"));
    EXPECT_TRUE(heard("synth:placed"));
    s.run(0.3f);
    Transform& spot2 = at("Room/Shelf/Spot 2");
    EXPECT_EQ(placedOn, &spot2);
    ASSERT_NE(s.find("Room/Shelf/Spot 2/Apple"), nullptr);
    EXPECT_LT(Vec3::distance(where("Room/Shelf/Spot 2/Apple"), spot2.position()), 1e-3f);
    // The shelf gives a fixed order. The height rule that the play mat uses would give a far
    // larger number: at y 2.2, (500 - 220) * 35 = 9800.
    EXPECT_EQ(s.get("Room/Shelf/Spot 2/Apple").getComponent<SpriteRenderer>()->sortingOrder, 11);
}

TEST_F(Playroom, GrapesLetGoOverTheFullShelfFallPastItOntoThePlayMatBelow) {
    // The apple fills the last free spot first; without it the grapes would stay on the shelf.
    carry("Room/Apple", {3.2f, 2.3f});
    s.run(0.3f);
    carry("Room/Grapes", {3.3f, 2.4f});
    // Kept apart because the grapes have fallen to the mat's height by the time the order is read.
    // The expected order is (500 - 240) * 35 = 9100, and the tolerance of 35 equals a hundredth of
    // a unit of height.
    const float letGoAt = 2.4f;
    GameObject* grapes = s.find("Room/Play Mat/Grapes");
    ASSERT_NE(grapes, nullptr) << "the shelf is full, the mat lies below";
    s.run(0.5f);
    // The fall changes the height alone: y ends at the mat's own position while x stays where the
    // finger let go.
    EXPECT_NEAR(grapes->transform().position().y, at("Room/Play Mat").position().y, 1e-3);
    EXPECT_NEAR(grapes->transform().position().x, 3.3f, 0.02f);
    // The mat draws what it takes by height, taken when the grapes were let go.
    EXPECT_NEAR(grapes->getComponent<SpriteRenderer>()->sortingOrder, (500 - letGoAt * 100) * 35, 35);
}

TEST_F(Playroom, ATeddyLetGoOnTheFloorStaysThereAndOneLetGoOnTheWallDropsToTheFloor) {
    carry("Room/Teddy", {-2.0f, -4.0f});
    s.run(0.6f);
    // A thing left on the floor has no parent at all, so its path from here on is Teddy without
    // the Room.
    EXPECT_EQ(at("Teddy").parent(), nullptr);
    EXPECT_NEAR(where("Teddy").y, -4.0f, 0.02f);

    carry("Teddy", {-2.0f, 3.8f});  // high on the wall, over the table, where only the floor takes it
    // With the 0.06 s inside carry this is about 0.31 s after the lift, and the next run brings it
    // to 0.61 s: one look on each side of the half-second fall.
    s.run(0.25f);
    EXPECT_GT(where("Teddy").y, at("Room/Floor").position().y + 0.5f) << "still dropping";
    s.run(0.3f);
    EXPECT_NEAR(where("Teddy").y, at("Room/Floor").position().y, 1e-3)
        << "down to the floor in half a second";
    // The lowest order among the teddy's parts is compared, so the whole teddy is in front and not
    // just its topmost part.
    EXPECT_GT(thing("Teddy").GetLowesetSortingOrder(),
              s.get("Room/Table").getComponent<SpriteRenderer>()->sortingOrder)
        << "the floor's height lies in front of the table: the teddy is seen";
    EXPECT_TRUE(heard("synth:drop")) << "and heard landing";
}

TEST_F(Playroom, ToysOnTheFloorPickedUpAndPutBackWhereTheyLayKeepTheirSize) {
    for (const char* path : {"Room/Apple", "Room/Grapes", "Room/Teddy", "Room/Duckling", "Room/Cat"}) {
        // Both values are copies taken before the touch, because the path stops being valid once
        // the toy has left the Room.
        const Vec3 home = where(path);
        const float before = at(path).localScale().x;
        s.fingerDown(home);
        s.step();
        // Out by half a unit and back, so the toy is really dragged but let go at its starting
        // height. The mover sizes a carried thing by its height, so an unchanged size means the
        // scale in the scene file already agrees with that rule.
        s.fingerMove(home + Vec3(0.5f, 0.5f, 0));
        s.step();
        s.fingerMove(home);
        s.step();
        s.fingerUp();
        s.run(0.6f);
        // Cuts off the five characters of "Room/", since the toy now lies at the top of the scene.
        const std::string name = std::string(path).substr(5);
        EXPECT_NEAR(at(name).localScale().x, before, 1e-3) << name;
        EXPECT_NEAR(where(name).y, home.y, 1e-3) << name;
    }
}

TEST_F(Playroom, TheTeddySitsOnTheChairAndTheChairTakesNoSecondGuest) {
    // The reference is taken before the drop and stays with the teddy when its path changes, so it
    // serves for both state checks below.
    Animator& teddy = *s.get("Room/Teddy").getComponent<Animator>();
    carry("Room/Teddy", {-6.2f, -1.7f});
    s.run(0.3f);
    ASSERT_NE(s.find("Room/Chair/Seat/Seat Point/Teddy"), nullptr);
    EXPECT_TRUE(heard("synth:squeak"));
    EXPECT_EQ(teddy.currentState(), "Playroom_Wiggle") << "the seat's clip plays on the teddy";
    // The same drop point as the teddy's, so the taken seat is what makes the outcome differ.
    carry("Room/Cat", {-6.2f, -1.7f});
    s.run(0.6f);
    EXPECT_EQ(at("Cat").parent(), nullptr) << "the seat is taken: the cat stays on the floor where let go";
    EXPECT_NEAR(where("Cat").x, -6.2f, 0.02f);

    // The cat landed in front of the chair, over the teddy's lower half: the
    // child presses the part of the teddy that shows.
    s.fingerDown(where("Room/Chair/Seat/Seat Point/Teddy") + Vec3(0, 0.4f, 0));
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem);
    EXPECT_EQ(ItemMover::selectedItem->name, "Teddy");
    EXPECT_EQ(teddy.currentState(), "Playroom_Still") << "picked up, the teddy sits still again";
    s.fingerUp();
    s.step();
}

TEST_F(Playroom, TheBinSwallowsTheCupAndItReappearsOnTheTable) {
    const std::string cup = "Room/Table/Table Top/Spot 3/Cup";
    const Vec3 cupHome = where(cup);
    carry(cup, {6.9f, -2.0f});
    EXPECT_TRUE(heard("synth:whoosh"));
    s.run(0.3f);
    // Finding the cup under its old path shows that its parent is restored as well as its
    // position, so Spot 3 counts the cup as its own again.
    ASSERT_NE(s.find(cup), nullptr);
    EXPECT_LT(Vec3::distance(where(cup), cupHome), 1e-3f);
    EXPECT_EQ(at(cup).localScale(), Vec3(1, 1, 1));
    // The bin's point must be left empty, with nothing still hanging below it when the cup is back
    // on the table.
    EXPECT_EQ(at("Room/Bin/Bin Mouth/Bin Point").childCount(), 0u);
}

TEST_F(Playroom, TheSaltTiltsSprinklesAndRattlesWhileHeldAndSettlesOnTheTable) {
    // Held as a reference because the salt moves from Spot 1 to Spot 2 during the test, which
    // changes its path.
    Transform& salt = at("Room/Table/Table Top/Spot 1/Salt");
    auto* grains = s.get("Room/Table/Table Top/Spot 1/Salt/Grains").getComponent<ParticleSystem>();
    s.fingerDown(salt.position());
    s.step();
    s.fingerMove({-2.5f, 1.5f});
    s.step();
    s.run(0.5f);
    EXPECT_NEAR(salt.eulerAngles().z, 140.f, 1.f);
    EXPECT_TRUE(grains->isPlaying());
    EXPECT_GT(grains->particleCount(), 0u);
    EXPECT_TRUE(heard("synth:shaker"));
    // Let go over the table: it settles back on the table top's free spot
    // nearest to where it was let go (the cup holds the right one), upright.
    Audio::clearPlayedLog();
    s.fingerMove({0.5f, -0.3f});
    s.step();
    s.fingerUp();
    s.step();
    // Long enough for the settling moment, the glide to the spot and the turn back from 140
    // degrees to upright.
    s.run(0.35f);
    EXPECT_NEAR(salt.eulerAngles().z, 0.f, 1.f);
    EXPECT_FALSE(grains->isPlaying());
    EXPECT_EQ(salt.parent(), &at("Room/Table/Table Top/Spot 2"));
    EXPECT_TRUE(heard("synth:tap")) << "set down on the table with a wooden tock";
}

TEST_F(Playroom, TheDucklingSetsTheSwingRockingAndTakingItOffStopsIt) {
    // The view is about 8.85 units wide on each side of its centre, so from the start it ends
    // short of the swing at x 11.3. Centred on 8 it reaches to about 16.85.
    scrollRightTo(8.f);
    Animator& swing = *s.get("Room/Swing").getComponent<Animator>();
    EXPECT_EQ(swing.currentState(), "Playroom_SwingStill");
    // Stays at zero to the end: the duckling is snapped to the seat at once, and the swing does
    // not raise OnObjectPlaced for it.
    int arrivals = 0;
    s.get("Room/Swing")
        .getComponent<PlacingObjectData>()
        ->OnObjectPlaced.addUnowned(this, nullptr, [&](Transform*) { ++arrivals; });
    carry("Room/Duckling", {11.3f, 1.6f});
    GameObject* duck = s.find("Room/Swing/Swing Point/Duckling");
    ASSERT_NE(duck, nullptr);
    EXPECT_EQ(duck->transform().localPosition(), Vec3(0, 0, 0)) << "snapped onto the seat";
    EXPECT_EQ(swing.currentState(), "Playroom_SwingRock");
    float widest = 0;
    for (int f = 0; f < 60; ++f) {
        s.step();
        // Angles just below zero read as nearly 360, so 350 is folded to -10 before its size is
        // taken. Without this the smallest swing to one side would look enormous.
        float z = at("Room/Swing").localEulerAngles().z;
        widest = std::max(widest, std::abs(z > 180 ? z - 360 : z));
    }
    EXPECT_GT(widest, 10.f) << "rocking";
    EXPECT_EQ(arrivals, 0);

    s.fingerDown(duck->transform().position());
    s.step();
    EXPECT_TRUE(ItemMover::selectedItem == duck);
    EXPECT_EQ(swing.currentState(), "Playroom_SwingStill");
    s.fingerUp();
    s.step();
}

TEST_F(Playroom, TheBalloonHangsOnTheHookOrFloatsBackToItsGiftAlongItsThread) {
    scrollRightTo(8.f);
    auto& balloon = *s.get("Room/Balloon").getComponent<AttacherObjects>();
    ASSERT_NE(balloon.thread(), nullptr);
    LineRenderer& line = *balloon.thread()->gameObject().getComponent<LineRenderer>();
    // A copy, because the balloon moves and the refused drop has to bring it back to this very
    // place.
    const Vec3 home = where("Room/Balloon");

    carry("Room/Balloon", {12.0f, -1.0f});
    EXPECT_TRUE(heard("synth:oops")) << "a refused drop is heard";
    s.run(0.3f);
    EXPECT_LT(Vec3::distance(where("Room/Balloon"), home), 1e-3f) << "nothing takes it there: back it floats";
    // The thread is checked at both ends after the flight: its last point follows the knot and its
    // first stays on the gift's ribbon.
    EXPECT_LT(Vec3::distance(line.points.back(), where("Room/Balloon/Knot")), 1e-3f);
    EXPECT_LT(Vec3::distance(line.points.front(), where("Room/Gift/Ribbon Top")), 1e-3f);

    carry("Room/Balloon", {13.5f, 2.7f});
    s.run(0.3f);
    ASSERT_NE(s.find("Room/Balloon Hook/Hook Point/Balloon"), nullptr);
    EXPECT_LT(Vec3::distance(line.points.back(), where("Room/Balloon Hook/Hook Point/Balloon/Knot")), 1e-3f);
    // Hung by its knot: the pin is over the knot and draws in front of it and the thread.
    const int pin = s.get("Room/Balloon Hook").getComponent<SpriteRenderer>()->sortingOrder;
    EXPECT_LT(Vec3::distance(where("Room/Balloon Hook/Hook Point/Balloon/Knot"), where("Room/Balloon Hook")),
              0.2f);
    EXPECT_GT(pin,
              s.get("Room/Balloon Hook/Hook Point/Balloon").getComponent<SpriteRenderer>()->sortingOrder);
    EXPECT_GT(pin, line.sortingOrder);
}

TEST_F(Playroom, TheCraneArmBendsAfterTheMagnetAndTheViewHoldsStill) {
    // The target lies slightly beyond the furthest centre the room allows, about 12.15, so the
    // view comes to rest at the right edge.
    scrollRightTo(12.2f);
    const float camX = Camera::main()->transform().position().x;
    Transform& magnet = at("Room/Crane/Boom/Jib/Magnet");
    Vec3 start = magnet.position();
    s.fingerDown(start);
    s.step();
    EXPECT_TRUE(heard("synth:switch")) << "taken with a click";
    for (int i = 1; i <= 20; ++i) {
        // The finger goes a twentieth of the way each frame, from (-0.075, -0.05) at i = 1 to the
        // full (-1.5, -1) at i = 20, so the arm has to follow it along the way.
        s.fingerMove(start + Vec3(-1.5f, -1.0f) * (i / 20.f));
        s.step();
    }
    EXPECT_LT(Vec3::distance(magnet.position(), start + Vec3(-1.5f, -1.0f)), 0.05f);
    EXPECT_FLOAT_EQ(Camera::main()->transform().position().x, camX);
    // Checked before the lift, so the tock heard below can only come from letting go.
    EXPECT_FALSE(heard("synth:tap"));
    s.fingerUp();
    s.step();
    // The hold on the view has to end with the grip, or the room could not be scrolled after using
    // the crane.
    EXPECT_FALSE(CameraController::stop);
    EXPECT_TRUE(heard("synth:tap")) << "and let go with a tock";
}

TEST_F(Playroom, TheRoomScrollsUnderTheFingerBetweenItsEdgesButNotWhileAThingIsCarried) {
    // Half the width of the view: its half height of 5 times the screen's 1280 to 723, about 8.85
    // units.
    const float halfView = 5.f * 1280.f / 723.f;
    carry("Room/Apple", {-2.f, -2.f});
    EXPECT_FLOAT_EQ(Camera::main()->transform().position().x, 0.f);
    scrollRightTo(40.f);
    // The room ends at x 21 and the view must not show past it, so the centre stops at 21 - 8.85,
    // about 12.15.
    EXPECT_NEAR(Camera::main()->transform().position().x, 21.f - halfView, 1e-3);
    EXPECT_FLOAT_EQ(Camera::main()->transform().position().z, -10.f);
}

TEST_F(Playroom, MusicLoopsQuietlyUnderTheEffectsFromTheStart) {
    AudioSource& music = *s.get("Logic/Music").getComponent<AudioSource>();
    AudioSource& effects = *s.get("Logic").getComponent<AudioSource>();
    ASSERT_TRUE(music.clip);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(music.loop);
    EXPECT_TRUE(Audio::isSeamlessLoop(*music.clip));
    EXPECT_LE(music.volume, effects.volume * 0.5f) << "the music sits well under the effects";
    // One second longer than the clip, so a track that did not loop would have stopped by the next
    // check.
    s.run(music.clip->length + 1.f);
    EXPECT_TRUE(music.isPlaying()) << "and goes round again";
}

// The room left alone: the things a child can carry, and their sizes now.
struct Sizes {
    // The sizes are copies but the pointers lead into the world, so a snapshot must not outlive
    // the scenario it was taken from.
    std::vector<std::pair<GameObject*, Vec3>> of;
    explicit Sizes(World& w) {
        for (Interactable* t : w.findObjectsOfType<Interactable>())
            if (t->isAllowToDrag) of.emplace_back(&t->gameObject(), t->transform().localScale());
    }
    Vec3 at(const GameObject* g) const {
        for (auto& [thing, size] : of)
            if (thing == g) return size;
        // ADD_FAILURE records the failure and carries on, so a value still has to be returned.
        ADD_FAILURE() << g->name << " is not a thing to carry";
        return {};
    }
};

TEST_F(Playroom, LeftAloneForSixSecondsOneOrTwoThingsToCarrySwellAndSettleBackToExactlyTheirSize) {
    IdleHint& hint = *s.get("Logic").getComponent<IdleHint>();
    const Sizes before(s.world());
    // The two runs end 0.2 s before and 0.1 s after the wait is over, which pins the start of the
    // pulse to that short span.
    s.run(hint.idleSeconds - 0.2f);
    EXPECT_TRUE(hint.pulsingThings().empty()) << "not yet";
    s.run(0.3f);
    // A copy, because the hint's own list empties when the pulse ends while the loop below still
    // measures these things.
    const std::vector<GameObject*> pulsing = hint.pulsingThings();
    ASSERT_GE(pulsing.size(), 1u);
    EXPECT_LE(pulsing.size(), 2u);
    float biggest = 0;
    while (!hint.pulsingThings().empty()) {
        s.step();
        // Each thing is measured against its own starting size, as they differ: one that begins at
        // 0.9 and swells to 0.99 counts as 1.1.
        for (GameObject* g : pulsing)
            biggest = std::max(biggest, g->transform().localScale().x / before.at(g).x);
    }
    EXPECT_GT(biggest, 1.05f) << "a pulse a child can see";
    EXPECT_LT(biggest, 1.15f) << "and a gentle one";
    // Exact equality for each thing in the snapshot, pulsing or not. A tiny leftover would add up
    // over many pulses.
    for (auto& [thing, size] : before.of) EXPECT_EQ(thing->transform().localScale(), size) << thing->name;
}

TEST_F(Playroom, ATouchMidPulseEndsItAndTheThingTakesTheSizeTheMoverGivesIt) {
    IdleHint& hint = *s.get("Logic").getComponent<IdleHint>();
    const Sizes before(s.world());
    s.run(hint.idleSeconds + 0.3f);  // near the top of the first swell
    ASSERT_FALSE(hint.pulsingThings().empty());
    GameObject& thing = *hint.pulsingThings().front();
    // Makes sure the thing is well swollen before the touch; otherwise getting its own size back
    // would prove nothing.
    ASSERT_GT(thing.transform().localScale().x, before.at(&thing).x * 1.05f);

    s.fingerDown(thing.transform().position());
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem == &thing);
    EXPECT_TRUE(hint.pulsingThings().empty());
    EXPECT_EQ(thing.transform().localScale(), before.at(&thing)) << "lifted at its own size";
    for (auto& [other, size] : before.of) EXPECT_EQ(other->transform().localScale(), size) << other->name;

    const ItemMover& mover = *s.get("Logic").getComponent<ItemMover>();
    // One height near the middle of the view and one near the bottom, so a scale that ignores
    // height cannot pass both.
    for (Vec3 to : {Vec3(-3.f, -1.f), Vec3(0.5f, -3.9f)}) {
        s.fingerMove(to);
        s.step();
        // With a limit below zero, t is 0 at y 0 or higher and 1 at the limit or lower. Things
        // therefore grow from minScaling to maxScaling as they come down the screen.
        const float t = std::clamp(thing.transform().position().y / mover.BottomYLimit, 0.f, 1.f);
        const float byHeight = mover.minScaling + (mover.maxScaling - mover.minScaling) * t;
        EXPECT_FLOAT_EQ(thing.transform().localScale().x, byHeight);
        EXPECT_FLOAT_EQ(thing.transform().localScale().y, byHeight);
    }
}

TEST_F(Playroom, NothingPulsesWhileAFingerRestsOnTheRoomAndTheWaitStartsAgainWhenItLifts) {
    IdleHint& hint = *s.get("Logic").getComponent<IdleHint>();
    const Sizes before(s.world());
    s.fingerDown({-1.f, 4.f});  // a wrist on the empty wall
    // Ten seconds at 60 frames each, well past the six-second wait, so a hint that ignored the
    // resting finger would show itself.
    for (int f = 0; f < 60 * 10; ++f) {
        s.step();
        ASSERT_TRUE(hint.pulsingThings().empty()) << "frame " << f;
    }
    for (auto& [thing, size] : before.of) EXPECT_EQ(thing->transform().localScale(), size) << thing->name;
    s.fingerUp();
    s.step();
    s.run(0.1f);
    // This ends about 0.2 s short of a full wait counted from the lift, and the run after it ends
    // 0.1 s past it. A wait counted from the touch would have been over long ago.
    s.run(hint.idleSeconds - 0.3f);
    EXPECT_TRUE(hint.pulsingThings().empty()) << "six seconds from the lift, not from the touch";
    s.run(0.3f);
    EXPECT_FALSE(hint.pulsingThings().empty());
}

TEST_F(Playroom, SceneryDriftsSwaysAndSteamsGentlyWhileTheThingsToCarryStayWhereTheyAre) {
    // Signed angles keep the measured range true: a swing from -2 to 2 spans 4, while raw readings
    // of 358 and 2 would span 356.
    auto angle = [](const Transform& t) {
        float z = t.localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    };
    auto alpha = [](const Transform& t) { return t.gameObject().getComponent<SpriteRenderer>()->colour.a; };
    struct Motion {
        const char* path;
        std::function<float(const Transform&)> measure;
        float least, most;  // the widest swing over a while, from end to end
    };
    const std::vector<Motion> motions = {
        {"Room/Window/Cloud", [](const Transform& t) { return t.localPosition().x; }, 0.4f, 0.7f},
        {"Room/Window/Sun", [](const Transform& t) { return t.localScale().x; }, 0.03f, 0.1f},
        {"Room/Picture", angle, 3.f, 5.f},
        {"Room/Swing", angle, 4.f, 6.f},
        {"Room/Star", [](const Transform& t) { return t.localScale().x; }, 0.08f, 0.2f},
        {"Room/Table/Table Top/Spot 3/Cup/Steam/Puff A",
         [](const Transform& t) { return t.localPosition().y; }, 0.4f, 0.7f},
        {"Room/Table/Table Top/Spot 3/Cup/Steam/Puff B", alpha, 0.5f, 0.8f},
    };
    // Each range starts inside out, so the first frame's value replaces both ends.
    std::vector<std::pair<float, float>> seen(motions.size(), {1e9f, -1e9f});
    std::vector<std::tuple<Transform*, Vec3, Quat>> toys;
    for (Interactable* t : s.world().findObjectsOfType<Interactable>())
        toys.emplace_back(&t->transform(), t->transform().position(), t->transform().rotation());

    // Twelve seconds is also longer than the idle wait, so things may pulse meanwhile. That is why
    // the toys are compared by position and rotation and not by size.
    for (int f = 0; f < 60 * 12; ++f) {
        s.step();
        for (size_t i = 0; i < motions.size(); ++i) {
            float v = motions[i].measure(at(motions[i].path));
            seen[i] = {std::min(seen[i].first, v), std::max(seen[i].second, v)};
        }
        const Transform& cloud = at("Room/Window/Cloud");
        // The cloud reaches 0.55 to each side of its centre, so the centre must stay within 0.85
        // of the window's middle.
        ASSERT_LT(std::abs(cloud.localPosition().x) + 0.55f, 1.4f) << "the cloud stays inside the window";
    }
    for (size_t i = 0; i < motions.size(); ++i) {
        EXPECT_GE(seen[i].second - seen[i].first, motions[i].least) << motions[i].path << " moves";
        EXPECT_LE(seen[i].second - seen[i].first, motions[i].most) << motions[i].path << " moves gently";
    }
    for (auto& [t, position, rotation] : toys) {
        EXPECT_EQ(t->position(), position) << t->gameObject().name;
        EXPECT_EQ(t->rotation(), rotation) << t->gameObject().name;
    }
}

}  // namespace
}  // namespace pb::test
