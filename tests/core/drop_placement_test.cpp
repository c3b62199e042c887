// Where a thing lands when it is let go: on the nearest free point of an
// accepting area under it, in an area without points, on the floor, onto what
// lies below it, or back at its set-up place.
#include <gtest/gtest.h>

#include <memory>

#include "core/depth_rule.h"
#include "core/landing_spot.h"
#include "core/touch_feel.h"
#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/tween/tween.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Exposes the point choice to the tests.
class PointProbe : public Interactable {
public:
    using Interactable::FindNearestAvailableChildPointInArea;
};

// Lifts the finger over `at` after carrying `thing` there, and lets the
// settling moment pass.
void carryIn(Scenario& s, Interactable& thing, Vec3 at, int frames = 8) {
    s.drag(thing.transform().position(), at, frames);
    s.run(0.06f);
}

// A floor whose object sits at y -1 while its box covers y -5 to 0.
GameObject& floorIn(SceneKit& kit) {
    GameObject& g = kit.ground({0, -1}, {40, 5});
    g.getComponent<BoxCollider2D>()->offset = {0, -1.5f};
    return g;
}

// A two-unit chair at `at`, drawn as if its feet stood at height `feetY`.
SpriteRenderer& chairIn(SceneKit& kit, Vec3 at, float feetY) {
    auto* sprite = kit.object("Chair", at).addComponent<SpriteRenderer>();
    sprite->sprite = Assets::sprite("emoji:🪑");
    sprite->drawMode = SpriteDrawMode::Sliced;
    sprite->size = {2, 2};
    sprite->sortingOrder = DepthRule::sortingOrderAt(feetY, 5);
    return *sprite;
}

class DropPlacement : public ::testing::Test {
protected:
    void carry(Interactable& thing, Vec3 at, int frames = 8) { carryIn(s, thing, at, frames); }
    GameObject& floor(SceneKit& kit) { return floorIn(kit); }
    Scenario s;
};

TEST_F(DropPlacement, GlidesOntoTheNearestFreePointAndAnnouncesItAboutAThirdOfASecondAfterTheLift) {
    SceneKit kit(s.world());
    GameObject& shelfBoard = kit.object("Shelf Board", {3, 2});
    auto* board = shelfBoard.addComponent<SpriteRenderer>();
    board->sortingOrder = 10;
    PlacingObjectData& shelf = kit.area("Shelf", {3, 2}, {4, 1.5f}, {{-1.2f, 0, 0}, {0, 0, 0}, {1.2f, 0, 0}});
    shelf.objectForReference_SP = board;
    shelf.arrayOfObjectPlacedSounds = {std::make_shared<AudioClip>(AudioClip{"click"})};
    kit.thing("Jar", {3, 2}, 0, &shelf.arrayOfPoints[1]->gameObject());  // point 1 is taken
    Interactable& apple = kit.thing("Apple", {-4, 2}, 2);
    apple.transform().setLocalScale({1.2f, 1.2f, 1.2f});
    SceneKit::accepts(apple, shelf);
    kit.finish();
    s.step();

    Transform* arrivedOn = nullptr;
    int framesAfterLift = -1, frames = 0;
    shelf.OnObjectPlaced.addUnowned(this, nullptr, [&](Transform* p) {
        arrivedOn = p;
        framesAfterLift = frames;
    });
    s.drag({-4, 2}, {3.3f, 2.1f}, 8);  // let go over the taken point, a little right of it
    Audio::clearPlayedLog();
    for (; frames < 40 && !arrivedOn; ++frames) s.step();

    Transform* point2 = shelf.arrayOfPoints[2].get();
    ASSERT_EQ(arrivedOn, point2);
    EXPECT_NEAR(framesAfterLift / 60.f, 0.3f, 0.04f);
    EXPECT_EQ(apple.transform().parent(), point2);
    EXPECT_NEAR(Vec3::distance(apple.transform().position(), point2->position()), 0, 1e-4);
    EXPECT_EQ(apple.transform().localScale(), Vec3(1.2f, 1.2f, 1.2f));
    auto* sprite = apple.getComponent<SpriteRenderer>();
    EXPECT_EQ(sprite->sortingLayerName, "Default");
    EXPECT_EQ(sprite->sortingOrder, 11);
    EXPECT_TRUE(apple.lastInteractedWithObject == &shelf.gameObject());
}

TEST_F(DropPlacement, PlacedSoundComesFromTheAreaOrElseFromTheThingOrNotAtAll) {
    SceneKit kit(s.world());
    PlacingObjectData& loud = kit.area("Loud", {-4, 2}, {2, 2}, {{0, 0, 0}});
    loud.arrayOfObjectPlacedSounds = {std::make_shared<AudioClip>(AudioClip{"area ding"})};
    PlacingObjectData& quiet = kit.area("Quiet", {0, 2}, {2, 2}, {{0, 0, 0}});
    PlacingObjectData& quieter = kit.area("Quieter", {4, 2}, {2, 2}, {{0, 0, 0}});
    Interactable& bell = kit.thing("Bell", {-4, -3});
    bell.arrayOfObjectPlacedSounds = {std::make_shared<AudioClip>(AudioClip{"bell ring"})};
    Interactable& sock = kit.thing("Sock", {0, -3});
    Interactable& drum = kit.thing("Drum", {4, -3});
    drum.arrayOfObjectPlacedSounds = {std::make_shared<AudioClip>(AudioClip{"drum"})};
    for (auto* t : {&bell, &sock, &drum})
        for (auto* a : {&loud, &quiet, &quieter}) SceneKit::accepts(*t, *a);
    kit.finish();
    s.step();
    struct Case {
        Interactable* thing;
        Vec3 at;
        std::vector<std::string> heard;
    };
    for (const Case& c :
         {Case{&drum, {-4, 2}, {"area ding"}}, Case{&bell, {0, 2}, {"bell ring"}}, Case{&sock, {4, 2}, {}}}) {
        Audio::clearPlayedLog();
        carry(*c.thing, c.at);
        EXPECT_EQ(Audio::playedLog(), c.heard) << c.thing->name();
    }
}

