// The draw order of a thing's stack of sprites, the depth rule of the open
// floor and the recorded set-up place.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// A thing with sprites at the given orders; the last one on an inactive child.
Interactable& stackOf(SceneKit& kit, std::vector<int> orders) {
    // The first order goes to the thing's own sprite, so the list must not be empty. With a single
    // order no child is made, and so none is inactive.
    Interactable& t = kit.thing("Stack", {0, 0.296f}, orders[0]);
    for (size_t i = 1; i < orders.size(); ++i) {
        GameObject& part = kit.object("Part " + std::to_string(i), {0, 0.3f}, &t.gameObject());
        part.addComponent<SpriteRenderer>()->sortingOrder = orders[i];
        if (i + 1 == orders.size()) part.setActive(false);
    }
    return t;
}

std::vector<int> ordersOf(const Interactable& t) {
    std::vector<int> out;
    // The argument true brings in renderers on inactive objects. The thing's own sprite comes
    // first and its parts follow, so the result lines up with the list given to stackOf.
    for (auto* r : t.gameObject().getComponentsInChildren<SpriteRenderer>(true))
        out.push_back(r->sortingOrder);
    return out;
}

TEST(SpriteStack, MovesAsOneKeepingTheGapsInactivePartsIncluded) {
    Scenario s;
    SceneKit kit(s.world());
    Interactable& t = stackOf(kit, {5, 3, 9});
    kit.finish();
    s.step();
    EXPECT_EQ(t.GetLowesetSortingOrder(), 3);
    EXPECT_EQ(t.GetHighestSortingOrder(), 9);
    t.ChangeMySortingOrderAccordingToPlace(100, "Default");
    // The lowest order, 3, lands on the asked 100, and the others shift by the same 97: 5 becomes
    // 102 and 9 becomes 106.
    EXPECT_EQ(ordersOf(t), (std::vector<int>{102, 100, 106}));
    for (auto* r : t.gameObject().getComponentsInChildren<SpriteRenderer>(true))
        EXPECT_EQ(r->sortingLayerName, "Default");
}

TEST(DepthRule, CountsHundredthsOfAUnitDownFromTheBackgroundsTopEdgeTruncatedTowardZero) {
    struct Case {
        float y;
        int lowestOrder;
    };
    // The numbers fit a height cut to whole hundredths before it is taken from the edge's 50. For
    // 0.296 that is 29, leaving 21 steps of 35; cutting the difference, 20.4, would give 20. For
    // -0.104 it is -10, leaving 60. At 0.9, above the edge, the distance of 40 counts without its
    // sign.
    for (Case c : {Case{0.296f, 21 * 35}, Case{-0.104f, 60 * 35}, Case{0.5f, 0}, Case{0.9f, 40 * 35}}) {
        Scenario s;
        SceneKit kit(s.world(), {40, 1});  // half height 0.5
        Interactable& t = stackOf(kit, {5, 3, 9});
        kit.finish();
        s.step();
        // The expected orders are all measured from this edge, so a different background height
        // would make them meaningless.
        ASSERT_FLOAT_EQ(MainScript::maxHeightFromCenter, 0.5f);
        t.transform().setPosition({1, c.y, 0});
        t.ChangeMySortingOrderAccordingToWorld();
        EXPECT_EQ(t.GetLowesetSortingOrder(), c.lowestOrder) << "at y " << c.y;
        EXPECT_EQ(t.GetHighestSortingOrder(), c.lowestOrder + 6);
        // The scale stays at 0.4 from the middle upwards and grows below it: at -0.104 it is 0.4 +
        // 0.6 * 0.052, about 0.431.
        EXPECT_FLOAT_EQ(t.transform().localScale().x, c.y >= 0 ? 0.4f : 0.4f + 0.6f * (-c.y / 2))
            << "scaled by height";
    }
}

TEST(SetUpPlace, IsRecordedOnceAndResetOnAnUntouchedThingChangesNothing) {
    Scenario s;
    SceneKit kit(s.world());
    GameObject& shelf = kit.object("Shelf", {2, 2});
    Interactable& jar = kit.thing("Jar", {2.5f, 2.4f}, 12, &shelf);
    // Scale and lock are set before the first step, so they belong to the place that ResetMe
    // restores.
    jar.transform().setLocalScale({0.9f, 0.9f, 1});
    jar.isAllowToDrag = false;
    kit.finish();
    s.step();
    EXPECT_EQ(jar.gameObject().layer, Layers::nameToLayer("InteractableObject"));
    const Vec3 local = jar.transform().localPosition();
    jar.ResetMe();
    EXPECT_EQ(jar.transform().parent(), &shelf.transform());
    EXPECT_EQ(jar.transform().localPosition(), local);
    EXPECT_EQ(jar.transform().localScale(), Vec3(0.9f, 0.9f, 1));
    EXPECT_EQ(jar.GetLowesetSortingOrder(), 12);
    EXPECT_FALSE(jar.isAllowToDrag);

    // Moved, unlocked and redrawn, it still goes back to the record.
    jar.isAllowToDrag = true;
    // The world position is kept on leaving the shelf, so parent, position, layer and order all
    // differ from the record before the reset.
    jar.transform().setParent(nullptr, true);
    jar.transform().setPosition({-3, -3, 0});
    jar.ChangeMySortingOrderAccordingToPlace(400, "Drag_Layer");
    jar.ResetMe();
    EXPECT_EQ(jar.transform().parent(), &shelf.transform());
    EXPECT_EQ(jar.transform().localPosition(), local);
    EXPECT_EQ(jar.GetLowesetSortingOrder(), 12);
    EXPECT_EQ(jar.getComponent<SpriteRenderer>()->sortingLayerName, "Default");
    EXPECT_FALSE(jar.isAllowToDrag);
}

TEST(SetUpPlace, ACopyTakenAtOnceKeepsTheTiltItsOriginalWasSetUpWith) {
    // As a spawner does: copy a thing and start dragging the copy in the
    // same frame, before the copy's own start step has run.
    Scenario s;
    SceneKit kit(s.world());
    Interactable& flag = kit.thing("Flag", {-3, 1});
    flag.transform().setEulerAngles({0, 0, 30});
    kit.finish();
    s.step();
    GameObject* copy = s.world().instantiate(flag.gameObject());
    // Six units from the original, so the press below can only meet the copy.
    copy->transform().setPosition({3, 1, 0});
    // The mover is called directly because sending the finger through the scenario would need a
    // step, and that step would run the copy's start first.
    ItemMover::instance->OnTouchBegin(kit.camera->worldToScreenPoint({3, 1, 0}));
    ASSERT_TRUE(ItemMover::selectedItem == copy);
    EXPECT_NEAR(copy->transform().eulerAngles().z, 30.f, 1e-3);
}

}  // namespace
}  // namespace pb::test
