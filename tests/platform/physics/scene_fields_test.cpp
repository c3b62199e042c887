// The physics components as scene files give them: every public field by its
// name, body types by name, and a template copy that is a body of its own.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace physics_test {
namespace {

using namespace pb;

// Loads one scene from text and reads the fields back from the live components, then asks the
// physics queries, so a field that is parsed but ignored by the simulation shows up for
// `simulated`.
TEST(PhysicsSceneFields, EveryFieldLoadsByName) {
    test::Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "Yard", "objects": [
        {"name": "Belt", "components": [
            {"type": "BoxCollider2D", "size": [6, 0.5], "offset": [0, -0.25], "usedByEffector": true},
            {"type": "SurfaceEffector2D", "speed": 3, "forceScale": 0.8}]},
        {"name": "Box", "position": [0, 2], "components": [
            {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]], "isTrigger": true},
            {"type": "CircleCollider2D", "radius": 0.25},
            {"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0.5, "mass": 3,
             "constraints": 7, "simulated": false}]}
    ]})"));
    GameObject& belt = s.get("Belt");
    auto* shape = belt.getComponent<BoxCollider2D>();
    EXPECT_EQ(shape->size, Vec2(6, 0.5f));
    EXPECT_EQ(shape->offset, Vec2(0, -0.25f));
    EXPECT_TRUE(shape->usedByEffector);
    // Left out of the scene text, so this is the component's own default; the polygon below is the
    // one that turns it on.
    EXPECT_FALSE(shape->isTrigger);
    EXPECT_EQ(belt.getComponent<SurfaceEffector2D>()->speed, 3.f);
    // 0.8 has no exact float form, so the loaded number must round to the same float as the
    // literal.
    EXPECT_EQ(belt.getComponent<SurfaceEffector2D>()->forceScale, 0.8f);

    GameObject& box = s.get("Box");
    // Box holds two colliders, so each is fetched by its concrete type.
    auto* poly = box.getComponent<PolygonCollider2D>();
    EXPECT_EQ(poly->points.size(), 3u);
    EXPECT_TRUE(poly->isTrigger);
    EXPECT_EQ(box.getComponent<CircleCollider2D>()->radius, 0.25f);
    auto* rb = box.getComponent<Rigidbody2D>();
    EXPECT_EQ(rb->bodyType, BodyType::Kinematic);
    EXPECT_EQ(rb->gravityScale, 0.5f);
    EXPECT_EQ(rb->mass, 3.f);
    // The scene gives the constraints as a plain number, 7, which must equal the combined freeze
    // flags.
    EXPECT_EQ(rb->constraints, static_cast<uint32_t>(FreezeAll));
    // The point asked next is (0.1, 0.1) from Box's origin: inside the triangle, as 0.1 + 0.1 is
    // below 1, and inside the circle, 0.141 from its centre against a radius of 0.25. Only the
    // switched-off body can keep both out.
    EXPECT_FALSE(rb->simulated);
    // Not simulated: its shapes take part in nothing.
    EXPECT_TRUE(Physics2D::overlapPointAll({0.1f, 2.1f}, LayerMask{}).empty());
    // The belt's box spans y from -0.5 to 0 once its offset is applied, so its centre is hit
    // without any step having run.
    EXPECT_EQ(Physics2D::overlapPointAll({0, -0.25f}).size(), 1u);
}

TEST(PhysicsSceneFields, UnknownBodyTypeIsALoadError) {
    test::Scenario s;
    // The record outlives a single test, so it is emptied first; the match below can then only
    // come from this load.
    Log::clearRecorded();
    EXPECT_FALSE(s.loadText(R"({"scene": "Bad", "objects": [
        {"name": "Box", "components": [{"type": "Rigidbody2D", "bodyType": "Floaty"}]}]})"));
    EXPECT_TRUE(Log::contains("Floaty"));
}