TEST_F(DropPlacement, TheColliderTheQueryListsFirstDecidesNotTheThingsOrderOfPreference) {
    SceneKit kit(s.world());
    PlacingObjectData& older = kit.area("Older Tray", {0, 2}, {3, 2}, {{0.5f, 0, 0}});
    PlacingObjectData& newer = kit.area("Newer Tray", {0, 2}, {3, 2}, {{-0.5f, 0, 0}});
    Interactable& cup = kit.thing("Cup", {-5, 2});
    SceneKit::accepts(cup, newer);
    SceneKit::accepts(cup, older);
    kit.finish();
    s.step();
    carry(cup, {0, 2});
    EXPECT_EQ(cup.transform().parent(), older.arrayOfPoints[0].get());
}

TEST_F(DropPlacement, AFullAreaIsPassedOverForTheFloorUnderTheThing) {
    SceneKit kit(s.world());
    floor(kit);
    PlacingObjectData& seat = kit.area("Seat", {2, -2}, {2, 2}, {{0, 0, 0}});
    kit.thing("Teddy", {2, -2}, 0, &seat.arrayOfPoints[0]->gameObject());
    Interactable& ball = kit.thing("Ball", {-5, -3});
    SceneKit::accepts(ball, seat);
    kit.finish();
    s.step();
    carry(ball, {2.6f, -2.8f});  // inside the seat's box, clear of the teddy
    s.run(0.6f);
    EXPECT_EQ(ball.transform().parent(), nullptr);
    EXPECT_NEAR(ball.transform().position().x, 2.6f, 1e-3);
    EXPECT_NEAR(ball.transform().position().y, -2.8f, 1e-3);
    // Drawn and scaled by its height: |trunc(5 * 100) - trunc(y * 100)| * 35.
    auto* sprite = ball.getComponent<SpriteRenderer>();
    EXPECT_EQ(sprite->sortingLayerName, "Default");
    EXPECT_EQ(sprite->sortingOrder,
              std::abs(500 - static_cast<int>(ball.transform().position().y * 100.f)) * 35);
    EXPECT_FLOAT_EQ(ball.transform().localScale().x, 1.f);
}

TEST_F(DropPlacement, LetGoInTheAirItDropsInHalfASecondOntoWhatLiesBelow) {
    SceneKit kit(s.world());
    floor(kit);
    PlacingObjectData& table = kit.area("Table Top", {-4, 0.5f}, {3, 0.6f});
    PlacingObjectData& fullShelf = kit.area("Full Shelf", {4, 3}, {3, 1}, {{0, 0, 0}});
    kit.thing("Vase", {4, 3}, 0, &fullShelf.arrayOfPoints[0]->gameObject());
    Interactable& pear = kit.thing("Pear", {0, -3});
    Interactable& box = kit.thing("Parcel", {1, -3});
    box.gameObject().tag = "box";
    for (auto* t : {&pear, &box}) {
        SceneKit::accepts(*t, table);
        SceneKit::accepts(*t, fullShelf);
    }
    kit.finish();
    s.step();

    // Above the table: into the table area, down to the table's height.
    carry(pear, {-4, 3.5f});
    EXPECT_EQ(pear.transform().parent(), &table.transform());
    s.run(0.25f);
    EXPECT_GT(pear.transform().position().y, 0.6f) << "still falling";
    s.run(0.3f);
    EXPECT_NEAR(pear.transform().position().y, 0.5f, 1e-3);
    EXPECT_NEAR(pear.transform().position().x, -4, 1e-3);

    // Above a full shelf: passed over, down to the floor object's height, frozen there.
    carry(box, {4, 4});
    s.run(0.55f);
    EXPECT_EQ(box.transform().parent(), nullptr);
    EXPECT_NEAR(box.transform().position().y, -1, 1e-3);
    ASSERT_NE(box.getComponent<Rigidbody2D>(), nullptr);
    EXPECT_EQ(box.getComponent<Rigidbody2D>()->constraints, static_cast<uint32_t>(FreezeAll));
}

TEST_F(DropPlacement, LetGoInTheAirAboveAFreePointItGlidesDownOntoItAndAnnouncesIt) {
    SceneKit kit(s.world());
    floor(kit);
    PlacingObjectData& stool = kit.area("Stool", {3, 0.5f}, {2, 1}, {{-0.5f, 0, 0}, {0.5f, 0, 0}});
    stool.arrayOfObjectPlacedSounds = {std::make_shared<AudioClip>(AudioClip{"click"})};
    Interactable& kitten = kit.thing("Kitten", {-4, -3});
    kitten.transform().setLocalScale({0.9f, 0.9f, 0.9f});
    SceneKit::accepts(kitten, stool);
    kit.finish();
    s.step();
    Transform* arrivedOn = nullptr;
    stool.OnObjectPlaced.addUnowned(this, nullptr, [&](Transform* p) { arrivedOn = p; });

    Audio::clearPlayedLog();
    carry(kitten, {3.6f, 3.5f});  // high above the stool's right place
    Transform* right = stool.arrayOfPoints[1].get();
    EXPECT_EQ(kitten.transform().parent(), right);
    EXPECT_EQ(Audio::playedLog(), (std::vector<std::string>{"click"}));
    EXPECT_TRUE(kitten.lastInteractedWithObject == &stool.gameObject());
    EXPECT_FALSE(arrivedOn) << "announced on arrival, not before";
    s.run(0.3f);
    EXPECT_EQ(arrivedOn, right);
    EXPECT_LT(Vec3::distance(kitten.transform().position(), right->position()), 1e-4f);
    s.run(0.3f);  // and the settle after it
    EXPECT_EQ(kitten.transform().localScale(), Vec3(0.9f, 0.9f, 0.9f));
}

