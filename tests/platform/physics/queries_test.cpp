// Overlap and ray queries: order, layers, exact shapes, and colliders that
// are switched off or moved by their transforms.
#include <limits>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Queries = PhysicsTest;
using Strings = std::vector<std::string>;

TEST_F(Queries, OverlapsComeInCreationOrderWhateverTheEnableOrderOrPlace) {
    auto* first = box("first", {5, 5});
    box("second", {-0.3f, 0});
    box("third", {0.2f, 0.1f});
    world.step(kFrame);
    // Re-enabling and moving the oldest one puts it last in Box2D's own
    // lists; the query still lists it first.
    first->setEnabled(false);
    first->setEnabled(true);
    first->transform().setPosition(Vec3(0.3f, 0));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 0.1f)), (Strings{"first", "second", "third"}));
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0})), (Strings{"first", "second", "third"}));
    EXPECT_EQ(Physics2D::overlapCircle({0, 0}, 0.1f), first);
}

TEST_F(Queries, LayerMasksSelectLayersAndTheDefaultSkipsIgnoreRaycast) {
    box("plain", {0, 0}, {1, 1}, 0);
    box("item", {0, 0}, {1, 1}, Layers::nameToLayer("InteractableObject"));
    box("hidden", {0, 0}, {1, 1}, Layers::nameToLayer("Ignore Raycast"));
    box("floor", {0, 0}, {1, 1}, Layers::nameToLayer("Ground"));
    struct Case {
        LayerMask mask;
        Strings found;
    };
    for (const auto& [mask, found] : {
             Case{Physics2D::kDefaultRaycastLayers, {"plain", "item", "floor"}},
             Case{LayerMask{}, {"plain", "item", "hidden", "floor"}},
             Case{LayerMask::getMask({"InteractableObject"}), {"item"}},
             Case{LayerMask::getMask({"Ground", "Default", "no such layer"}), {"plain", "floor"}},
             Case{LayerMask(0), {}},
         }) {
        EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 0.1f, mask)), found) << mask.value;
        EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0}, mask)), found) << mask.value;
        EXPECT_EQ(names(Physics2D::raycastAll({0, 3}, {0, -1}, -1, mask)), found) << mask.value;
    }
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 0.1f)), (Strings{"plain", "item", "floor"}));
}

TEST_F(Queries, LayerNames) {
    EXPECT_EQ(Layers::nameToLayer("Ground"), 10);
    EXPECT_EQ(Layers::nameToLayer("Character"), 9);
    EXPECT_EQ(Layers::layerToName(5), "UI");
    EXPECT_EQ(Layers::nameToLayer("Shelves"), -1);
    EXPECT_EQ(Layers::nameToLayer(""), -1);  // unnamed slots are not found by an empty name
    EXPECT_EQ(Layers::layerToName(40), "");
    Layers::define(12, "Shelves");
    EXPECT_EQ(Layers::nameToLayer("Shelves"), 12);
    EXPECT_EQ(LayerMask::getMask({"Shelves", "Water"}).value, (1u << 12) | (1u << 4));
    Layers::define(12, "");
}

TEST_F(Queries, ShapesAreTestedExactlyNotByTheirBoxes) {
    box("box", {0, 0});      // corner at (0.5, 0.5)
    circle("ball", {5, 0});  // radius 0.5
    struct Case {
        Vec2 centre;
        float radius;
        Strings found;
    };
    for (const auto& [centre, radius, found] : {
             Case{{0.6f, 0.6f}, 0.12f, {}},  // off the corner by 0.141
             Case{{0.6f, 0.6f}, 0.15f, {"box"}},
             Case{{0.75f, 0}, 0.245f, {}},  // Box2D's polygon skin must not count
             Case{{0.75f, 0}, 0.2501f, {"box"}},
             Case{{0, 0}, 0, {"box"}},       // a point inside
             Case{{5.4f, 0.4f}, 0.05f, {}},  // in the ball's box, off the ball
             Case{{5.4f, 0.4f}, 0.07f, {"ball"}},
         })
        EXPECT_EQ(names(Physics2D::overlapCircleAll(centre, radius)), found)
            << centre.x << "," << centre.y << " r " << radius;
    EXPECT_TRUE(Physics2D::overlapPointAll({5.4f, 0.4f}).empty());
    EXPECT_EQ(names(Physics2D::overlapPointAll({0.5f, 0.5f})), Strings{"box"});  // the corner itself
}

