// Picking things up and dragging them: which thing the finger takes, how it
// follows, and how a drag ends.
#include <gtest/gtest.h>

#include "core/touch_feel.h"
#include "harness/scenario.h"
#include "platform/tween/tween.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// These tests play a finger against a small simulated room and check what ItemMover does with it.
// Finger events are followed by a step or a run before their effect is checked. The state of a
// drag is read from statics, chiefly ItemMover::selectedItem for the thing in hand and
// CameraController::stop for the locked view. A lift does not end everything at once: a short
// settling moment follows, so tests either run past it to see where the thing ends up or act
// inside it on purpose. Cases that would disturb one another get a fresh Scenario.
float scaleOf(const GameObject& g) { return g.transform().localScale().x; }

TEST(ItemMover, PicksTheThingDrawnOnTopAlsoOnEqualOrders) {
    struct Case {
        int firstOrder, secondOrder;
        const char* picked;
    };
    for (Case c : {Case{3, 7, "Second"}, Case{9, 2, "First"},
                   // Equal orders: the draw puts the one made later on top, though the query lists it second.
                   Case{5, 5, "Second"}}) {
        Scenario s;
        SceneKit kit(s.world());
        kit.thing("First", {1, 2}, c.firstOrder);
        kit.thing("Second", {1.3f, 2}, c.secondOrder);
        kit.finish();
        s.step();
        // Halfway between the two centres, 0.15 from each, so both things are under the finger and
        // only the draw order can decide.
        s.fingerDown({1.15f, 2});
        s.step();
        ASSERT_TRUE(ItemMover::selectedItem) << c.firstOrder << " vs " << c.secondOrder;
        EXPECT_EQ(ItemMover::selectedItem->name, c.picked) << c.firstOrder << " vs " << c.secondOrder;
    }
}

TEST(ItemMover, APressTakesWhatShowsUnderTheFingerNotAColliderReachingPastItsPicture) {
    // A person drawn low over a wide picture, and a coin drawn higher whose
    // collider reaches well past its picture, over the person's body.
    struct Case {
        Vec3 press;
        const char* picked;
    };
    for (Case c : {Case{{0.3f, 0}, "Person"},   // on the person, inside only the coin's collider
                   Case{{1.5f, 0}, "Coin"},     // on the coin's picture, drawn over the person
                   Case{{2.6f, 0}, "Coin"}}) {  // beside every picture: the collider's reach
        Scenario s;
        SceneKit kit(s.world());
        kit.thing("Person", {0, 0}, 5, nullptr, {4, 3});
        Interactable& coin = kit.thing("Coin", {1.5f, 0}, 9, nullptr, {0.6f, 0.6f});
        // The collider now spans x 0.3 to 2.7 while the picture spans only 1.2 to 1.8. The
        // person's picture ends at 2, so a press at 2.6 meets no picture and the collider's reach
        // decides.
        coin.getComponent<BoxCollider2D>()->size = {2.4f, 1};
        kit.finish();
        s.step();
        s.fingerDown(c.press);
        s.step();
        ASSERT_TRUE(ItemMover::selectedItem) << c.press.x;
        EXPECT_EQ(ItemMover::selectedItem->name, c.picked) << c.press.x;
    }
}

TEST(ItemMover, AThingThatMayNotBeDraggedDoesNotBlockTheOneBehindIt) {
    Scenario s;
    SceneKit kit(s.world());
    kit.thing("Behind", {1, 2}, 1);
    // With order 50 against 1 this one would win the press if being locked did not rule it out
    // first.
    kit.thing("Fixed in front", {1, 2}, 50).isAllowToDrag = false;
    kit.finish();
    s.step();
    s.fingerDown({1, 2});
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem);
    EXPECT_EQ(ItemMover::selectedItem->name, "Behind");
}

