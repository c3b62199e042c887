// Placing areas: their points and derived draw order, and the companion that
// tilts, sprinkles and hums a thing while it is held.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Builds small scenes in code with SceneKit, steps them with Scenario and reads the outcome
// straight from the components. Fields are set before kit.finish(), which hands the root objects
// to the world, and the first step() follows it, so areas and things start with their settings in
// place. The cases cover where an area's drawing order comes from, how it gathers its points, and
// what holding a thing does to its angle, particles and looping sound.
TEST(PlacingArea, DrawOrderComesFromTheReferenceTheMeshWinningOrFromTheSceneInManualMode) {
    Scenario s;
    SceneKit kit(s.world());
    GameObject& seat = kit.object("Seat", {0, 0});
    auto* seatSprite = seat.addComponent<SpriteRenderer>();
    seatSprite->sortingOrder = 20;
    seatSprite->sortingLayerName = "Character_Layer";
    auto* arm = kit.object("Arm", {0, 0}).addComponent<SkinnedSpriteMesh>();
    arm->sortingOrder = 31;
    PlacingObjectData& both = kit.area("Both", {0, 0}, {1, 1});
    both.objectForReference_SP = seatSprite;
    both.objectForReference_SMI = arm;
    PlacingObjectData& spriteOnly = kit.area("Sprite Only", {0, 0}, {1, 1});
    spriteOnly.objectForReference_SP = seatSprite;
    PlacingObjectData& manual = kit.area("Manual", {0, 0}, {1, 1});
    manual.isManualMode = true;
    manual.sortingOrderOfPlacingObject = 40;
    manual.objectForReference_SP = seatSprite;
    PlacingObjectData& none = kit.area("None", {0, 0}, {1, 1});
    none.sortingOrderOfPlacingObject = 7;
    none.sortingLayerNameOfPlacingObject = "PopUp_Layer";
    kit.finish();
    s.step();
    // An area draws one above its reference: the mesh gives 31 + 1 although the sprite says 20,
    // and the sprite alone gives 20 + 1. Manual mode returns its own 40 despite having a sprite.
    EXPECT_EQ(both.getSortingOrderToPlace(), 32);
    EXPECT_EQ(spriteOnly.getSortingOrderToPlace(), 21);
    EXPECT_EQ(manual.getSortingOrderToPlace(), 40);
    EXPECT_EQ(none.getSortingOrderToPlace(), 7);
    EXPECT_EQ(spriteOnly.getSortingLayerNameToPlace(), "Character_Layer");
    EXPECT_EQ(none.getSortingLayerNameToPlace(), "PopUp_Layer")
        << "without a reference the scene's layer stands";
    seatSprite->sortingOrder = 50;  // follows the reference at each read
    EXPECT_EQ(spriteOnly.getSortingOrderToPlace(), 51);
    // The kit does not set myCollider2D, so the area must have found its own box by itself.
    EXPECT_TRUE(both.myCollider2D && both.myCollider2D->isTrigger);
}

TEST(PlacingArea, TakesItsPointsFromItsChildrenAtEachEnableAndAPlacedThingIsNeverAPoint) {
    Scenario s;
    SceneKit kit(s.world());
    PlacingObjectData& bench = kit.area("Bench", {0, 2}, {5, 1});
    bench.isAutoGet = true;
    for (int i = 0; i < 3; ++i)
        kit.object("Spot " + std::to_string(i), {-1.5f + 1.5f * i, 2}, &bench.gameObject());
    Interactable& cat = kit.thing("Cat", {0, -3});
    SceneKit::accepts(cat, bench);
    kit.finish();
    s.step();
    ASSERT_EQ(bench.arrayOfPoints.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bench.arrayOfPoints[i]->gameObject().name, "Spot " + std::to_string(i));

    // Letting go at x 0.1 is nearest to Spot 1 at x 0; the spots stand at -1.5, 0 and 1.5.
    s.drag({0, -3}, {0.1f, 2}, 6);
    s.run(0.4f);
    ASSERT_EQ(cat.transform().parent(), bench.arrayOfPoints[1].get());
    // The second enable gathers the points again, now with the cat below Spot 1. A size of 4 would
    // mean the cat was taken for a point.
    bench.gameObject().setActive(false);
    bench.gameObject().setActive(true);
    EXPECT_EQ(bench.arrayOfPoints.size(), 3u);
}

TEST(HeldEffect, TiltsSprinklesAndHumsWhileHeldAndTiltsBackWhenLetGo) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& shaker = kit.thing("Salt", {-2, 1});
    shaker.transform().setEulerAngles({0, 0, 10});
    GameObject& grains = kit.object("Grains", {-2, 1.5f}, &shaker.gameObject());
    auto* ps = grains.addComponent<ParticleSystem>();
    auto* effect = shaker.gameObject().addComponent<InteractableEventHandler>();
    effect->rotationAngle = 120;
    effect->grainPS = ps;
    effect->soundToPlay = std::make_shared<AudioClip>(AudioClip{"shake"});
    kit.finish();
    s.step();
    auto angle = [&] { return shaker.transform().eulerAngles().z; };

    s.fingerDown({-2, 1});
    s.step();
    EXPECT_TRUE(ps->isPlaying());
    ASSERT_TRUE(kit.sounds->loopSource->clip);
    EXPECT_EQ(kit.sounds->loopSource->clip->name, "shake");
    s.run(0.25f);
    // Strictly between 10 and 120 partway through, so the tilt is a movement and not a jump.
    EXPECT_GT(angle(), 20.f);
    EXPECT_LT(angle(), 119.f);
    s.run(0.3f);
    EXPECT_NEAR(angle(), 120.f, 0.5f);

    s.fingerUp();
    s.step();
    s.run(0.05f);  // the settling moment; the tilt back starts with the drop
    s.run(0.2f);
    // It returns to the 10 degrees set before the pick-up, not to zero.
    EXPECT_NEAR(angle(), 10.f, 0.5f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(kit.sounds->loopSource->clip);
}

}  // namespace
}  // namespace pb::test