TEST_F(DropPlacement, WithNothingBelowItGlidesBackToItsSetUpPlaceWhereTheChildSeesItGo) {
    SceneKit kit(s.world());
    GameObject& basket = kit.object("Basket", {-6, 3});
    Interactable& plum = kit.thing("Plum", {-6.2f, 3.1f}, 7, &basket);
    plum.transform().setLocalScale({0.8f, 0.8f, 0.8f});
    kit.finish();
    s.step();
    Vec3 local = plum.transform().localPosition();
    carry(plum, {5, 4});
    s.run(Interactable::kHomeGlideSeconds / 2);
    const Vec3 midway = plum.transform().position();
    EXPECT_GT(midway.x, -6.2f + 1) << "on its way, not there at once";
    EXPECT_LT(midway.x, 5 - 1);
    EXPECT_EQ(plum.getComponent<SpriteRenderer>()->sortingLayerName, "Drag_Layer") << "seen over everything";
    s.run(Interactable::kHomeGlideSeconds / 2 + TouchFeel::kBounceSeconds + 0.05f);  // there, and settled
    EXPECT_EQ(plum.transform().parent(), &basket.transform());
    EXPECT_EQ(plum.transform().localPosition(), local);
    EXPECT_EQ(plum.transform().localScale(), Vec3(0.8f, 0.8f, 0.8f));
    auto* sprite = plum.getComponent<SpriteRenderer>();
    EXPECT_EQ(sprite->sortingOrder, 7);
    EXPECT_EQ(sprite->sortingLayerName, "Default");
}

TEST_F(DropPlacement, WithoutLookingDownAndNoFloorItStaysWhereLetGoAndCanBeTakenAgain) {
    SceneKit kit(s.world());
    Interactable& balloon = kit.thing("Balloon", {-3, 3});
    balloon.isCheckDownwards = false;
    kit.finish();
    s.step();
    carry(balloon, {2, 3.5f});
    s.run(0.6f);
    EXPECT_NEAR(balloon.transform().position().x, 2, 1e-3);
    EXPECT_NEAR(balloon.transform().position().y, 3.5f, 1e-3);
    EXPECT_EQ(balloon.getComponent<SpriteRenderer>()->sortingLayerName, "Default");
    EXPECT_EQ(balloon.getComponent<SpriteRenderer>()->sortingOrder,
              (500 - static_cast<int>(balloon.transform().position().y * 100.f)) * 35);
    s.fingerDown({2, 3.5f});
    s.step();
    EXPECT_TRUE(ItemMover::selectedItem == &balloon.gameObject());
}

TEST_F(DropPlacement, TheBinSwallowsTheThingWhichComesBackAtItsSetUpPlaceAndSize) {
    SceneKit kit(s.world());
    PlacingObjectData& bin = kit.area("Bin", {5, -2}, {2, 2}, {{0, 0, 0}});
    bin.isTouchedObjectReset = true;
    GameObject& table = kit.object("Table", {-4, 0});
    Interactable& peel = kit.thing("Peel", {-4, 0.5f}, 3, &table);
    SceneKit::accepts(peel, bin);
    kit.finish();
    s.step();
    int arrivals = 0;
    bin.OnObjectPlaced.addUnowned(this, nullptr, [&](Transform*) { ++arrivals; });
    carry(peel, {5.2f, -2});
    EXPECT_EQ(peel.transform().parent(), bin.arrayOfPoints[0].get());
    s.run(0.15f);
    EXPECT_LT(peel.transform().localScale().x, 0.8f) << "shrinking on its way in";
    s.run(0.15f);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(peel.transform().parent(), &table.transform());
    EXPECT_EQ(peel.transform().localPosition(), Vec3(0, 0.5f, 0));
    EXPECT_EQ(peel.transform().localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(bin.arrayOfPoints[0]->childCount(), 0u);
    EXPECT_FALSE(peel.lastInteractedWithObject);
}

TEST_F(DropPlacement, TakenBackOutOfTheBinWhileItShrinksItStaysWholeInTheHand) {
    SceneKit kit(s.world());
    PlacingObjectData& bin = kit.area("Bin", {5, -2}, {2, 2}, {{0, 0, 0}});
    bin.isTouchedObjectReset = true;
    Interactable& peel = kit.thing("Peel", {-4, 0.5f});
    SceneKit::accepts(peel, bin);
    kit.finish();
    s.step();
    carry(peel, {5, -2});
    s.run(0.05f);
    s.fingerDown(peel.transform().position());
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem == &peel.gameObject());
    s.fingerMove({1, -1.9f});
    s.step();
    s.run(0.4f);
    EXPECT_NEAR(peel.transform().position().x, 1, 0.02f) << "not yanked back to its set-up place";
    EXPECT_GT(peel.transform().localScale().x, 0.5f) << "not shrunk away";
}