TEST_F(Queries, ConcavePolygonIsHitOnlyWhereItIs) {
    auto* l = object("L", {0, 0})->addComponent<PolygonCollider2D>();
    l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    EXPECT_EQ(names(Physics2D::overlapPointAll({1.5f, 0.5f})), Strings{"L"});
    EXPECT_EQ(names(Physics2D::overlapPointAll({0.5f, 1.5f})), Strings{"L"});
    EXPECT_TRUE(Physics2D::overlapPointAll({1.5f, 1.5f}).empty());  // the notch
    EXPECT_TRUE(Physics2D::overlapCircleAll({1.6f, 1.6f}, 0.5f).empty());
    EXPECT_FALSE(l->overlapPoint({1.5f, 1.5f}));
    EXPECT_TRUE(l->overlapPoint({0.2f, 1.8f}));
    // One collider however many pieces: listed once.
    EXPECT_EQ(names(Physics2D::overlapCircleAll({1, 1}, 0.3f)), Strings{"L"});
    EXPECT_EQ(world.system<PhysicsWorld2D>()->fixtureCount(), 2u);
    // New points through the setter count at the next query; points written
    // in place count after the next step.
    l->setPoints({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_EQ(names(Physics2D::overlapPointAll({1.5f, 1.5f})), Strings{"L"});
    EXPECT_EQ(world.system<PhysicsWorld2D>()->fixtureCount(), 1u);
    l->points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    world.step(kFrame);
    EXPECT_TRUE(Physics2D::overlapPointAll({1.5f, 1.5f}).empty());
    EXPECT_EQ(names(Physics2D::overlapPointAll({0.5f, 0.5f})), Strings{"L"});
}

TEST_F(Queries, TriggersAreFound) {
    box("area", {0, 0})->isTrigger = true;
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 0.1f)), Strings{"area"});
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0})), Strings{"area"});
    EXPECT_EQ(names(Physics2D::raycastAll({0, 2}, {0, -1})), Strings{"area"});
}

TEST_F(Queries, SwitchedOffCollidersHaveEmptyBoundsAndAreHitByNothing) {
    struct Way {
        const char* name;
        void (*off)(BoxCollider2D&);
        void (*on)(BoxCollider2D&);
    };
    for (const Way& way : {
             Way{"collider disabled", [](BoxCollider2D& c) { c.setEnabled(false); },
                 [](BoxCollider2D& c) { c.setEnabled(true); }},
             Way{"object inactive", [](BoxCollider2D& c) { c.gameObject().setActive(false); },
                 [](BoxCollider2D& c) { c.gameObject().setActive(true); }},
             Way{"parent inactive",
                 [](BoxCollider2D& c) { c.transform().parent()->gameObject().setActive(false); },
                 [](BoxCollider2D& c) { c.transform().parent()->gameObject().setActive(true); }},
         }) {
        SCOPED_TRACE(way.name);
        GameObject* parent = object("parent", {0, 0});
        auto* c = object("thing", {2, 0}, &parent->transform())->addComponent<BoxCollider2D>();
        world.step(kFrame);
        way.off(*c);
        EXPECT_TRUE(c->bounds().isEmpty());
        EXPECT_FALSE(c->overlapPoint({2, 0}));
        EXPECT_TRUE(Physics2D::overlapCircleAll({2, 0}, 0.2f, LayerMask{}).empty());
        EXPECT_TRUE(Physics2D::overlapPointAll({2, 0}, LayerMask{}).empty());
        EXPECT_TRUE(Physics2D::raycastAll({2, 5}, {0, -1}, -1, LayerMask{}).empty());
        world.step(kFrame);
        EXPECT_TRUE(Physics2D::overlapPointAll({2, 0}, LayerMask{}).empty());
        way.on(*c);
        EXPECT_EQ(c->bounds().center, Vec3(2, 0, 0));
        EXPECT_EQ(Physics2D::overlapPointAll({2, 0}).size(), 1u);
        world.destroyImmediate(parent);
    }
}

// Replaces a collider the way a clothing piece does after a change of
// picture, and looks at what a query finds in the same frame.
class Replacer : public Component {
public:
    std::vector<Collider2D*> found;
    void update() override {
        World::current()->destroy(getComponent<BoxCollider2D>());
        gameObject().addComponent<BoxCollider2D>()->size = {2, 2};
        found = Physics2D::overlapPointAll(transform().position().xy());
    }
};

