// Point and circle queries read the colliders from a grid kept as fixtures
// are built and moved, and a moved collider far from every query waits for
// the next one that may meet it. These cases check that a crowd that
// changes in every way a scene changes is found exactly as a look at each
// collider's own shape finds it.
#include <array>
#include <random>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Strings = std::vector<std::string>;

class QueryGrid : public PhysicsTest {
protected:
    std::vector<Ref<Collider2D>> all;

    // The distance from `p` to the shape of an unturned box or a circle
    // (negative inside a circle, zero inside a box).
    static float distanceTo(const Collider2D& c, Vec2 p) {
        const Bounds2 b = c.bounds();
        if (dynamic_cast<const CircleCollider2D*>(&c)) return (p - b.center.xy()).length() - b.extents.x;
        const float dx = std::max({b.min().x - p.x, 0.f, p.x - b.max().x});
        const float dy = std::max({b.min().y - p.y, 0.f, p.y - b.max().y});
        return std::sqrt(dx * dx + dy * dy);
    }

    // What a circle query must find, by looking at every collider; false
    // when one lies too near the circle's edge to tell in floats.
    bool expected(Vec2 p, float r, LayerMask mask, Strings& out) const {
        std::vector<Collider2D*> found;
        for (const Ref<Collider2D>& ref : all) {
            Collider2D* c = ref.get();
            if (!c || c->isDestroyPending() || !c->isActiveAndEnabled() ||
                !mask.contains(c->gameObject().layer))
                continue;
            if (Rigidbody2D* body = c->attachedRigidbody(); body && !body->simulated) continue;
            const Bounds2 b = c->bounds();
            if (b.extents.x < 0.01f || b.extents.y < 0.01f) continue;  // flattened: out of reach
            const float d = distanceTo(*c, p);
            if (std::abs(d - r) < 2e-3f) return false;
            if (d <= r) found.push_back(c);
        }
        std::sort(found.begin(), found.end(),
                  [](Collider2D* a, Collider2D* b) { return a->creationOrder() < b->creationOrder(); });
        for (Collider2D* c : found) out.push_back(c->name());
        return true;
    }
};