TEST_F(DropPlacement, AnAreaPlaysTheThingsClipAndTheThingSnapsOntoThePointWithoutAnnouncingIt) {
    SceneKit kit(s.world());
    PlacingObjectData& swing = kit.area("Swing", {0, 2}, {2, 2}, {{0, 0.2f, 0}});
    auto* swingAnimator = swing.gameObject().addComponent<Animator>();
    auto still = std::make_shared<AnimationClip>();
    still->name = "Still";
    auto rock = std::make_shared<AnimationClip>();
    rock->name = "Rock";
    swingAnimator->clips = {still, rock};
    Interactable& doll = kit.thing("Doll", {-5, -3});
    doll.animationToTrigger = rock;
    SceneKit::accepts(doll, swing);
    kit.finish();
    s.step();
    int arrivals = 0;
    swing.OnObjectPlaced.addUnowned(this, nullptr, [&](Transform*) { ++arrivals; });
    carry(doll, {0.4f, 1.8f});
    EXPECT_EQ(doll.transform().parent(), swing.arrayOfPoints[0].get());
    EXPECT_EQ(doll.transform().localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(swingAnimator->currentState(), "Rock");
    s.run(0.5f);
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(doll.transform().localPosition(), Vec3(0, 0, 0));
}

TEST(DropPlacementCases, AResetOntoATakenPointGoesToTheNearestFreePointElseDownInFrontOfTheShelf) {
    struct Case {
        const char* what;
        std::vector<int> takenBesidesItsOwn;  // other points holding something when the cup comes back
        int expectedPoint;                    // -1: on the floor
    };
    for (const Case& c : {Case{"its own point is taken", {}, 1}, Case{"every point is taken", {1, 2}, -1}}) {
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        PlacingObjectData& shelf =
            kit.area("Shelf", {-3, 2}, {4, 1}, {{-1.2f, 0, 0}, {0, 0, 0}, {1.2f, 0, 0}});
        PlacingObjectData& bin = kit.area("Bin", {5, -2}, {2, 2}, {{0, 0, 0}});
        bin.isTouchedObjectReset = true;
        Interactable& cup = kit.thing("Cup", {-4.2f, 2}, 40, &shelf.arrayOfPoints[0]->gameObject());
        SceneKit::accepts(cup, bin);
        std::vector<Interactable*> jars;
        for (int i = 0; i < 3; ++i)
            jars.push_back(&kit.thing("Jar " + std::to_string(i), {-6 + 1.5f * i, -3}));
        kit.finish();
        s.step();
        carryIn(s, cup, {5, -2});  // into the bin
        // Meanwhile other things take the cup's own point (and more).
        std::vector<int> taken = c.takenBesidesItsOwn;
        taken.insert(taken.begin(), 0);
        for (size_t i = 0; i < taken.size(); ++i) {
            jars[i]->transform().setParent(shelf.arrayOfPoints[taken[i]].get(), true);
            jars[i]->transform().setLocalPosition({0, 0, 0});
        }
        s.run(0.3f + Interactable::kDropSeconds + TouchFeel::kBounceSeconds);

        EXPECT_EQ(shelf.arrayOfPoints[0]->childCount(), 1u) << c.what << ": nothing drawn over the jar";
        if (c.expectedPoint >= 0) {
            Transform* point = shelf.arrayOfPoints[c.expectedPoint].get();
            EXPECT_EQ(cup.transform().parent(), point) << c.what;
            EXPECT_LT(Vec3::distance(cup.transform().position(), point->position()), 1e-4f) << c.what;
        } else {
            EXPECT_EQ(cup.transform().parent(), nullptr) << c.what;
            EXPECT_LE(cup.transform().position().y, -1.f) << c.what << ": down on the floor";
            EXPECT_NEAR(cup.transform().position().x, -4.2f, 1e-3) << c.what << ": in front of the shelf";
        }
    }
}

// What of `thing` the child sees with `cover` drawn over it when `cover` draws later.
float shareSeen(const SpriteRenderer& thing, const SpriteRenderer& cover) {
    if (cover.sortingOrder < thing.sortingOrder) return 1;
    Bounds2 a = thing.bounds(), b = cover.bounds();
    float w = std::max(0.f, std::min(a.max().x, b.max().x) - std::max(a.min().x, b.min().x));
    float h = std::max(0.f, std::min(a.max().y, b.max().y) - std::max(a.min().y, b.min().y));
    return 1 - w * h / (a.size().x * a.size().y);
}

TEST(DropPlacementCases, AThingLetGoBehindTheChairLandsInFrontOfItSeenAndPickable) {
    struct Case {
        const char* what;
        Vec3 letGo;
    };
    for (const Case& c : {Case{"fallen from the wall above it", {2, 3}},
                          Case{"let go on the floor behind it", {2.3f, -1.6f}}}) {
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        // A chair on the floor band, drawn by the height of its feet.
        SpriteRenderer* chairSprite = &chairIn(kit, {2, -1.8f}, -2.8f);
        Interactable& duck = kit.thing("Duck", {-5, -3});
        kit.finish();
        s.step();
        carryIn(s, duck, c.letGo);
        s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.05f);

        auto* sprite = duck.getComponent<SpriteRenderer>();
        EXPECT_EQ(sprite->sortingLayerName, "Default") << c.what;
        EXPECT_GE(shareSeen(*sprite, *chairSprite), 0.5f) << c.what;
        EXPECT_NEAR(duck.transform().position().x, c.letGo.x, 1e-3) << c.what;
        EXPECT_GE(duck.transform().position().y, LandingSpot::lowestReachableY()) << c.what;
        // Pressed at the middle of what shows, it comes up. The chair is wider
        // than the duck: what shows is the strip above or below it.
        const Bounds2 seen = sprite->bounds(), hidden = chairSprite->bounds();
        Vec3 press = seen.center;
        if (chairSprite->sortingOrder > sprite->sortingOrder && seen.intersects(hidden)) {
            float above = seen.max().y - std::max(seen.min().y, hidden.max().y);
            float below = std::min(seen.max().y, hidden.min().y) - seen.min().y;
            press.y = above > below ? seen.max().y - above / 2 : seen.min().y + below / 2;
        }
        s.fingerDown(press);
        s.step();
        EXPECT_TRUE(ItemMover::selectedItem == &duck.gameObject())
            << c.what << " at " << duck.transform().position().y << ", pressed at " << press.y;
        s.fingerUp();
        s.step();
    }
}

