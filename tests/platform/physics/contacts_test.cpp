// Trigger and collision calls: when they come, to whom, and that the game
// may switch off or destroy things from inside them.
#include "physics_fixture.h"

namespace physics_test {
namespace {

using Strings = std::vector<std::string>;

// Destroys its own object when it enters a trigger.
class SelfDestroyer : public Component {
public:
    void onTriggerEnter(Collider2D*) override { World::current()->destroy(&gameObject()); }
};

// Destroys the object it collides with.
class Crusher : public Component {
public:
    void onCollisionEnter(const Collision2D& c) override { World::current()->destroy(c.gameObject()); }
};

class Contacts : public PhysicsTest {
protected:
    std::vector<std::string> log;

    // One fixed step per call.
    void fixedStep(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(Time::fixedDeltaTime());
    }
    ContactLog* listen(Component* c, const std::string& prefix) {
        auto* l = c->gameObject().addComponent<ContactLog>();
        l->log = &log;
        l->prefix = prefix;
        return l;
    }
    // A dynamic body that floats (no gravity), moved by its transform.
    BoxCollider2D* floater(const std::string& name, Vec2 pos) {
        auto* c = box(name, pos, {0.5f, 0.5f});
        c->gameObject().addComponent<Rigidbody2D>()->gravityScale = 0;
        return c;
    }
    BoxCollider2D* zone(const std::string& name, Vec2 pos, Vec2 size = {2, 2}) {
        auto* c = box(name, pos, size);
        c->isTrigger = true;
        return c;
    }
};

TEST_F(Contacts, TriggerEnterStayOncePerStepAndExit) {
    auto* area = zone("area", {0, 0});
    auto* thing = floater("thing", {5, 0});
    listen(area, "area: ");
    listen(thing, "thing: ");
    fixedStep(2);
    EXPECT_TRUE(log.empty());

    thing->transform().setPosition(Vec3(0.5f, 0));
    fixedStep();
    EXPECT_EQ(log,
              (Strings{"area: enter thing", "thing: enter area", "area: stay thing", "thing: stay area"}));
    log.clear();
    fixedStep(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "thing: stay area"), 3);
    EXPECT_EQ(log.size(), 6u);