TEST_F(Queries, ColliderDestroyedThisFrameIsNoLongerFound) {
    auto* old = box("piece", {0, 0});
    auto* replacer = old->gameObject().addComponent<Replacer>();
    world.step(kFrame);
    ASSERT_EQ(replacer->found.size(), 1u);
    EXPECT_NE(replacer->found[0], old);
    EXPECT_EQ(replacer->found[0]->bounds().extents.x, 1.f);
}

TEST_F(Queries, BoundsAndShapesFollowTheTransform) {
    auto* c = box("plank", {0, 0}, {2, 1});
    world.step(kFrame);
    auto expectBounds = [&](Vec3 centre, Vec3 extents) {
        Bounds2 b = c->bounds();
        EXPECT_NEAR(b.center.x, centre.x, 1e-4f);
        EXPECT_NEAR(b.center.y, centre.y, 1e-4f);
        EXPECT_NEAR(b.extents.x, extents.x, 1e-4f);
        EXPECT_NEAR(b.extents.y, extents.y, 1e-4f);
    };
    expectBounds({0, 0}, {1, 0.5f});

    // Moved by its transform: bounds and queries see the new place at once,
    // without a physics step.
    c->transform().setPosition(Vec3(3, 1));
    expectBounds({3, 1}, {1, 0.5f});
    EXPECT_EQ(names(Physics2D::overlapPointAll({3.9f, 1})), Strings{"plank"});
    EXPECT_TRUE(Physics2D::overlapPointAll({0, 0}).empty());

    c->transform().setRotation(Quat::aroundZ(90));
    expectBounds({3, 1}, {0.5f, 1});
    EXPECT_EQ(names(Physics2D::overlapPointAll({3, 1.9f})), Strings{"plank"});
    EXPECT_TRUE(Physics2D::overlapPointAll({3.9f, 1}).empty());

    c->transform().setRotation(Quat::aroundZ(45));
    float e = 1.5f * std::sqrt(0.5f);
    expectBounds({3, 1}, {e, e});

    // Scale of a parent, with an offset on the collider.
    c->transform().setRotation(Quat::identity());
    GameObject* holder = object("holder", {0, 0});
    holder->transform().setLocalScale(Vec3(2, 3, 1));
    c->transform().setParent(&holder->transform(), false);
    c->transform().setLocalPosition(Vec3(1, 0));
    c->offset = {0.5f, 0};
    expectBounds({3, 0}, {2, 1.5f});
    EXPECT_EQ(names(Physics2D::overlapPointAll({4.9f, 1.4f})), Strings{"plank"});
    EXPECT_TRUE(c->overlapPoint({1.1f, -1.4f}));
    EXPECT_FALSE(c->overlapPoint({0.9f, 0}));

    // A mirrored parent (turned about y) flips the shape without losing it.
    holder->transform().setLocalScale(Vec3(1, 1, 1));
    holder->transform().setRotation(Quat::euler(0, 180, 0));
    expectBounds({-1.5f, 0}, {1, 0.5f});
    EXPECT_EQ(names(Physics2D::overlapPointAll({-2.4f, 0.4f})), Strings{"plank"});
}

TEST_F(Queries, CircleRadiusFollowsTheLargerScale) {
    auto* c = circle("ball", {0, 0}, 0.5f);
    c->transform().setLocalScale(Vec3(1, -3, 1));
    EXPECT_NEAR(c->bounds().extents.x, 1.5f, 1e-5f);
    EXPECT_EQ(names(Physics2D::overlapPointAll({1.4f, 0})), Strings{"ball"});
    c->setRadius(0.1f);
    EXPECT_TRUE(Physics2D::overlapPointAll({1.4f, 0}).empty());
}

TEST_F(Queries, FlattenedShapeIsOutOfReachUntilScaledBack) {
    auto* c = box("card", {0, 0});
    auto* ball = circle("ball", {3, 0});
    c->transform().setLocalScale(Vec3(0, 1, 1));  // a shrink tween at its end
    ball->transform().setLocalScale(Vec3(0, 0, 1));
    EXPECT_TRUE(Physics2D::overlapCircleAll({0, 0}, 0.2f).empty());
    EXPECT_TRUE(Physics2D::overlapPointAll({3, 0}).empty());
    world.step(kFrame);
    c->transform().setLocalScale(Vec3(1, 1, 1));
    ball->transform().setLocalScale(Vec3(1, 1, 1));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 0.2f)), Strings{"card"});
    EXPECT_EQ(names(Physics2D::overlapPointAll({3, 0})), Strings{"ball"});
}

