// Rigid bodies: falling and landing, constraints, bodies added and removed at
// run time, mass, and the conveyor belt.
#include "physics_fixture.h"

namespace physics_test {
namespace {

using Bodies = PhysicsTest;
using Strings = std::vector<std::string>;

TEST_F(Bodies, FallingCrateLandsOnStaticBoxWithOneCollisionEnter) {
    std::vector<std::string> log;
    auto* ground = box("ground", {0, 0}, {10, 1});
    auto* crate = box("crate", {0, 3});
    auto* rb = crate->gameObject().addComponent<Rigidbody2D>();
    auto* groundLog = ground->gameObject().addComponent<ContactLog>();
    // Both listeners write into one list, so the test checks the order of the calls between the
    // two objects as well as their number.
    groundLog->log = &log;
    groundLog->prefix = "ground: ";
    auto* crateLog = crate->gameObject().addComponent<ContactLog>();
    crateLog->log = &log;
    crateLog->prefix = "crate: ";

    run(0.3f);
    EXPECT_LT(crate->transform().position().y, 3.f);  // written back while it falls
    EXPECT_TRUE(log.empty());
    run(1.7f);
    // The ground's top is at 0.5 and the crate reaches 0.5 below its centre, so it rests at 1. The
    // margin leaves room for the solver's small gap or overlap.
    EXPECT_NEAR(crate->transform().position().y, 1.f, 0.03f);
    EXPECT_NEAR(rb->velocity().y, 0.f, 0.05f);
    // The crate has lain there for a good while by now, yet each side is told just once.
    EXPECT_EQ(log, (Strings{"ground: hit crate", "crate: hit ground"}));
    // The point lies above the ground's top, so finding the crate shows that queries see the shape
    // where the body has taken it.
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 1})), Strings{"crate"});

    // Lifted by its transform, it leaves the ground and falls back.
    log.clear();
    crate->transform().setPosition(Vec3(0, 4));
    world.step(kFrame);
    world.step(kFrame);
    EXPECT_EQ(log, (Strings{"ground: part crate", "crate: part ground"}));
    // The body must take over the position set on the transform; if it wrote its own back instead,
    // the crate would be near 1 again.
    EXPECT_GT(crate->transform().position().y, 3.5f);
    run(2);
    EXPECT_NEAR(crate->transform().position().y, 1.f, 0.03f);
}

TEST_F(Bodies, ConstraintsHoldTheirAxes) {
    struct Case {
        const char* name;
        uint32_t constraints;
        // What each case expects: a frozen axis stands still while the others go on moving.
        bool xMoves, yMoves, turns;
    };
    for (const Case& c : {
             Case{"none", ConstraintsNone, true, true, true},
             Case{"freeze x", FreezePositionX, false, true, true},
             Case{"freeze y", FreezePositionY, true, false, true},
             Case{"freeze rotation", FreezeRotation, true, true, false},
             Case{"freeze all", FreezeAll, false, false, false},
         }) {
        SCOPED_TRACE(c.name);
        auto* body = box(c.name, {0, 10});
        auto* rb = body->gameObject().addComponent<Rigidbody2D>();
        rb->constraints = c.constraints;  // set directly, as scene files and the game do
        // Every axis gets a push, so one that stands still does so because of its constraint.
        rb->setVelocity({3, 3});
        rb->setAngularVelocity(90);
        run(0.5f);
        Vec3 p = body->transform().position();
        float angle = body->transform().eulerAngles().z;
        // Free x covers 3 * 0.5 = 1.5 units. Free y rises by the same less what gravity takes
        // back, hence its smaller bound.
        EXPECT_EQ(std::abs(p.x) > 0.5f, c.xMoves) << p.x;
        EXPECT_EQ(std::abs(p.y - 10) > 0.1f, c.yMoves) << p.y;
        // Half a second at 90 degrees a second gives about 45. Angles run from 0 to 360, so a tiny
        // backward turn reads as nearly 360 and must count as no turn.
        EXPECT_EQ(angle > 1 && angle < 359, c.turns) << angle;
        // Compared exactly, because a frozen axis may not drift even by a rounding error.
        if (!c.xMoves) {
            EXPECT_EQ(p.x, 0.f);
        }
        if (!c.yMoves) {
            EXPECT_EQ(p.y, 10.f);
        }
        // Removed at once, since the next case puts its box at the same spot and the two would
        // push each other.
        world.destroyImmediate(&body->gameObject());
    }
}

