// Scrolling a wide scene under the finger, inside the background's edges,
// and holding still while something else is being dragged.
#include <gtest/gtest.h>

#include "../core/scene_kit.h"
#include "harness/scenario.h"
#include "platform/input/input.h"

namespace pb::test {
namespace {

// A view of 1280x723 pixels at orthographic size 5 is 5 * 1280 / 723 units
// either side of the camera.
const float kHalfView = 5.f * 1280.f / 723.f;
const float kPixelsPerUnit = 723.f / 10.f;

// `fromX` in world units from the view's centre.
void swipeOn(Scenario& s, float fromX, float dx, int frames = 8) {
    Vec2 from(640 + fromX * kPixelsPerUnit, 600);
    s.fingerDownScreen(from);
    s.step();
    for (int i = 1; i <= frames; ++i) {
        s.fingerMoveScreen({from.x + dx * kPixelsPerUnit * static_cast<float>(i) / frames, 600});
        s.step();
    }
    s.fingerUp();
    s.step();
}

class CameraScroll : public ::testing::Test {
protected:
    void SetUp() override {
        SceneKit kit(s.world(), {30, 10});  // edges at -15 and 15
        kit.camera->gameObject().addComponent<CameraController>();
        kit.thing("Ball", {1, -2});
        kit.finish();
        s.step();
        cam = &kit.camera->transform();
    }
    // Drags a finger across the empty wall by `dx` world units of screen travel
    // (in pixels, so the moving view does not bend the path).
    void swipe(float fromX, float dx) { swipeOn(s, fromX, dx); }
    float camX() const { return cam->position().x; }
    Scenario s;
    Transform* cam = nullptr;
};

TEST_F(CameraScroll, LimitsKeepTheViewInsideTheBackground) {
    ASSERT_TRUE(CameraController::instance);
    EXPECT_NEAR(CameraController::instance->minimumX(), -15 + kHalfView, 1e-4);
    EXPECT_NEAR(CameraController::instance->maximumX(), 15 - kHalfView, 1e-4);
}

TEST_F(CameraScroll, TheViewFollowsTheFingerTheOtherWayUntilTheEdgeAndStaysAtZMinusTen) {
    swipe(2, -2);  // finger 2 to the left: the camera goes 2 to the right
    EXPECT_NEAR(camX(), 2, 0.02f);
    EXPECT_FLOAT_EQ(cam->position().z, -10);
    swipe(0, 2);
    EXPECT_NEAR(camX(), 0, 0.02f);
    swipe(0, 8);  // past the left edge
    EXPECT_NEAR(camX(), -15 + kHalfView, 1e-4);
    swipe(4, -8);
    swipe(4, -8);
    EXPECT_NEAR(camX(), 15 - kHalfView, 1e-4);
}

TEST_F(CameraScroll, HeldStillWhileAThingIsDraggedAndTheReleaseEndsTheScroll) {
    float before = camX();
    s.drag({1, -2}, {-3, -2}, 8);  // the ball, not the wall
    EXPECT_FLOAT_EQ(camX(), before);
    s.run(0.1f);
    EXPECT_FALSE(CameraController::stop);
    EXPECT_FALSE(CameraController::instance->isScrolling());
}

TEST_F(CameraScroll, AScrollHeldByTheLockResumesMeasuredFromWhereItBegan) {
    s.fingerDownScreen({640 + 3 * kPixelsPerUnit, 600});
    s.step();
    CameraController::stop = true;
    s.fingerMoveScreen({640 + 2 * kPixelsPerUnit, 600});
    s.step();
    EXPECT_FLOAT_EQ(camX(), 0);
    CameraController::stop = false;
    s.fingerMoveScreen({640 + 1.5f * kPixelsPerUnit, 600});  // 1.5 units from where it began
    s.step();
    EXPECT_NEAR(camX(), 1.5f, 0.02f);
    s.fingerUp();
    s.step();
}

TEST_F(CameraScroll, AThingHeldAtAnEdgeTakesTheRoomThatWayGentlyThenFasterUpToItsLimit) {
    struct Case {
        const char* edge;
        float screenX;  // within a finger's width of the edge
        float limit;
    };
    for (const Case& c : {Case{"right", 1280 - 30, 15 - kHalfView}, Case{"left", 25, -15 + kHalfView}}) {
        Transform& ball = s.get("Ball").transform();
        s.fingerDown(ball.position());
        s.step();
        s.fingerMoveScreen({c.screenX, 300});
        s.step();
        const float start = camX();
        s.run(0.5f);
        const float firstHalfSecond = std::abs(camX() - start);
        s.run(0.5f);
        const float secondHalfSecond = std::abs(camX() - start) - firstHalfSecond;
        EXPECT_GT(firstHalfSecond, 0.3f) << c.edge;
        EXPECT_LT(firstHalfSecond, 2.f) << c.edge << ": gently at first";
        EXPECT_GT(secondHalfSecond, firstHalfSecond * 1.2f) << c.edge << ": then faster";
        EXPECT_NEAR(ball.position().x, Camera::main()->screenToWorldPoint({c.screenX, 300, 0}).x, 1e-3)
            << c.edge << ": the ball stays under the finger";
        s.run(4.f);
        EXPECT_NEAR(camX(), c.limit, 1e-4) << c.edge << ": and no further than the room goes";

        s.fingerMoveScreen({640, 300});  // back to the middle: the room holds still
        s.step();
        const float held = camX();
        s.run(0.3f);
        EXPECT_FLOAT_EQ(camX(), held) << c.edge;
        s.fingerUp();
        s.run(0.1f + Interactable::kHomeGlideSeconds + 0.3f);
    }
}

TEST_F(CameraScroll, AThingHeldAwayFromTheEdgesLeavesTheRoomStill) {
    s.fingerDown({1, -2});
    s.step();
    s.fingerMoveScreen({1280 - 120, 300});  // beyond a finger's width of the edge
    s.step();
    s.run(1.f);
    EXPECT_FLOAT_EQ(camX(), 0);
    s.fingerUp();
    s.step();
}

struct EverywhereButton : EventSystem::Provider {
    bool isPointerOverControl(Vec2) const override { return true; }
    bool hasSelectedControl() const override { return false; }
};

TEST_F(CameraScroll, APressOnAButtonStartsNoScroll) {
    EverywhereButton button;
    EventSystem::setProvider(&button);
    swipe(2, -3);
    EventSystem::setProvider(nullptr);
    EXPECT_FLOAT_EQ(camX(), 0);
}

TEST(CameraScrollNarrow, ABackgroundNarrowerThanTheViewPinsTheCameraToALimit) {
    Scenario s;
    SceneKit kit(s.world(), {10, 10});
    kit.camera->gameObject().addComponent<CameraController>();
    kit.finish();
    s.step();
    swipeOn(s, 0, -2, 4);
    EXPECT_NEAR(kit.camera->transform().position().x, -5 + kHalfView, 1e-4) << "the minimum wins below it";
}

}  // namespace
}  // namespace pb::test