// The crutch glides home after a refused drop, where an ice pack was let go
// while it was away: it steps out in front rather than lie over the ice pack
// (monkey seed 751: the ice pack 26 % seen under the crutch come home).
TEST(DropPlacementCases, AThingComingHomeWhereAnotherNowLiesStepsOutInFrontOfIt) {
    Scenario s;
    ASSERT_TRUE(s.loadScene("5. Hospital Scene"));
    s.run(1.5f);
    auto& crutch = *s.get("Room/Crutch").getComponent<Interactable>();
    auto& ice = *s.get("Room/Ice Pack").getComponent<Interactable>();
    const Vec3 home = crutch.transform().position();
    s.lookAt(home.x - 3);
    s.drag(home + Vec3(0, 0.3f, 0), Vec3(home.x - 4, -3.4f, 0), 20);
    s.run(1.f);
    ASSERT_GT(Vec3::distance(crutch.transform().position(), home), 1.f) << "the crutch was taken away";
    s.drag(ice.transform().position(), home + Vec3(0.3f, 0.1f, 0), 20);  // just behind its place
    s.run(1.f);
    ASSERT_LT(Vec3::distance(ice.transform().position(), home), 0.5f) << "the ice pack lies at the crutch's place";

    crutch.GlideHome();  // as a refused drop sends it
    s.step(2);
    ASSERT_TRUE(crutch.isGlidingHome());
    s.run(2.f);
    const Vec3 crutchAt = crutch.transform().position(), iceAt = ice.transform().position();
    EXPECT_GE(LandingSpot::visibleShare(ice, iceAt), LandingSpot::kMinVisibleShare) << "the ice pack under the crutch";
    EXPECT_GE(LandingSpot::visibleShare(crutch, crutchAt), LandingSpot::kMinVisibleShare);
    EXPECT_EQ(crutch.getComponent<SpriteRenderer>()->sortingLayerName, "Default");
}

TEST(DropPlacementCases, ADropBelowTheReachOfAFingerOrOutsideTheViewIsADropAtTheNearestPointInside) {
    const Bounds2 view(Vec3(0, 0, 0), Vec3(5.f * 1280.f / 723.f, 5, 0));
    struct Case {
        const char* what;
        Vec2 screen;  // where the finger lets go
        Vec2 landed;
    };
    const float bottom = -5 + LandingSpot::kReachBottomMargin;
    // At a side it lands far enough in to be seen whole, not half off the screen.
    const float side = view.extents.x - LandingSpot::kReachSideMargin;
    for (const Case& c : {Case{"in the strip where a wrist rests", {640, 7}, {0, bottom}},
                          Case{"in the bottom letterbox bar", {640, -40}, {0, bottom}},
                          Case{"in the left letterbox bar", {-60, 200}, {-side, 200 / 72.3f - 5}},
                          Case{"at the right edge of the view", {1279, 200}, {side, 200 / 72.3f - 5}},
                          Case{"in the right bar, low", {1330, -20}, {side, bottom}}}) {
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        Interactable& ball = kit.thing("Ball", {0, -2});
        kit.finish();
        s.step();
        s.fingerDown({0, -2});
        s.step();
        for (int i = 1; i <= 8; ++i) {
            Vec2 from = s.toScreen({0, -2});
            s.fingerMoveScreen(from + (c.screen - from) * (i / 8.f));
            s.step();
        }
        s.fingerUp();
        s.run(0.06f + Interactable::kGlideSeconds + TouchFeel::kBounceSeconds);
        EXPECT_EQ(ball.transform().parent(), nullptr) << c.what << ": on the floor, not sent home";
        EXPECT_NEAR(ball.transform().position().x, c.landed.x, 0.02f) << c.what;
        EXPECT_NEAR(ball.transform().position().y, c.landed.y, 0.02f) << c.what;
    }
}

TEST(DropPlacementCases, TheSizeGlidesWithThePlaceWhenAThingLands) {
    struct Case {
        const char* what;
        Vec3 letGo;
    };
    for (const Case& c : {Case{"onto a point under it", {-4, 2}}, Case{"into an area below it", {0, 3.5f}},
                          Case{"onto the floor below it", {4, 3.5f}}}) {
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        PlacingObjectData& shelf = kit.area("Shelf", {-4, 2}, {2, 1}, {{0, 0, 0}});
        PlacingObjectData& table = kit.area("Table Top", {0, -0.5f}, {3, 0.6f});
        Interactable& pear = kit.thing("Pear", {0, -3});
        SceneKit::accepts(pear, shelf);
        SceneKit::accepts(pear, table);
        kit.finish();
        s.step();
        s.drag({0, -3}, c.letGo, 8);
        // The settle bounce leaves z alone: z shows the landing's own size change.
        std::vector<float> sizes{pear.transform().localScale().z};
        for (int f = 0; f < 60; ++f) {
            s.step();
            sizes.push_back(pear.transform().localScale().z);
        }
        const float change = std::abs(sizes.back() - sizes.front());
        ASSERT_GT(change, 0.05f) << c.what << ": carried at another size than it lands at";
        float biggestStep = 0;
        for (size_t i = 1; i < sizes.size(); ++i)
            biggestStep = std::max(biggestStep, std::abs(sizes[i] - sizes[i - 1]));
        EXPECT_LT(biggestStep, change * 0.25f) << c.what << ": no snap";
    }
}

