// A landing reads the scene through the World's lists of what is enabled,
// only near where the thing can land, with boxes kept from the last decision.
// These cases check that it decides exactly as a walk of the whole scene
// does, in crowds that change between decisions.
#include <gtest/gtest.h>

#include <random>

#include "core/box_grid.h"
#include "core/landing_spot.h"
#include "scenario.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Every item of `all` whose box touches `box`, by looking at each.
std::vector<int> touching(const std::vector<std::pair<int, Bounds2>>& all, const Bounds2& box) {
    std::vector<int> out;
    for (const auto& [id, b] : all)
        if (b.intersects(box)) out.push_back(id);
    return out;
}

TEST(BoxGrid, HandsOutEveryBoxThatTouchesTheAskedOneExactlyOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(-30, 30), size(0, 2);
    std::vector<std::pair<int, Bounds2>> all;
    for (int i = 0; i < 600; ++i) all.push_back({i, Bounds2(Vec3(at(random), at(random) / 3, 0), Vec3(size(random), size(random), 0))});
    all.push_back({600, Bounds2(Vec3(0, 0, 0), Vec3(40, 8, 0))});              // a background
    all.push_back({601, Bounds2(Vec3(3, 1, 0), Vec3(0, 0, 0))});               // a point
    all.push_back({602, Bounds2(Vec3(1, 1, 0), Vec3(-1, 2, 0))});              // turned inside out
    all.push_back({603, Bounds2(Vec3(std::nanf(""), 0, 0), Vec3(1, 1, 0))});  // not a number
    all.push_back({604, Bounds2(Vec3(2, 0, 0), Vec3(1, 1, 0))});
    all.push_back({605, Bounds2(Vec3(4, 0, 0), Vec3(1, 1, 0))});  // touches 604 at one edge
    const BoxGrid<std::pair<int, Bounds2>> grid(all, [](const auto& e) { return e.second; });
    std::vector<Bounds2> asks{Bounds2(Vec3(3, 0, 0), Vec3(0, 0, 0)), Bounds2(Vec3(0, 0, 0), Vec3(100, 100, 0)),
                              Bounds2(Vec3(200, 0, 0), Vec3(1, 1, 0)), Bounds2(Vec3(0, 0, 0), Vec3(-1, -1, 0))};
    for (int i = 0; i < 200; ++i) asks.push_back(Bounds2(Vec3(at(random), at(random) / 3, 0), Vec3(size(random), size(random), 0)));
    for (const Bounds2& box : asks) {
        std::vector<int> handed;
        grid.forEachNear(box, [&](const auto& e) {
            if (e.second.intersects(box)) handed.push_back(e.first);
        });
        std::sort(handed.begin(), handed.end());
        EXPECT_EQ(handed, touching(all, box)) << box.center.x << ", " << box.center.y;
        std::vector<int> seen;
        grid.forEachNear(box, [&](const auto& e) { seen.push_back(e.first); });
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "handed out twice";
    }
}

// A crowded floor of things of many sizes and orders, some holding others,
// some on the drag layer, one switched off.
struct Crowd {
    static constexpr int kThings = 40;
    Scenario s;
    SceneKit kit{s.world()};
    std::vector<Interactable*> things;

    explicit Crowd(unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> x(-9, 9), y(-4.6f, -0.5f), size(0.3f, 1.5f);
        kit.ground({0, -1}, {40, 5}).getComponent<BoxCollider2D>()->offset = {0, -1.5f};
        GameObject& sofa = kit.object("Sofa", {1, -2});
        auto* sofaPicture = sofa.addComponent<SpriteRenderer>();
        sofaPicture->drawMode = SpriteDrawMode::Sliced;
        sofaPicture->size = {4, 1.5f};
        sofaPicture->sortingOrder = 60;
        for (int i = 0; i < kThings; ++i) {
            Vec3 at(x(random), y(random), 0);
            GameObject* holder = i % 9 == 4 ? &things[size_t(i - 1)]->gameObject() : nullptr;
            Interactable& t = kit.thing("Thing " + std::to_string(i), at, int(random() % 200), holder,
                                        {size(random), size(random)});
            if (i % 11 == 3) t.gameObject().getComponent<SpriteRenderer>()->sortingLayerName = "Drag_Layer";
            if (i % 13 == 5) t.isAllowToDrag = false;
            things.push_back(&t);
        }
        kit.finish();
        s.step();
        things[7]->gameObject().setActive(false);
    }
};