    log.clear();
    thing->transform().setPosition(Vec3(5, 0));
    fixedStep();
    EXPECT_EQ(log, (Strings{"area: exit thing", "thing: exit area"}));
    log.clear();
    fixedStep(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(Contacts, MovedStaticTriggerFindsABodyAtRest) {
    box("ground", {0, 0}, {10, 1});
    auto* crate = box("crate", {0, 1});
    crate->gameObject().addComponent<Rigidbody2D>();
    auto* scanner = zone("scanner", {-6, 1}, {1, 1});
    listen(scanner, "");
    run(2);  // the crate has long come to rest
    EXPECT_TRUE(log.empty());
    scanner->transform().setPosition(Vec3(0, 1.2f));
    fixedStep();
    EXPECT_EQ(log, (Strings{"enter crate", "stay crate"}));
}

TEST_F(Contacts, KinematicBodyPassesThroughStaticTriggersOnly) {
    zone("gate", {2, 0}, {1, 4});
    box("wall", {2, 3}, {1, 1});  // solid and static: no calls with a kinematic body
    auto* cart = box("cart", {0.5f, 0}, {0.5f, 0.5f});
    auto* flag = box("flag", {0.5f, 3}, {0.5f, 0.5f});
    for (auto* c : {cart, flag}) {
        auto* rb = c->gameObject().addComponent<Rigidbody2D>();
        rb->bodyType = BodyType::Kinematic;
        rb->setVelocity({2, 0});
        listen(c, c->name() + ": ");
    }
    flag->isTrigger = true;  // a kinematic trigger meets the static wall
    fixedStep(25);           // half a second: 1 unit on, both inside
    EXPECT_EQ(std::count(log.begin(), log.end(), "cart: enter gate"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "flag: enter wall"), 1);
    EXPECT_GT(std::count(log.begin(), log.end(), "cart: stay gate"), 5);
    log.clear();
    fixedStep(50);  // one more second: both have passed
    EXPECT_EQ(std::count(log.begin(), log.end(), "cart: exit gate"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "flag: exit wall"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "cart: enter gate"), 0);
    for (auto& line : log) EXPECT_EQ(line.find("hit"), std::string::npos) << line;
}

TEST_F(Contacts, SwitchingOffAColliderInsideATriggerSendsExit) {
    auto* area = zone("area", {0, 0});
    auto* thing = floater("thing", {0, 0});
    listen(area, "area: ");
    listen(thing, "thing: ");
    fixedStep();
    log.clear();

    area->setEnabled(false);
    fixedStep(2);
    // The area's object is still active: its components hear the exit too.
    EXPECT_EQ(log, (Strings{"area: exit thing", "thing: exit area"}));

    area->setEnabled(true);
    fixedStep();
    log.clear();
    thing->gameObject().setActive(false);
    fixedStep(2);
    EXPECT_EQ(log, Strings{"area: exit thing"});
}

TEST_F(Contacts, ReshapingInsideATriggerIsNoExitAndEnter) {
    auto* area = zone("area", {0, 0});
    auto* thing = floater("thing", {0, 0});
    auto* tip = object("tip", {0, 0.5f}, &thing->transform())->addComponent<CircleCollider2D>();
    tip->radius = 0.1f;
    listen(area, "");
    fixedStep();
    EXPECT_EQ(log, (Strings{"enter thing", "stay thing", "enter tip", "stay tip"}));
    log.clear();
    // The item mover scales a dragged thing by its height every frame, and
    // parts move on their bodies: the shapes are rebuilt under the contacts.
    for (int i = 1; i <= 4; ++i) {
        thing->transform().setLocalScale(Vec3(1 + 0.1f * i, 1 + 0.1f * i, 1));
        tip->transform().setLocalPosition(Vec3(0.05f * i, 0.5f));
        fixedStep();
        EXPECT_EQ(log, (Strings{"stay thing", "stay tip"})) << "step " << i;
        log.clear();
    }
}

TEST_F(Contacts, CallsReachTheRigidBodysObjectFromAChildCollider) {
    auto* seat = zone("seat", {0, 0});
    GameObject* person = object("person", {4, 0});
    auto* rb = person->addComponent<Rigidbody2D>();
    rb->gravityScale = 0;
    object("hand", {4, 0}, &person->transform())->addComponent<BoxCollider2D>();
    listen(rb, "person: ");
    (void)seat;
    fixedStep();
    person->transform().setPosition(Vec3(0, 0));
    fixedStep();
    EXPECT_EQ(log, (Strings{"person: enter seat", "person: stay seat"}));
}

TEST_F(Contacts, DestroyingAnObjectInACallbackStopsItsLaterCalls) {
    // The thing touches two areas at once and destroys itself on the first
    // enter; nothing more is delivered for it, in this step or later.
    auto* thing = floater("thing", {5, 0});
    thing->gameObject().addComponent<SelfDestroyer>();
    listen(thing, "thing: ");
    auto* a = zone("a", {0, 0});
    auto* b = zone("b", {0.5f, 0});
    listen(a, "a: ");
    listen(b, "b: ");
    fixedStep();
    thing->transform().setPosition(Vec3(0.2f, 0));
    fixedStep();
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(world.find("thing"), nullptr);
    fixedStep(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(names(Physics2D::overlapPointAll({0.2f, 0})), (Strings{"a", "b"}));
}

TEST_F(Contacts, DestroyingTheOtherObjectInACollisionIsSafe) {
    auto* press = box("press", {0, 0}, {10, 1});
    listen(press, "press: ");
    press->gameObject().addComponent<Crusher>();
    for (float x : {-2.f, 0.f, 2.f}) {
        auto* c = box("crate", {x, 1.2f});
        c->gameObject().addComponent<Rigidbody2D>();
        listen(c, "crate: ");
    }
    run(1);
    // Every crate landed in the same step; the press hears each one and then
    // destroys it before the crate itself is told.
    EXPECT_EQ(log, (Strings{"press: hit crate", "press: hit crate", "press: hit crate"}));
    EXPECT_EQ(world.find("crate"), nullptr);
    EXPECT_EQ(world.system<PhysicsWorld2D>()->colliderCount(), 1u);
    run(0.5f);
}

}  // namespace
}  // namespace physics_test