TEST(DropPlacementCases, ADropWithinHalfAUnitOfAFreePointOfAnAcceptingAreaLandsOnIt) {
    struct Case {
        float beyond;  // how far right of the point it is let go
        bool lands;
    };
    for (Case c : {Case{0.45f, true}, Case{0.6f, false}}) {
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        PlacingObjectData& stool =
            kit.area("Stool", {3, -2}, {1, 1}, {{0.5f, 0, 0}});  // a point on its right edge
        Interactable& bead = kit.thing("Bead", {-4, -3}, 0, nullptr, {0.4f, 0.4f});
        SceneKit::accepts(bead, stool);
        kit.finish();
        s.step();
        carryIn(s, bead, {3.5f + c.beyond, -2});
        s.run(0.3f);
        Transform* point = stool.arrayOfPoints[0].get();
        EXPECT_EQ(bead.transform().parent() == point, c.lands) << c.beyond << " beyond";
        if (c.lands) {
            EXPECT_LT(Vec3::distance(bead.transform().position(), point->position()), 1e-4f);
        }
    }
}

TEST(PointChoice, TakesTheNearestFreePointPrefersStayingAndReportsAFullArea) {
    struct Case {
        const char* what;
        std::vector<float> distances;  // < 0: the point holds something else; 0: holds the thing itself
        int expected;
    };
    const std::vector<Case> cases = {
        {"nearest of free points", {1.2f, -1, 0.8f}, 2},
        {"a tie keeps the lower index", {0.8f, 0.8f}, 0},
        {"every point taken", {-1, -1, -1}, -1},
        {"staying beats any move", {0.3f, 0}, 1},
        {"a taken first point is skipped", {-1, 2.5f, 1.5f}, 2},
    };
    for (const Case& c : cases) {
        Scenario s;
        SceneKit kit(s.world());
        std::vector<Vec3> offsets;
        for (size_t i = 0; i < c.distances.size(); ++i)
            offsets.push_back({std::max(c.distances[i], 0.f), 0, 0});
        PlacingObjectData& area = kit.area("Area", {0, 0}, {1, 1}, offsets);
        auto& probe = kit.thing<PointProbe>("Probe", {0, 0});
        SceneKit::accepts(probe, area);
        for (size_t i = 0; i < c.distances.size(); ++i) {
            GameObject& point = area.arrayOfPoints[i]->gameObject();
            if (c.distances[i] < 0) kit.object("Other", point.transform().position(), &point);
        }
        kit.finish();
        s.step();
        for (size_t i = 0; i < c.distances.size(); ++i)
            if (c.distances[i] == 0) probe.transform().setParent(area.arrayOfPoints[i].get(), true);
        probe.transform().setPosition({0, 0, 0});
        EXPECT_EQ(probe.FindNearestAvailableChildPointInArea(0), c.expected) << c.what;
    }
}

TEST(DropPlacementCases, ATallThingStandsWhereItsUpperPicturesHideNothingThatStandsBehindItsFeet) {
    Scenario s;
    SceneKit kit(s.world());
    floorIn(kit);
    // A burger on a table top, drawn a little after the floor at the cook's feet.
    Interactable& burger =
        kit.thing("Burger", {0.3f, -0.3f}, DepthRule::sortingOrderAt(-1.5f, 5) + 100, nullptr, {0.8f, 0.8f});
    // A cook: her feet low in the draw, her body drawn far over them.
    Interactable& cook = kit.thing("Cook", {-5, -3}, 0, nullptr, {0.8f, 0.6f});
    GameObject& body = kit.object("Body", {-5, -1.8f}, &cook.gameObject());
    auto* bodySprite = body.addComponent<SpriteRenderer>();
    bodySprite->sprite = Assets::sprite("emoji:🧑");
    bodySprite->drawMode = SpriteDrawMode::Sliced;
    bodySprite->size = {1.4f, 1.8f};
    bodySprite->sortingOrder = 3000;
    kit.finish();
    s.step();
    // Let go on the floor just in front of the table: her body would stand over the burger.
    carryIn(s, cook, {0, -1.5f});
    s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);

    const auto& burgerSprite = *burger.getComponent<SpriteRenderer>();
    EXPECT_GE(shareSeen(burgerSprite, *bodySprite), LandingSpot::kMinVisibleShare)
        << "the cook stands at " << cook.transform().position().x << ", " << cook.transform().position().y;
    EXPECT_GE(LandingSpot::visibleShare(cook, cook.transform().position()), LandingSpot::kMinVisibleShare);
}

// A crate without points that draws what it holds by height, an apple in it.
struct CrateWithApple {
    PlacingObjectData& crate;
    Interactable& apple;
};
CrateWithApple crateWithAnApple(SceneKit& kit) {
    PlacingObjectData& crate = kit.area("Crate", {0, -2.7f}, {4, 1.2f});
    crate.isToUseWorldSpace = true;
    crate.isManualMode = true;
    crate.sortingOrderOfPlacingObject = DepthRule::sortingOrderAt(-2.7f, 5);
    return {crate, kit.thing("Apple", {0, -2.7f}, crate.sortingOrderOfPlacingObject, &crate.gameObject())};
}