TEST(ItemMover, PickUpLiftsTheThingOutOfItsPlaceOntoTheDragLayerAndLocksTheCamera) {
    Scenario s;
    SceneKit kit(s.world());
    GameObject& shelf = kit.object("Shelf", {2, 2});
    Interactable& cup = kit.thing("Cup", {2.5f, 2.5f}, 4, &shelf);
    GameObject& hiddenSteam = kit.object("Steam", {2.5f, 3}, &cup.gameObject());
    auto* steam = hiddenSteam.addComponent<SpriteRenderer>();
    steam->sortingOrder = 6;
    hiddenSteam.setActive(false);
    kit.finish();
    s.step();

    // Pressed off centre on purpose: the cup lies at (-0.1, 0.1) from the finger, and that offset
    // must hold for the whole drag.
    s.fingerDown({2.6f, 2.4f});
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem == &cup.gameObject());
    EXPECT_EQ(cup.transform().parent(), nullptr);
    // This is the cup's own place in the world before the lift, neither the pressed point nor its
    // place relative to the shelf.
    EXPECT_EQ(ItemMover::previousPosition, Vec3(2.5f, 2.5f, 0));
    EXPECT_EQ(cup.getComponent<SpriteRenderer>()->sortingLayerName, "Drag_Layer");
    EXPECT_EQ(steam->sortingLayerName, "Default") << "renderers on inactive objects stay on their layer";
    EXPECT_TRUE(CameraController::stop);

    // The thing keeps its offset from the finger.
    s.fingerMove({0.6f, -0.6f});
    s.step();
    // The finger is at (0.6, -0.6); adding the offset of (-0.1, 0.1) gives (0.5, -0.5). A cup that
    // jumped to the finger would miss by a tenth.
    EXPECT_NEAR(cup.transform().position().x, 0.5f, 1e-4);
    EXPECT_NEAR(cup.transform().position().y, -0.5f, 1e-4);
}

TEST(ItemMover, ScalesTheDraggedThingByItsHeight) {
    struct Case {
        float y, scale;
    };
    Scenario s;
    SceneKit kit(s.world());
    Interactable& toy = kit.thing("Toy", {0, 2});
    kit.finish();
    s.step();
    // Pressing the exact centre leaves no offset, so the toy's height equals the finger's in each
    // case below.
    s.fingerDown({0, 2});
    s.step();
    // The scale is 0.4 at y 0 and above, 1 at y -2 and below, and runs evenly between: y -1 is
    // halfway, 0.4 + 0.6 * 0.5 = 0.7. The cases at 1 and -3.5 show that it is held at both ends.
    for (Case c : {Case{1, 0.4f}, Case{0, 0.4f}, Case{-1, 0.7f}, Case{-2, 1}, Case{-3.5f, 1}}) {
        s.fingerMove({0, c.y});
        s.step();
        EXPECT_NEAR(scaleOf(toy.gameObject()), c.scale, 1e-5) << "at y " << c.y;
    }
}

TEST(ItemMover, TheDragStopsAtTheTopOfTheBackgroundAroundTheCameraWhileXFollows) {
    Scenario s;
    SceneKit kit(s.world(), {40, 8});  // half height 4
    Interactable& kite = kit.thing("Kite", {0, 1});
    kit.finish();
    s.step();
    s.fingerDown({0, 1});
    s.step();
    s.fingerMoveScreen({1000, 723});  // the very top of the screen, y 5 in the world
    s.step();
    // The finger is a unit above the background's edge at 4. Only the height is held back; x still
    // has to match the finger's.
    EXPECT_FLOAT_EQ(kite.transform().position().y, 4.f);
    EXPECT_NEAR(kite.transform().position().x, kit.camera->screenToWorldPoint({1000, 723, 0}).x, 1e-4);
}

