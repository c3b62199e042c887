// SDL's mouse, touch and key events as the game's fingers: each press begins
// and ends exactly once, touch-made mouse events are not counted twice, and
// positions land in the letterboxed game screen with the origin at the bottom
// left.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/sdl_input.h"
#include "platform/render/camera.h"
#include "scenario.h"

using namespace pb;

namespace {

// Tests hand events straight to the source's handle(), not through SDL's queue, and s.step() then
// runs the frame in which the InputSystem shows them. So each check of a touch or key comes after
// a step.
class SdlFingers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        open(1280, 723);
    }
    void TearDown() override {
        source_.reset();
        // Null when SetUp stopped before making a window; GoogleTest calls TearDown even then.
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    void open(int w, int h) {
        if (window_) SDL_DestroyWindow(window_);
        window_ = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        // The source is built on one window, so a new window needs a new source, installed in
        // place of the old one.
        source_ = std::make_shared<SdlInput>(window_, nullptr);
        s.world().system<InputSystem>()->setSource(source_);
    }
    void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the coordinates have to go into the member that matches the
        // type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        source_->handle(e);
    }
    // SDL gives finger positions as fractions of the window: 0.5 across 1280 is 640. The id ties a
    // release to its press.
    void finger(Uint32 type, float nx, float ny, SDL_FingerID id = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        source_->handle(e);
    }
    void key(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        source_->handle(e);
    }
    InputSystem& in() { return *s.world().system<InputSystem>(); }

    pb::test::Scenario s;
    SDL_Window* window_ = nullptr;
    std::shared_ptr<SdlInput> source_;
};

}  // namespace

TEST_F(SdlFingers, TheLeftButtonIsOneTouchThatBeginsAndEndsOnce) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 23);
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Began);
    // SDL counts y down from the top and the game counts up from the bottom: 723 - 23 = 700.
    EXPECT_EQ(in().getTouch(0).position, Vec2(100, 700)) << "origin at the bottom left";
    EXPECT_TRUE(in().pointerDown());
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Stationary);
    mouse(SDL_MOUSEMOTION, 150, 23);
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Moved);
    mouse(SDL_MOUSEBUTTONUP, 150, 23);
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(in().pointerUp());
    // An ended touch is still listed in its Ended frame and is gone in the next.
    s.step();
    EXPECT_EQ(in().touchCount(), 0);
    mouse(SDL_MOUSEMOTION, 300, 300);  // hovering is not touching
    s.step();
    EXPECT_EQ(in().touchCount(), 0);
}

TEST_F(SdlFingers, AClickWithinOneFrameIsStillSeen) {
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    // Press and release both came before this step, so the release has to wait a frame for the
    // game to see Began and then Ended.
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Began);
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlFingers, TouchesCountOnceThoughSdlAlsoSendsMouseEventsForThem) {
    finger(SDL_FINGERDOWN, 0.5f, 0.5f);
    // The mouse event SDL makes from the same touch, marked by SDL_TOUCH_MOUSEID; the count must
    // stay at 1.
    mouse(SDL_MOUSEBUTTONDOWN, 640, 361, SDL_TOUCH_MOUSEID);
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_NEAR(in().getTouch(0).position.x, 640, 1);
    EXPECT_NEAR(in().getTouch(0).position.y, 361.5f, 1);
    finger(SDL_FINGERDOWN, 0.1f, 0.9f, 2);
    s.step();
    EXPECT_EQ(in().touchCount(), 2);
    finger(SDL_FINGERUP, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONUP, 640, 361, SDL_TOUCH_MOUSEID);
    s.step();
    EXPECT_EQ(in().getTouch(0).phase, TouchPhase::Ended);
    s.step();
    // With the first finger gone, the second moves up to index 0: 0.1 of 1280 is 128.
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_NEAR(in().getTouch(0).position.x, 128, 1);
}

TEST_F(SdlFingers, AWideWindowIsLetterboxedAndPositionsAreInTheGameArea) {
    open(1600, 723);  // 1280 wide game area in the middle, 160 px bars
    // Column 160 is the first one past the left bar, so x is 0 in the game. Row 722 is the lowest
    // of 723, which puts y within the tolerance of 0.
    mouse(SDL_MOUSEBUTTONDOWN, 160, 722);
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_NEAR(in().getTouch(0).position.x, 0, 1);
    EXPECT_NEAR(in().getTouch(0).position.y, 0, 1.5f);
    EXPECT_EQ(Screen::width(), 1280);
}

TEST_F(SdlFingers, EscapeIsTheBackKeyAndClosingAsksToQuit) {
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    s.step();
    EXPECT_TRUE(in().backKeyDown());
    EXPECT_TRUE(in().backKeyHeld());
    s.step();
    EXPECT_FALSE(in().backKeyDown()) << "down only in the frame of the press";
    // One back key is released and the other pressed before the same step, which must still count
    // as a new press.
    key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK);
    s.step();
    EXPECT_TRUE(in().backKeyDown());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    source_->handle(quit);
    s.step();
    EXPECT_TRUE(in().quitRequested());
}