TEST(DropPlacementCases, AThingLetGoOverFoodInACrateRestsBesideItInTheCrate) {
    struct Case {
        const char* what;
        Vec3 letGo;
    };
    for (const Case& c : {Case{"let go on the apple", {0.1f, -2.6f}},  //
                          Case{"fallen from above the apple", {0.1f, 3}}}) {
        Scenario s;
        SceneKit kit(s.world());
        auto [crate, apple] = crateWithAnApple(kit);
        Interactable& pear = kit.thing("Pear", {-5, 2});
        SceneKit::accepts(pear, crate);
        kit.finish();
        s.step();
        carryIn(s, pear, c.letGo);
        s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);

        ASSERT_EQ(pear.transform().parent(), &crate.transform()) << c.what;
        const Bounds2 box = crate.getComponent<Collider2D>()->bounds();
        EXPECT_TRUE(box.contains(pear.transform().position())) << c.what;
        const auto& appleSprite = *apple.getComponent<SpriteRenderer>();
        const auto& pearSprite = *pear.getComponent<SpriteRenderer>();
        EXPECT_GE(shareSeen(appleSprite, pearSprite), LandingSpot::kMinVisibleShare) << c.what;
        EXPECT_GE(shareSeen(pearSprite, appleSprite), LandingSpot::kMinVisibleShare) << c.what;
    }
}

// The second is let go while the first still falls into the crate: the
// first's spot is taken already, though it is not there yet (market soak
// seed 59: a glass of milk and a pear on one spot, the milk unseen).
TEST(DropPlacementCases, TwoThingsLetGoIntoACrateOneWhileTheOtherFallsRestApart) {
    Scenario s;
    SceneKit kit(s.world());
    auto [crate, apple] = crateWithAnApple(kit);
    Interactable& milk = kit.thing("Milk", {-5, 2});
    Interactable& pear = kit.thing("Pear", {5, 2});
    SceneKit::accepts(milk, crate);
    SceneKit::accepts(pear, crate);
    kit.finish();
    s.step();
    carryIn(s, milk, {0.1f, 3});  // above the apple: it falls into the crate
    ASSERT_TRUE(Tween::isTweening(milk.transform())) << "still falling";
    carryIn(s, pear, {0.1f, -2.6f});  // on the apple
    s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);

    const std::pair<Interactable*, Interactable*> pairs[] = {{&apple, &milk}, {&apple, &pear}, {&milk, &pear}};
    for (auto [a, b] : pairs) {
        SCOPED_TRACE(a->name() + " and " + b->name());
        ASSERT_EQ(b->transform().parent(), &crate.transform());
        const auto& as = *a->getComponent<SpriteRenderer>();
        const auto& bs = *b->getComponent<SpriteRenderer>();
        EXPECT_GE(shareSeen(as, bs), LandingSpot::kMinVisibleShare);
        EXPECT_GE(shareSeen(bs, as), LandingSpot::kMinVisibleShare);
    }
}

TEST(DropPlacementCases, TwoThingsLetGoInTheSameCornerBothStaySeen) {
    Scenario s;
    SceneKit kit(s.world());
    floorIn(kit);
    Interactable& first = kit.thing("Ball", {0, -2});
    Interactable& second = kit.thing("Block", {3, -2});
    kit.finish();
    s.step();
    // Each is carried into the bottom-left letterbox corner and let go there.
    for (Interactable* t : {&first, &second}) {
        const Vec3 from = t->transform().position();
        s.fingerDown(from);
        s.step();
        for (int i = 1; i <= 8; ++i) {
            Vec2 a = s.toScreen(from);
            s.fingerMoveScreen(a + (Vec2(-60, -40) - a) * (i / 8.f));
            s.step();
        }
        s.fingerUp();
        s.run(0.06f + Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);
    }
    // The corner was taken: the second stepped aside, and both are seen.
    EXPECT_GT(std::abs(second.transform().position().x - first.transform().position().x), 0.2f);
    EXPECT_GE(LandingSpot::visibleShare(first, first.transform().position()), LandingSpot::kMinVisibleShare);
    EXPECT_GE(LandingSpot::visibleShare(second, second.transform().position()), LandingSpot::kMinVisibleShare);
}

}  // namespace
}  // namespace pb::test

namespace pb::test {
namespace {

TEST(DropPlacementCases, TwoThingsLetGoInTheAirOverTheSameSpotBothStaySeen) {
    // The second is let go while the first is still falling to the floor, or
    // once the first has landed.
    for (float pause : {0.1f, 0.06f + Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f}) {
        SCOPED_TRACE("pause " + std::to_string(pause));
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        Interactable& first = kit.thing("Ball", {-3, -2});
        Interactable& second = kit.thing("Block", {3, -2});
        kit.finish();
        s.step();
        for (Interactable* t : {&first, &second}) {
            carryIn(s, *t, {0, 3});
            s.run(pause);
        }
        s.run(1.f);
        EXPECT_GE(LandingSpot::visibleShare(first, first.transform().position()), LandingSpot::kMinVisibleShare);
        EXPECT_GE(LandingSpot::visibleShare(second, second.transform().position()), LandingSpot::kMinVisibleShare);
    }
}

}  // namespace
}  // namespace pb::test

namespace pb::test {
namespace {

// A chair's seat with one point, drawn with the chair, and a strawberry that
// the seat accepts; `shopper` puts a grown-up standing just in front of the
// chair, drawn over its seat.
struct SeatRoom {
    Scenario s;
    SceneKit kit{s.world()};
    PlacingObjectData* seat = nullptr;
    Interactable* strawberry = nullptr;
    SpriteRenderer* shopperSprite = nullptr;