TEST(ItemMover, GlassesAndHatsTakeAFlatUnitScaleAtPickUp) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& glasses = kit.thing("Glasses", {0, 1});
    glasses.gameObject().tag = "glasses";
    glasses.transform().setLocalScale({0.3f, 0.3f, 0.3f});
    kit.finish();
    s.step();
    s.fingerDown({0, 1});
    s.step();
    // The scale of 0.3 is replaced outright, z included. It lasts only until the next move, when
    // the height rule takes over and gives 0.7 at y -1.
    EXPECT_EQ(glasses.transform().localScale(), Vec3(1, 1, 0));
    s.fingerMove({0, -1});
    s.step();
    EXPECT_NEAR(scaleOf(glasses.gameObject()), 0.7f, 1e-5);
}

TEST(ItemMover, ABoxGetsOneFrozenBodyHoweverOftenItIsPickedUp) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& box = kit.thing("Parcel", {0, 1});
    box.gameObject().tag = "box";
    kit.finish();
    s.step();
    for (int i = 0; i < 2; ++i) {
        // Both rounds press the same spot, so the wait after each lift has to be long enough for
        // the parcel to settle and come to rest before it is picked up again.
        s.drag({0, 1}, {0, 1.2f}, 2);
        s.run(0.6f);
    }
    auto bodies = box.gameObject().getComponents<Rigidbody2D>();
    // A body added at each pick-up without looking for an earlier one would make two here.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->constraints, static_cast<uint32_t>(FreezeAll));
}

TEST(ItemMover, ALiftWithNothingHeldReleasesTheCameraAfterTheSettlingMoment) {
    Scenario s;
    SceneKit kit(s.world());
    kit.finish();
    s.step();
    CameraController::stop = true;  // as a press elsewhere would leave it
    s.fingerDown({5, 0});
    s.step();
    s.fingerUp();
    s.step();
    // The lock outlasts the lift by a moment, so it must still be on one step later and gone after
    // a further 0.06 seconds.
    EXPECT_TRUE(CameraController::stop);
    s.run(0.06f);
    EXPECT_FALSE(CameraController::stop);
}

TEST(ItemMover, AThingTakenRightAfterALiftOnTheEmptyWallStaysInTheHand) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& ball = kit.thing("Ball", {2, 1});
    kit.finish();
    s.step();
    // When this tap's settling moment runs out, it must not clear the hold that the next press has
    // taken in the meantime.
    s.tap({-3, 3});  // nothing there; the lift's settling moment is still running
    s.fingerDown({2, 1});
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem == &ball.gameObject());
    // Ten steps last longer than the settling moment, so its end falls inside this drag. The
    // finger moves 0.3 a step, from x 2 to -1.
    for (int i = 1; i <= 10; ++i) {
        s.fingerMove({2 - 0.3f * i, 1});
        s.step();
    }
    EXPECT_TRUE(ItemMover::selectedItem == &ball.gameObject()) << "still held";
    EXPECT_TRUE(CameraController::stop);
    EXPECT_NEAR(ball.transform().position().x, -1, 1e-3);
    s.fingerUp();
    s.run(0.1f);
    EXPECT_FALSE(ItemMover::selectedItem);
    EXPECT_FALSE(CameraController::stop);
}

TEST(ItemMover, TheThingsOwnAreasCannotCatchItWhileItIsCarried) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& tray = kit.thing("Tray", {0, 1}, 0, nullptr, {2, 1});
    GameObject& top = kit.object("Tray Top", {0, 1}, &tray.gameObject());
    top.addComponent<BoxCollider2D>()->size = {2, 1};
    top.addComponent<PlacingObjectData>();
    // The tray is set up to be accepted by its own top. Without the collider being switched off
    // during the drag, the top would travel under the tray and be a place to land at every lift.
    SceneKit::accepts(tray, *top.getComponent<PlacingObjectData>());
    // The floor reaches from y -5 to -1, so the lift at y -2 is over it.
    kit.ground({0, -3}, {40, 4});
    kit.finish();
    s.step();
    s.fingerDown({0, 1});
    s.step();
    EXPECT_FALSE(top.getComponent<Collider2D>()->enabled());
    s.fingerMove({0, -2});
    s.step();
    s.fingerUp();
    s.run(0.1f);
    EXPECT_EQ(tray.transform().parent(), nullptr) << "landed on the floor, not in its own area";
    // The area must work again after landing, or nothing could be put on the tray from then on.
    EXPECT_TRUE(top.getComponent<Collider2D>()->enabled());
}