TEST_F(Bodies, FrozenBodyStaysWhereTheGamePutsIt) {
    auto* crate = box("crate", {0, 5});
    auto* rb = crate->gameObject().addComponent<Rigidbody2D>();
    run(0.5f);
    ASSERT_LT(crate->transform().position().y, 4.5f);
    // The crate is already falling here; the speed it has gathered must not carry it on from the
    // place it is put next.
    rb->setConstraints(FreezeAll);
    crate->transform().setPosition(Vec3(2, 6));  // a tween moving it
    run(0.5f);
    EXPECT_EQ(crate->transform().position(), Vec3(2, 6, 0));
    EXPECT_EQ(names(Physics2D::overlapPointAll({2, 6})), Strings{"crate"});
    // Written straight to the field, so the change has to be noticed without a setter and the
    // resting body has to start falling again.
    rb->constraints = ConstraintsNone;
    run(0.3f);
    EXPECT_LT(crate->transform().position().y, 6.f);
}

TEST_F(Bodies, BodyAddedAtRunTimeTakesTheCollidersAlongAndGivesThemBack) {
    box("ground", {0, 0}, {10, 1});
    auto* crate = box("crate", {0, 3});
    // The lid sits on a child object 0.7 above the crate's centre, with a collider but no body of
    // its own.
    auto* lid = object("lid", {0, 3.7f}, &crate->transform())->addComponent<BoxCollider2D>();
    lid->size = {1, 0.4f};
    run(0.5f);
    EXPECT_EQ(crate->transform().position().y, 3.f);  // static: nothing moves it

    auto* rb = crate->gameObject().addComponent<Rigidbody2D>();
    // The child's collider belongs to the nearest body above it, here the one just added to its
    // parent.
    EXPECT_EQ(lid->attachedRigidbody(), rb);
    run(1.5f);
    EXPECT_NEAR(crate->transform().position().y, 1.f, 0.03f);
    // The lid keeps its offset from the crate: 1 + 0.7 = 1.7.
    EXPECT_NEAR(lid->transform().position().y, 1.7f, 0.03f);
    // Ground, crate and lid. Handing a collider over to a body must not leave its old fixed shape
    // behind as a fourth.
    EXPECT_EQ(world.system<PhysicsWorld2D>()->colliderCount(), 3u);
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 1.7f})), Strings{"lid"});

    // Without the body they are fixed shapes again that follow their transforms.
    world.destroy(rb);
    world.step(kFrame);
    EXPECT_EQ(crate->getComponent<Rigidbody2D>(), nullptr);
    EXPECT_EQ(lid->attachedRigidbody(), nullptr);
    crate->transform().setPosition(Vec3(3, 3));
    run(0.5f);
    // Exact again: with the body gone, nothing pulls the crate down from where it was put.
    EXPECT_EQ(crate->transform().position(), Vec3(3, 3, 0));
    EXPECT_EQ(names(Physics2D::overlapPointAll({3, 3.7f})), Strings{"lid"});
    EXPECT_EQ(names(Physics2D::overlapPointAll({3, 3})), Strings{"crate"});
    EXPECT_EQ(world.system<PhysicsWorld2D>()->colliderCount(), 3u);
}

TEST_F(Bodies, KinematicBodyMovesByItsVelocityOnly) {
    auto* lift = box("lift", {0, 0});
    auto* rb = lift->gameObject().addComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Kinematic;
    rb->setVelocity({1, 0});
    run(1);
    EXPECT_NEAR(lift->transform().position().x, 1.f, 0.05f);
    // Gravity does not act on a kinematic body, so its height stays exactly 0.
    EXPECT_EQ(lift->transform().position().y, 0.f);
}