    explicit SeatRoom(bool shopper) {
        floorIn(kit);
        SpriteRenderer* chairSprite = &chairIn(kit, {2, -2}, -2);
        seat = &kit.area("Seat", {2, -1.8f}, {2, 1.6f}, {{0, 0.3f, 0}});
        seat->objectForReference_SP = chairSprite;
        if (shopper) {
            Interactable& grownUp = kit.thing("Shopper", {2, -2.4f}, DepthRule::sortingOrderAt(-3.12f, 5), nullptr,
                                              {1.4f, 2.6f});
            shopperSprite = grownUp.getComponent<SpriteRenderer>();
        }
        strawberry = &kit.thing("Strawberry", {-5, -3}, 0, nullptr, {0.6f, 0.6f});
        SceneKit::accepts(*strawberry, *seat);
        kit.finish();
        s.step();
    }
};

// A seat with someone standing in front of it is no place for a strawberry:
// let go on it (or near enough to be meant for it), it lands on the floor,
// seen past her; with nobody there it sits on the seat.
TEST(DropPlacementCases, APointThatAThingStandingInFrontWouldHideTakesNothing) {
    struct Case {
        const char* what;
        bool shopper;
        Vec3 letGo;
    };
    for (const Case& c : {Case{"on the free seat", false, {2, -1.5f}},
                          Case{"on the seat behind the shopper", true, {2, -1.5f}},
                          Case{"just beside the seat behind the shopper", true, {2.9f, -1.5f}}}) {
        SCOPED_TRACE(c.what);
        SeatRoom room(c.shopper);
        carryIn(room.s, *room.strawberry, c.letGo);
        room.s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);
        Transform* point = room.seat->arrayOfPoints[0].get();
        if (!c.shopper) {
            EXPECT_EQ(room.strawberry->transform().parent(), point);
            continue;
        }
        EXPECT_EQ(point->childCount(), 0u);
        EXPECT_EQ(room.strawberry->transform().parent(), nullptr) << "on the floor";
        EXPECT_GE(shareSeen(*room.strawberry->getComponent<SpriteRenderer>(), *room.shopperSprite),
                  LandingSpot::kMinVisibleShare);
    }
}

// What an area holds and what holds the area are the area's own layout:
// coins heaped in a jar, and a teddy inside a box over the box's sticker
// spot, leave their points free to take what is put there.
TEST(DropPlacementCases, WhatAnAreaOrItsHolderHoldsLeavesItsPointsFree) {
    struct Case {
        const char* what;
        bool inABox;
    };
    for (const Case& c : {Case{"the coin jar", false}, Case{"the box's sticker spot", true}}) {
        SCOPED_TRACE(c.what);
        Scenario s;
        SceneKit kit(s.world());
        floorIn(kit);
        PlacingObjectData* area = nullptr;
        if (c.inABox) {
            Interactable& box = kit.thing("Box", {2, -2}, 500, nullptr, {1.4f, 1.2f});
            GameObject& sticker = kit.object("Sticker Area", {2.3f, -2.2f}, &box.gameObject());
            sticker.addComponent<BoxCollider2D>()->size = {0.9f, 0.6f};
            area = sticker.addComponent<PlacingObjectData>();
            GameObject& spot = kit.object("Sticker Point", {2.3f, -2.2f}, &sticker);
            area->arrayOfPoints.emplace_back(&spot.transform());
            area->objectForReference_SP = box.getComponent<SpriteRenderer>();
            kit.thing("Teddy", {2.2f, -2.1f}, 600, &box.gameObject(), {1.0f, 1.0f});  // packed in, drawn over the spot
        } else {
            area = &kit.area("Jar", {2, -2}, {1.4f, 1.6f}, {{0, -0.3f, 0}, {0.1f, -0.2f, 0}});
            area->isManualMode = true;
            area->sortingOrderOfPlacingObject = 500;
            kit.thing("Jar Coin", {2, -2.3f}, 520, &area->arrayOfPoints[0]->gameObject(), {0.8f, 0.8f});
        }
        Interactable& put = kit.thing("Put", {-5, -3}, 0, nullptr, {0.6f, 0.6f});
        SceneKit::accepts(put, *area);
        kit.finish();
        s.step();
        const Transform* free = area->arrayOfPoints.back().get();
        carryIn(s, put, free->position());
        s.run(Interactable::kGlideSeconds + TouchFeel::kBounceSeconds + 0.1f);
        EXPECT_EQ(put.transform().parent(), free);
    }
}

// The front of a crowded floor: a row of toys at the bottom of the view,
// from one side of it to the other, so a tall thing let go there finds no
// place in front or beside them where it hides none. It stands behind the
// row instead, seen over it, and every toy stays seen.
TEST(DropPlacementCases, AtTheFrontOfAFullFloorATallThingStandsBehindRatherThanOverAnother) {
    Scenario s;
    SceneKit kit(s.world());
    floorIn(kit);
    const float rowY = LandingSpot::kReachBottomMargin - 5.f + 0.3f;  // just above the lowest a finger leaves things
    std::vector<Interactable*> toys;
    for (float x = -8.f; x <= 8.f; x += 0.9f)
        toys.push_back(&kit.thing("Toy", {x, rowY}, DepthRule::sortingOrderAt(rowY, 5), nullptr, {0.8f, 0.6f}));
    Interactable& tall = kit.thing("Tall", {-6, 1}, 0, nullptr, {1.2f, 2.f});
    kit.finish();
    s.step();
    carryIn(s, tall, {0, rowY - 0.2f});
    s.run(Interactable::kDropSeconds + TouchFeel::kBounceSeconds + 0.1f);
    EXPECT_GT(tall.transform().position().y, rowY) << "behind the row";
    EXPECT_GE(LandingSpot::visibleShare(tall, tall.transform().position()), LandingSpot::kMinVisibleShare);
    for (Interactable* toy : toys)
        EXPECT_GE(shareSeen(*toy->getComponent<SpriteRenderer>(), *tall.getComponent<SpriteRenderer>()),
                  LandingSpot::kMinVisibleShare)
            << "the toy at " << toy->transform().position().x;
}

}  // namespace
}  // namespace pb::test