TEST_F(Queries, RayHitsComeByDistanceThenCreationOrder) {
    box("low", {0, -4});
    box("tie b", {-0.3f, -2});
    box("high", {0, 0});
    box("tie a", {0.3f, -2});  // same top as "tie b", created later
    box("beside", {3, 0});
    auto hits = Physics2D::raycastAll({0, 3}, {0, -3});  // length of the direction plays no part
    ASSERT_EQ(names(hits), (Strings{"high", "tie b", "tie a", "low"}));
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.y, 1.f, 1e-4f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hits[3].distance, 6.5f, 1e-4f);
    EXPECT_EQ(names(Physics2D::raycastAll({0, 3}, {0, -1}, 4)), Strings{"high"});
    EXPECT_EQ(Physics2D::raycast({0, 3}, {0, -1}).collider->name(), "high");
    EXPECT_TRUE(Physics2D::raycastAll({0, 3}, {0, 0}).empty());
    EXPECT_FALSE(Physics2D::raycast({0, 3}, {0, 1}));
}

TEST_F(Queries, RayStartingInsideAColliderHitsItFirstAtDistanceZero) {
    box("ground", {0, -1}, {10, 2.6f});
    box("item", {0, 0.2f});  // the thing itself, the ray starts at its centre
    box("below", {0, -5});
    auto hits = Physics2D::raycastAll({0, 0.2f}, {0, -1});
    ASSERT_EQ(names(hits), (Strings{"ground", "item", "below"}));
    EXPECT_EQ(hits[0].distance, 0.f);
    EXPECT_EQ(hits[1].distance, 0.f);
    EXPECT_NEAR(hits[2].distance, 4.7f, 1e-4f);
    // Limited to no length at all, only the containing ones remain.
    EXPECT_EQ(names(Physics2D::raycastAll({0, 0.2f}, {0, -1}, 0)), (Strings{"ground", "item"}));
}

// Numbers no scene makes but a hostile input script or a bad camera can:
// queries find nothing at them instead of reaching Box2D, whose ray cast
// asserts on a ray of no length and whose polygons contain every NaN point.
TEST_F(Queries, PointsAndRaysThatAreNotFiniteFindNothingAndNeverAbort) {
    auto* all = box("all", {0, 0}, {20, 20});
    world.step(kFrame);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (Vec2 p : {Vec2{nan, 0}, Vec2{0, nan}, Vec2{inf, 0}, Vec2{-inf, 1}, Vec2{0, -inf}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_TRUE(Physics2D::overlapPointAll(p).empty());
        EXPECT_TRUE(Physics2D::overlapCircleAll(p, 0.5f).empty());
        EXPECT_TRUE(Physics2D::raycastAll(p, {0, -1}).empty());
        EXPECT_TRUE(Physics2D::raycastAll({0, 3}, p).empty()) << "as a direction";
        EXPECT_FALSE(all->overlapPoint(p));
    }
    EXPECT_TRUE(Physics2D::overlapCircleAll({0, 0}, nan).empty());
    EXPECT_TRUE(Physics2D::overlapCircleAll({0, 0}, inf).empty());
    EXPECT_TRUE(Physics2D::raycastAll({0, 3}, {0, -1}, nan).empty());
    // Finite but so far out that the ray's end rounds onto its start, or so
    // short that its length squared is zero: only what holds the start.
    EXPECT_TRUE(Physics2D::raycastAll({4.7e36f, 0}, {-1, 0}).empty());
    EXPECT_TRUE(Physics2D::raycastAll({std::numeric_limits<float>::max(), 0}, {1, 0}, 1e38f).empty());
    EXPECT_EQ(names(Physics2D::raycastAll({0, 3}, {0, -1}, 1e-30f)), Strings{"all"});
    // An endless ray is the unlimited one.
    EXPECT_EQ(names(Physics2D::raycastAll({0, 30}, {0, -1}, inf)), Strings{"all"});
}

}  // namespace
}  // namespace physics_test