TEST_F(Bodies, MassComesFromTheFieldNotTheShape) {
    Physics2D::setGravity({0, 0});
    // Four times the area of the small box but the default mass, while the small one is given 4.
    // Mass taken from the shapes would swap the two results.
    auto* big = box("big", {0, 0}, {2, 2});
    auto* small = box("small", {5, 0});
    auto* bigBody = big->gameObject().addComponent<Rigidbody2D>();
    auto* smallBody = small->gameObject().addComponent<Rigidbody2D>();
    smallBody->mass = 4;
    world.step(Time::fixedDeltaTime());  // shapes built
    bigBody->addForce({10, 0});
    smallBody->addForce({10, 0});
    world.step(Time::fixedDeltaTime());  // exactly one fixed step
    // One step of force gives force / mass * step: 10 / 1 for the big box and 10 / 4 = 2.5 for the
    // small one.
    EXPECT_NEAR(bigBody->velocity().x, 10.f * Time::fixedDeltaTime(), 1e-4f);
    EXPECT_NEAR(smallBody->velocity().x, 2.5f * Time::fixedDeltaTime(), 1e-4f);
}

TEST_F(Bodies, BeltCarriesWhatLiesOnIt) {
    struct Case {
        const char* name;
        bool ball;
        bool itemFirst;  // created before the belt: the other side of Box2D's contact
        float speed;
        bool usedByEffector;
        int direction;  // expected sign of the item's movement
    };
    for (const Case& c : {
             Case{"crate", false, false, 2, true, +1},
             Case{"crate made first", false, true, 2, true, +1},
             Case{"crate backwards", false, false, -2, true, -1},
             Case{"crate made first backwards", false, true, -2, true, -1},
             Case{"ball", true, false, 2, true, +1},
             Case{"ball made first", true, true, 2, true, +1},
             Case{"belt stopped", false, false, 0, true, 0},
             Case{"collider not used by the effector", false, false, 2, false, 0},
         }) {
        SCOPED_TRACE(c.name);
        // A belt or item left from an earlier case would otherwise lie in the way of this one.
        World fresh;  // each case in its own world
        registerEngineSystems(fresh);
        auto makeItem = [&] {
            GameObject* g = fresh.createObject("item");
            // The belt's top is at 0.25 and the item reaches 0.5 below its centre, so it drops
            // only 0.05 before it rests at 0.75.
            g->transform().setPosition(Vec3(0, 0.8f));
            if (c.ball)
                g->addComponent<CircleCollider2D>()->radius = 0.5f;
            else
                g->addComponent<BoxCollider2D>();
            return g->addComponent<Rigidbody2D>();
        };
        // Creation order decides which of the two shapes comes first in the contact, and the push
        // must point the same way either way round.
        Rigidbody2D* item = c.itemFirst ? makeItem() : nullptr;
        GameObject* belt = fresh.createObject("belt");
        auto* beltShape = belt->addComponent<BoxCollider2D>();
        beltShape->size = {40, 0.5f};
        beltShape->usedByEffector = c.usedByEffector;
        belt->addComponent<SurfaceEffector2D>()->speed = c.speed;
        if (!item) item = makeItem();
        for (int i = 0; i < 90; ++i) fresh.step(kFrame);
        float x = item->transform().position().x;
        if (c.direction == 0) {
            EXPECT_NEAR(x, 0.f, 0.05f);
        } else {
            // Multiplying by the expected sign lets one bound serve both directions. A ball can
            // roll under the belt's push instead of being dragged along, so less is asked of it.
            EXPECT_GT(x * c.direction, c.ball ? 0.3f : 1.5f);
            if (!c.ball) {
                // A crate ends up at the belt's own speed, sign included.
                EXPECT_NEAR(item->velocity().x, c.speed, 0.2f);
            }
        }
        EXPECT_NEAR(item->transform().position().y, 0.75f, 0.05f);  // resting on the belt
    }
}

}  // namespace
}  // namespace physics_test