TEST(ItemMover, PickedUpAgainMidGlideTheThingStaysWithTheFingerAndThatGlideNeverArrives) {
    Scenario s;
    SceneKit kit(s.world());
    PlacingObjectData& shelf = kit.area("Shelf", {4, 2}, {3, 1.5f}, {{0, 0, 0}});
    Interactable& apple = kit.thing("Apple", {-3, 2});
    SceneKit::accepts(apple, shelf);
    kit.finish();
    s.step();
    int arrivals = 0;
    shelf.OnObjectPlaced.addUnowned(&arrivals, nullptr, [&](Transform*) { ++arrivals; });

    // The shelf's area spans x 2.5 to 5.5 with its point at 4. Letting go at 3.2 is inside the
    // area but 0.8 short of the point, which leaves a glide to interrupt.
    s.drag({-3, 2}, {3.2f, 2}, 6);
    s.run(0.1f);  // the settling moment is over and the glide onto the point has begun
    // Without a running glide the rest of the test would only repeat an ordinary pick-up.
    ASSERT_TRUE(Tween::isTweening(apple.transform()));
    // The place is read at this moment because the apple is moving; its set-up place would no
    // longer be under the finger.
    Vec3 caught = apple.transform().position();
    s.fingerDown(caught);
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem == &apple.gameObject());
    s.fingerMove({-2, 1});
    s.step();
    s.run(0.3f);  // the old glide would have pulled it onto the shelf by now
    EXPECT_NEAR(apple.transform().position().x, -2, 0.05f);
    EXPECT_NEAR(apple.transform().position().y, 1, 0.05f);
    // An arrival reported now would tell listeners that the apple is on the shelf while it is in
    // the hand.
    EXPECT_EQ(arrivals, 0);
}

TEST(ItemMover, ACancelledTouchLetsTheThingGoWhereItIsAndLeavesTheRoomFreeToScroll) {
    struct Case {
        const char* what;
        Vec3 cancelledAt;
        bool onShelf;
    };
    // The shelf's area covers x 2.5 to 5.5 and y 1.25 to 2.75. The first point lies inside it and
    // the second far outside, so one apple should be placed and the other sent back.
    for (const Case& c :
         {Case{"over the shelf", {4, 2.2f}, true}, Case{"over the empty wall", {-6, 3}, false}}) {
        Scenario s;
        SceneKit kit(s.world());
        kit.camera->gameObject().addComponent<CameraController>();
        PlacingObjectData& shelf = kit.area("Shelf", {4, 2}, {3, 1.5f}, {{0, 0, 0}});
        Interactable& apple = kit.thing("Apple", {-2, 2});
        SceneKit::accepts(apple, shelf);
        kit.finish();
        s.step();
        s.fingerDown({-2, 2});
        s.step();
        s.fingerMove(c.cancelledAt);
        s.step();
        s.fingerCancel();  // the window lost focus mid-drag
        s.step();
        // The times are added up so that both outcomes are at rest: settled, glided home if need
        // be, and done bouncing.
        s.run(0.1f + Interactable::kHomeGlideSeconds + TouchFeel::kBounceSeconds);

        EXPECT_FALSE(ItemMover::selectedItem) << c.what;
        EXPECT_FALSE(CameraController::stop) << c.what;
        EXPECT_EQ(apple.getComponent<SpriteRenderer>()->sortingLayerName, "Default")
            << c.what << ": not left in the air";
        if (c.onShelf) {
            EXPECT_EQ(apple.transform().parent(), shelf.arrayOfPoints[0].get()) << c.what;
        } else {
            EXPECT_LT(Vec3::distance(apple.transform().position(), Vec3(-2, 2, 0)), 1e-4f)
                << c.what << ": home";
        }
        // The next drag, on the empty wall, scrolls the room and takes nothing along.
        const Vec3 appleNow = apple.transform().position();
        s.fingerDownScreen({900, 650});
        s.step();
        s.fingerMoveScreen({700, 650});
        s.step();
        // The finger goes 200 pixels to the left. With about 72 pixels to a unit that is some 2.8
        // units, so the camera must have gone more than 2 to the right.
        EXPECT_GT(kit.camera->transform().position().x, 2.f) << c.what;
        // Compared exactly, since an apple still tied to the finger would have moved with this
        // drag.
        EXPECT_EQ(apple.transform().position(), appleNow) << c.what;
        s.fingerUp();
        s.step();
    }
}