TEST(PhysicsSceneFields, CopiesOfATemplateAreBodiesOfTheirOwn) {
    test::Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "Crates",
        "templates": {"Crate": {"components": [
            {"type": "BoxCollider2D", "size": [0.5, 0.5]},
            {"type": "Rigidbody2D", "gravityScale": 0}]}},
        "objects": [{"name": "Spawner"}]})"));
    GameObject* tmpl = s.world().findTemplate("Crate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(s.world().system<PhysicsWorld2D>()->colliderCount(), 0u);  // templates take no part
    GameObject* a = s.world().instantiate(*tmpl, Vec3(0, 0), Quat::identity());
    GameObject* b = s.world().instantiate(*tmpl, Vec3(3, 0), Quat::identity());
    // Gravity scale is 0, so at 1 unit a second for half a second the first copy ends near x =
    // 0.5, while the second must stay at exactly 3: velocity set on one copy must not reach the
    // other.
    a->getComponent<Rigidbody2D>()->setVelocity({1, 0});
    s.run(0.5f);
    EXPECT_NEAR(a->transform().position().x, 0.5f, 0.05f);
    EXPECT_EQ(b->transform().position().x, 3.f);
    // Two copies, and the template itself is still not counted.
    EXPECT_EQ(s.world().system<PhysicsWorld2D>()->colliderCount(), 2u);
    EXPECT_EQ(a->getComponent<BoxCollider2D>()->size, Vec2(0.5f, 0.5f));
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

using namespace pb;

// A box or circle given no size takes its picture's rectangle (a sliced
// 2 x 1 picture, pivot at the bottom for the flag), and follows the picture.
TEST(PhysicsSceneFields, CollidersWithoutASizeFitTheirPicture) {
    test::Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "Fit", "objects": [
        {"name": "Sign", "position": [0, 2], "components": [
            {"type": "SpriteRenderer", "drawMode": "Sliced", "size": [2, 1]}, {"type": "BoxCollider2D"}]},
        {"name": "Ball", "position": [5, 0], "scale": 2, "components": [
            {"type": "SpriteRenderer", "drawMode": "Sliced", "size": [1, 0.5]}, {"type": "CircleCollider2D"}]},
        {"name": "Sized", "components": [
            {"type": "SpriteRenderer", "drawMode": "Sliced", "size": [3, 3]}, {"type": "BoxCollider2D", "size": [1, 1]}]},
        {"name": "Bare", "position": [-5, 0], "components": [{"type": "BoxCollider2D"}]}
    ]})"));
    s.step();
    auto bounds = [&](const char* path) { return s.get(path).getComponent<Collider2D>()->bounds(); };
    EXPECT_EQ(bounds("Sign").size(), Vec3(2, 1, 0));
    EXPECT_EQ(bounds("Sign").center, Vec3(0, 2, 0));
    EXPECT_NEAR(bounds("Ball").extents.x, 1.f, 1e-5f);  // half the longer side, scaled by 2
    // A size given in the scene wins over the 3 x 3 picture.
    EXPECT_EQ(bounds("Sized").size(), Vec3(1, 1, 0));
    // With no picture to fit, the box falls back to 1 x 1.
    EXPECT_EQ(bounds("Bare").size(), Vec3(1, 1, 0));

    // The picture changes (a cloth folded): the collider follows at once when asked.
    auto* sign = s.get("Sign").getComponent<SpriteRenderer>();
    sign->size = {1, 3};
    s.get("Sign").getComponent<BoxCollider2D>()->refitToPicture();
    EXPECT_EQ(bounds("Sign").size(), Vec3(1, 3, 0));
    // The sign now covers x from -0.5 to 0.5 and y from 0.5 to 3.5. The first point lies above the
    // old top of 2.5, the second inside the old half width of 1 but outside the new one, so each
    // fails if the old shape is kept.
    EXPECT_EQ(Physics2D::overlapPointAll({0, 3.4f}, LayerMask{}).size(), 1u);
    EXPECT_TRUE(Physics2D::overlapPointAll({0.8f, 2}, LayerMask{}).empty());
}

}  // namespace
}  // namespace physics_test