TEST_F(QueryGrid, FindsWhatEachShapeCoversWhileTheCrowdMovesGrowsAndGoes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-12, 12), y(-6, 6), size(0.2f, 2.5f);
    const int item = Layers::nameToLayer("InteractableObject");
    // Boxes and circles of many sizes, a floor far wider than a cell, and a
    // wall far out.
    for (int i = 0; i < 150; ++i) {
        const std::string name = "thing " + std::to_string(i);
        if (i % 5 == 0)
            all.emplace_back(circle(name, {x(random), y(random)}, size(random) / 2));
        else
            all.emplace_back(
                box(name, {x(random), y(random)}, {size(random), size(random)}, i % 3 ? 0 : item));
    }
    all.emplace_back(box("floor", {0, -5}, {60, 2}));
    all.emplace_back(box("far wall", {9000, 0}, {1, 40}));
    world.step(kFrame);

    auto any = [&]() -> Collider2D* {
        for (int tries = 0; tries < 20; ++tries)
            if (Collider2D* c = all[random() % all.size()].get(); c && !c->isDestroyPending()) return c;
        return nullptr;
    };
    // Where things went, then where they were: a press where a thing went
    // must find it before any press where it was has brought it up to date.
    std::vector<Vec2> wentTo, cameFrom;
    auto change = [&](int round) {
        wentTo.clear();
        cameFrom.clear();
        // Many moves in a round, more than wait for a query at once.
        for (int i = 0; i < (round % 3 == 0 ? 90 : 6); ++i) {
            Collider2D* c = any();
            if (!c) continue;
            cameFrom.push_back(c->transform().position().xy());
            c->transform().setPosition(Vec3(x(random), y(random), 0));
            wentTo.push_back(c->transform().position().xy());
        }
        if (Collider2D* c = any()) c->transform().setLocalScale(Vec3(1.7f, 0.6f, 1));
        if (Collider2D* c = any()) c->transform().setLocalScale(Vec3(0, 0, 1));  // out of reach
        if (Collider2D* a = any(), *b = any(); a && b && !b->transform().isChildOf(&a->transform()))
            a->transform().setParent(&b->transform(), true);  // goes along with b from now on
        if (Collider2D* c = any()) c->setEnabled(!c->enabled());
        if (Collider2D* c = any()) c->gameObject().setActive(round % 2 == 0);
        if (Collider2D* c = any()) c->gameObject().layer = c->gameObject().layer == item ? 0 : item;
        if (round == 4)
            if (Collider2D* c = any()) world.destroy(&c->gameObject());
        // A body that comes or goes brings every collider up to date: only in
        // some rounds, so that others are asked while moved ones wait.
        if (round % 4 != 1) return;
        if (Collider2D* c = any(); c && !c->getComponent<Rigidbody2D>()) {
            auto* body = c->gameObject().addComponent<Rigidbody2D>();
            body->bodyType = round % 2 ? BodyType::Kinematic : BodyType::Dynamic;
            body->setConstraints(FreezeRotation);  // stays unturned as it falls
        }
        if (Collider2D* c = any())
            if (auto* body = c->getComponent<Rigidbody2D>()) body->simulated = !body->simulated;
        // A moving box, moved by the step itself.
        for (int i = 0; i < 3; ++i)
            if (Collider2D* c = any(); c && c->getComponent<Rigidbody2D>())
                c->getComponent<Rigidbody2D>()->bodyType = BodyType::Dynamic;
    };

    int asked = 0;
    for (int round = 0; round < 12; ++round) {
        change(round);
        // Some rounds are asked before the next step, some after it.
        if (round % 2) world.step(kFrame);
        std::vector<Vec2> at = wentTo;
        at.insert(at.end(), cameFrom.begin(), cameFrom.end());
        for (int i = 0; i < 40; ++i) at.push_back({x(random), y(random)});
        at.push_back({9000, 3});
        for (size_t i = 0; i < at.size(); ++i) {
            const float r = std::array{0.f, 0.1f, 0.6f}[i % 3];
            const LayerMask mask = i % 4 == 3 ? LayerMask::getMask({"InteractableObject"}) : LayerMask{};
            Strings want;
            if (!expected(at[i], r, mask, want)) continue;
            ++asked;
            EXPECT_EQ(names(Physics2D::overlapCircleAll(at[i], r, mask)), want)
                << "round " << round << " at " << at[i].x << ", " << at[i].y << " r " << r;
            if (r == 0.f) {
                EXPECT_EQ(names(Physics2D::overlapPointAll(at[i], mask)), want)
                    << "round " << round << " at " << at[i].x << ", " << at[i].y;
            }
        }
    }
    EXPECT_GT(asked, 500);
}

TEST_F(QueryGrid, AThingMovedAwayFromEveryPressIsFoundWhereItWentAndNotWhereItWas) {
    auto* cup = box("cup", {0, 0});
    box("plate", {5, 0});
    world.step(kFrame);
    cup->transform().setPosition(Vec3(-6, 0, 0));
    // A press at the plate does not need the cup: it waits, where it was in Box2D.
    EXPECT_EQ(names(Physics2D::overlapPointAll({5, 0})), (Strings{"plate"}));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({-6.4f, 0}, 0.2f)), (Strings{"cup"}));
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0})), (Strings{}));
    // Moved again while it waits, then looked for along a ray across both places.
    cup->transform().setPosition(Vec3(-6, 3, 0));
    box("far", {20, 0});
    world.step(kFrame);
    cup->transform().setPosition(Vec3(0, 3, 0));
    EXPECT_EQ(names(Physics2D::overlapPointAll({20, 0})), (Strings{"far"}));
    EXPECT_EQ(names(Physics2D::raycastAll({-6, 10}, {0, -1})), (Strings{}));
    EXPECT_EQ(names(Physics2D::raycastAll({0, 10}, {0, -1})), (Strings{"cup"}));
}

}  // namespace
}  // namespace physics_test
