// Presses and releases on a thing's own collider reach its components; of
// several things under the finger the one drawn on top is meant.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "scenario.h"

using namespace pb;

namespace {
// Sends finger presses through the scene and counts which component hears them, then checks which
// camera counts as the main one. The Presses fixture puts a camera into each world, and its button
// helper builds objects with a collider to hit, a renderer that gives the drawing order and a
// PressCounter. Tests tap or move the finger at world places and compare the counts, which add up
// over a whole test. The camera test stands apart and switches cameras on and off.
class PressCounter : public Component {
public:
    int downs = 0, ups = 0;
    void onPointerDown() override { ++downs; }
    void onPointerUp() override { ++ups; }
};

struct Presses : ::testing::Test {
    pb::test::Scenario s;
    void SetUp() override { s.world().createObject("Main Camera")->addComponent<Camera>(); }
    // The collider decides whether the finger hits, the renderer's layer and order only which of
    // several hits wins. The one-unit box reaches half a unit to each side of its place.
    PressCounter* button(const char* name, Vec3 at, int order, const char* layer = "Default") {
        GameObject* g = s.world().createObject(name);
        g->transform().setPosition(at);
        g->addComponent<BoxCollider2D>()->setSize({1, 1});
        auto* r = g->addComponent<SpriteRenderer>();
        r->sortingOrder = order;
        r->sortingLayerName = layer;
        return g->addComponent<PressCounter>();
    }
};
}  // namespace
PB_COMPONENT(PressCounter, Component) {}

TEST_F(Presses, APressAndReleaseReachTheThingUnderTheFinger) {
    auto* a = button("A", {0, 0, 0}, 0);
    auto* b = button("B", {3, 0, 0}, 0);
    s.tap({0.2f, 0.1f, 0});
    EXPECT_EQ(a->downs, 1);
    EXPECT_EQ(a->ups, 1);
    EXPECT_EQ(b->downs + b->ups, 0);
    s.tap({6, 0, 0});  // nothing there
    // The sum still holds the one press from the first tap, so the tap on empty space added
    // nothing.
    EXPECT_EQ(a->downs + b->downs, 1);
}

TEST_F(Presses, TheReleaseGoesToThePressedThingEvenAwayFromIt) {
    auto* a = button("A", {0, 0, 0}, 0);
    s.fingerDown({0, 0, 0});
    s.step();
    // Well outside the box, which ends at 0.5, so the release can reach the button only because
    // the press was remembered.
    s.fingerMove({5, 0, 0});
    s.step();
    s.fingerUp();
    s.step();
    EXPECT_EQ(a->ups, 1);
}

TEST_F(Presses, OfOverlappingThingsTheOneDrawnOnTopIsPressed) {
    auto* low = button("Low", {0, 0, 0}, 50);
    auto* high = button("High", {0.3f, 0, 0}, 10, "PopUp_Layer");
    auto* mid = button("Mid", {0.1f, 0, 0}, 90);
    // The point lies inside all three boxes, which span -0.5 to 0.5, -0.2 to 0.8 and -0.4 to 0.6.
    s.tap({0.2f, 0, 0});
    EXPECT_EQ(high->downs, 1) << "a later sorting layer is on top whatever the order";
    EXPECT_EQ(low->downs + mid->downs, 0);
    high->gameObject().setActive(false);
    s.tap({0.2f, 0, 0});
    // With the top one inactive the other two share a layer, so order decides: 90 beats 50.
    EXPECT_EQ(mid->downs, 1);
    EXPECT_EQ(low->downs, 0);
}

TEST(Cameras, TheMainCameraIsTheTaggedOneWhileItIsOnThenTheFirstOther) {
    pb::test::Scenario s;
    World& w = s.world();
    // Created before the tagged camera, so the next check shows that the tag outweighs the order
    // of creation.
    Camera* plain = w.createObject("Side Camera")->addComponent<Camera>();
    GameObject* mainObj = w.createObject("Main Camera");
    mainObj->tag = "MainCamera";
    Camera* tagged = mainObj->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), tagged);
    mainObj->setActive(false);
    EXPECT_EQ(Camera::main(), plain);
    // It stays off for the rest of the test, so no other camera can stand in after the tagged one
    // is destroyed.
    plain->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    mainObj->setActive(true);
    EXPECT_EQ(Camera::main(), tagged);
    w.destroy(mainObj);
    s.step();
    EXPECT_EQ(Camera::main(), nullptr) << "a destroyed camera is never handed out";
}