// The room the child goes to next: wide enough to scroll.
const char* kNextRoom = R"({"scene": "Next Room", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5}, {"type": "CameraController"}]},
  {"name": "Background", "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [40, 10]},
    {"type": "MainScript", "bgTransform": "Background"}]}
]})";

TEST(ItemMover, LeavingTheSceneMidDragLeavesTheNextSceneFreeToScroll) {
    Scenario s;
    ASSERT_TRUE(s.loadFile("content/scenes/playroom.json"));
    s.step(2);
    Vec3 apple = s.get("Room/Apple").transform().position();
    s.fingerDown(apple);
    s.step();
    s.fingerMove(apple + Vec3(1, 1, 0));
    s.step();
    ASSERT_TRUE(CameraController::stop);

    // The finger has not been lifted, so no ordinary end of a drag has run. The lock and the held
    // thing are static and outlive the scene, and have to be cleared by the change itself.
    ASSERT_TRUE(s.loadText(kNextRoom));  // e.g. the back key, with the apple still held
    EXPECT_FALSE(CameraController::stop);
    EXPECT_FALSE(ItemMover::selectedItem);
    // This lift belongs to the drag of the old scene and must not lock the new room or take
    // anything in it.
    s.fingerUp();
    s.step();
    s.fingerDownScreen({900, 300});
    s.step();
    s.fingerMoveScreen({700, 300});
    s.step();
    EXPECT_GT(Camera::main()->transform().position().x, 2.f) << "the new room scrolls under the finger";
}

TEST(ItemMover, AFingerThatComesDownWhileTheLetGoThingSettlesCannotCarryIt) {
    // The new finger comes down in the settling moment after the lift, moves
    // to the view's right edge (where a carried thing takes the room along)
    // and stays there.
    Scenario s;
    SceneKit kit(s.world());
    kit.camera->gameObject().addComponent<CameraController>();
    Interactable& apple = kit.thing("Apple", {-2, 2});
    kit.finish();
    s.step();
    s.drag({-2, 2}, {-1, 2}, 4);
    // If the settling were already over, the second finger would be an ordinary new touch and the
    // case would go untested.
    ASSERT_TRUE(ItemMover::instance->isBusy()) << "still settling";
    // The second finger has its own number, 1, so it cannot be mistaken for the first one coming
    // back.
    s.fingerDownScreen({900, 400}, 1);
    s.step();
    s.fingerMoveScreen({1270, 400}, 1);
    // Half a second at the edge gives a wrongly carried apple time to pull the room along, and a
    // released one time to get home.
    s.run(0.5f);

    EXPECT_LT(Vec3::distance(apple.transform().position(), {-2, 2, 0}), 1e-3f)
        << "let go on the empty wall it goes home, not along with the new finger";
    EXPECT_FALSE(ItemMover::selectedItem);
    // The view must not have moved at all, neither scrolled by the new finger nor taken along at
    // the edge.
    EXPECT_FLOAT_EQ(Camera::main()->transform().position().x, 0.f);
    s.fingerUp(1);
    s.step();
}

}  // namespace
}  // namespace pb::test
