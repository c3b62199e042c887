// What moved since the physics world last looked: the moved list, and the
// query that syncs only what is on it (and what is under it).
#include "physics_fixture.h"

namespace physics_test {
namespace {

using Moved = PhysicsTest;
using Strings = std::vector<std::string>;

std::vector<std::string> taken(Transform::MovedList& list) {
    std::vector<Transform*> moved;
    list.take(moved);
    std::vector<std::string> out;
    for (Transform* t : moved) out.push_back(t->gameObject().name);
    return out;
}

TEST_F(Moved, EachMovedTransformIsListedOnceForEveryReader) {
    GameObject* a = object("a", {0, 0});
    GameObject* b = object("b", {0, 0}, &a->transform());
    GameObject* c = object("c", {0, 0});
    Transform::MovedList first;
    a->transform().setPosition(Vec3(1, 0));
    b->transform().setLocalScale(Vec3(2, 2, 1));
    a->transform().setLocalRotation(Quat::aroundZ(10));
    a->transform().setPosition(Vec3(2, 0));
    {
        Transform::MovedList second;  // opened now: sees only what moves from now on
        c->transform().setParent(&a->transform());
        b->transform().setPosition(Vec3(0, 1));
        EXPECT_EQ(taken(second), (Strings{"c", "b"}));
        a->transform().setPosition(Vec3(3, 0));
        EXPECT_EQ(taken(first), (Strings{"a", "b", "c"}));
        EXPECT_EQ(taken(second), Strings{"a"});
    }
    EXPECT_TRUE(taken(first).empty()) << "taken already";

    // Moved and then destroyed: not handed out.
    c->transform().setPosition(Vec3(5, 5));
    b->transform().setPosition(Vec3(5, 5));
    world.destroy(b);
    world.step(kFrame);
    EXPECT_EQ(taken(first), Strings{"c"});
}

// A query syncs what moved since the last one; a parent moved carries the
// colliders of its whole subtree to their new places, and the rest stay.
TEST_F(Moved, AMovedParentTakesItsSubtreeAlongForTheNextQuery) {
    GameObject* shelf = object("shelf", {0, 0});
    GameObject* tray = object("tray", {0, 0}, &shelf->transform());
    tray->transform().setLocalPosition(Vec3(1, 0));
    auto* cup = object("cup", {0, 0}, &tray->transform())->addComponent<CircleCollider2D>();
    cup->radius = 0.25f;
    cup->transform().setLocalPosition(Vec3(0, 1));
    box("still", {10, 10});
    world.step(kFrame);
    EXPECT_EQ(names(Physics2D::overlapPointAll({1, 1})), Strings{"cup"});

    shelf->transform().setPosition(Vec3(5, 0));
    EXPECT_TRUE(Physics2D::overlapPointAll({1, 1}).empty());
    EXPECT_EQ(names(Physics2D::overlapPointAll({6, 1})), Strings{"cup"});
    shelf->transform().setLocalRotation(Quat::aroundZ(90));  // the cup swings to (4, 1)
    EXPECT_EQ(names(Physics2D::overlapCircleAll({4, 1}, 0.1f)), Strings{"cup"});
    EXPECT_EQ(names(Physics2D::raycastAll({10, 12}, {0, -1}, 5)), Strings{"still"});

    // Re-parented under something far away: found there.
    GameObject* far = object("far", {-20, 0});
    cup->transform().setParent(&far->transform(), false);
    EXPECT_EQ(names(Physics2D::overlapPointAll({-20, 1})), Strings{"cup"});
    // A shape changed through its setter with nothing moved.
    cup->transform().setParent(nullptr);
    cup->setRadius(1);
    EXPECT_EQ(names(Physics2D::overlapPointAll({-19.2f, 1})), Strings{"cup"});
}

}  // namespace
}  // namespace physics_test