struct Decision {
    Vec2 spot;
    float front, share;
    bool operator==(const Decision&) const = default;
    friend void PrintTo(const Decision& d, std::ostream* os) {
        *os << "spot (" << d.spot.x << ", " << d.spot.y << "), front " << d.front << ", seen " << d.share;
    }
};

Decision decide(Interactable& thing, float x, float fromY) {
    const float lowest = LandingSpot::lowestReachableY();
    return {LandingSpot::searchFloorSpot(thing, x, fromY, lowest), LandingSpot::frontFloorY(thing, x, fromY, lowest),
            LandingSpot::visibleShare(thing, Vec3(x, fromY, 0))};
}

TEST(LandingAmongMany, DecidesAsAWalkOfTheWholeSceneWhileTheCrowdChanges) {
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Crowd crowd(seed);
        std::mt19937 random(seed * 31);
        std::uniform_real_distribution<float> x(-9, 9), y(-4.5f, -0.5f);
        // Between rounds the crowd changes in the ways a scene does: things
        // move, change size, are put into another's hand, switched on and
        // off, swap sprites, are destroyed.
        auto pick = [&](int i) -> Interactable& { return *crowd.things[size_t(i) % crowd.things.size()]; };
        auto change = [&](int round) {
            Interactable& a = pick(round * 5);
            a.transform().setPosition(Vec3(x(random), y(random), 0));
            pick(round * 7 + 1).transform().setLocalScale(Vec3(1.6f, 1.6f, 1));
            pick(round * 3 + 2).gameObject().getComponent<SpriteRenderer>()->size = {2.5f, 0.4f};
            auto* flipped = pick(round * 3 + 20).gameObject().getComponent<SpriteRenderer>();
            flipped->flipX = !flipped->flipX;
            Interactable& moved = pick(round * 11 + 6);
            if (!a.transform().isChildOf(&moved.transform())) moved.transform().setParent(&a.transform(), true);
            GameObject& blink = pick(round * 13 + 9).gameObject();
            blink.setActive(!blink.activeSelf());
            pick(round * 17 + 12).gameObject().getComponent<SpriteRenderer>()->setEnabled(round % 2 == 0);
            if (round == 1) {
                // A leaf: what it holds would go with it.
                Interactable& gone = pick(25);
                if (gone.transform().childCount() == 0) {
                    crowd.s.world().destroy(&gone.gameObject());
                    std::erase(crowd.things, &gone);
                }
            }
            crowd.s.step();
        };
        for (int round = 0; round < 3; ++round) {
            change(round);
            // Over what just changed (grew, moved), and anywhere.
            const std::vector<Vec3> over{pick(round * 3 + 2).transform().position(),
                                         pick(round * 5).transform().position()};
            for (int d = 0; d < 4; ++d) {
                Interactable& thing = pick(round * 19 + d * 23);
                if (!thing.gameObject().activeInHierarchy()) continue;
                const float atX = d < 2 ? over[size_t(d)].x : x(random), atY = d < 2 ? over[size_t(d)].y + 0.2f : y(random);
                LandingSpot::setWalkWholeScene(true);
                const Decision walked = decide(thing, atX, atY);
                LandingSpot::setWalkWholeScene(false);
                const Decision quick = decide(thing, atX, atY);
                EXPECT_EQ(quick, walked) << thing.name() << " at " << atX << ", " << atY << " round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace pb::test
