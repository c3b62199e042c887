// Touch phases and the primary pointer as the input system builds them from
// raw finger reports.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/io/app_lifecycle.h"
#include "scenario.h"

using namespace pb;

namespace {
// The test framework builds this fixture anew for each test, so every test starts with no fingers
// down. Tests report fingers through the scenario, and the input system shows them only after the
// next step.
struct Fingers : ::testing::Test {
    pb::test::Scenario s;
    InputSystem& in() { return *s.world().system<InputSystem>(); }
    TouchPhase phase(int i) { return in().getTouch(i).phase; }
};
}  // namespace

// Follows one finger for its whole life. A frame without a new report makes the touch Stationary,
// and pointerDown holds for the first frame only while pointerHeld goes on. The Ended touch is
// still counted for one frame, and the step after that removes it.
TEST_F(Fingers, OneTouchGoesThroughItsPhasesAndDrivesThePointer) {
    s.fingerDownScreen({100, 100});
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(phase(0), TouchPhase::Began);
    EXPECT_TRUE(in().pointerDown());
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Stationary);
    EXPECT_FALSE(in().pointerDown());
    EXPECT_TRUE(in().pointerHeld());
    s.fingerMoveScreen({120, 100});
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Moved);
    EXPECT_EQ(in().mousePosition(), Vec3(120, 100, 0));
    s.fingerUp();
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Ended);
    EXPECT_TRUE(in().pointerUp());
    s.step();
    EXPECT_EQ(in().touchCount(), 0);
    EXPECT_FALSE(in().pointerHeld());
}

// Both reports arrive before the same frame, so the lift is held back until the next one.
// Otherwise code that looks once a frame would miss the beginning or the end of a quick tap.
TEST_F(Fingers, ATapWithinOneFrameStillBeginsAndEnds) {
    s.fingerDownScreen({10, 10});
    s.fingerUp();
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Began);
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Ended);
}

// The lifted finger keeps index 0 during its Ended frame, and only then does the other move down
// from index 1. It does not begin again, since it has been down all along.
TEST_F(Fingers, WhenTheFirstFingerLiftsTheNextOneBecomesTouchZero) {
    s.fingerDownScreen({10, 10}, 0);
    s.fingerDownScreen({500, 300}, 1);
    s.step();
    ASSERT_EQ(in().touchCount(), 2);
    EXPECT_EQ(in().getTouch(0).position, Vec2(10, 10));
    s.fingerUp(0);
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Ended);
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(in().getTouch(0).position, Vec2(500, 300));
    EXPECT_EQ(phase(0), TouchPhase::Stationary) << "followed from its current phase";
}

// The new press waits a frame, so that the end of the old touch is not lost or mixed with the new
// position. Only one touch is counted in each of the two frames.
TEST_F(Fingers, LiftedAndPressedAgainBetweenTwoFramesIsTwoTouches) {
    s.fingerDownScreen({10, 10});
    s.step();
    s.fingerUp();
    s.fingerDownScreen({300, 200});
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(phase(0), TouchPhase::Ended) << "the first touch ends where it was";
    EXPECT_EQ(in().getTouch(0).position, Vec2(10, 10));
    EXPECT_TRUE(in().pointerUp());
    s.step();
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(phase(0), TouchPhase::Began);
    EXPECT_EQ(in().getTouch(0).position, Vec2(300, 200));
    EXPECT_TRUE(in().pointerDown());
}

TEST_F(Fingers, ACancelledTouchReportsCanceledNotEnded) {
    s.fingerDownScreen({10, 10});
    s.step();
    s.fingerCancel();
    s.step();
    EXPECT_EQ(phase(0), TouchPhase::Canceled);
}

// A bad script gives null and a message with the script's name. Columns count from 1 and a tab is
// one column, so the extra 4 after the tab and "move 1 2 3 " is at 13. Missing or unreadable
// numbers are reported at the command, while surplus words and numbers out of range are reported
// at their own place.
TEST(InputScriptParse, RejectsBadLinesNamingLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait x", "drag.txt: line 1, column 1: wait takes a number of frames"},
        {"down 1\n", "drag.txt: line 1, column 1: down takes x and y"},
        {"wait 1 # a comment\n  fly 2 3", "drag.txt: line 2, column 3: unknown command \"fly\""},
        {"up now", "drag.txt: line 1, column 4: unexpected \"now\""},
        {"# only a comment\n\tmove 1 2 3 4 ", "drag.txt: line 2, column 13: unexpected \"4\""},
        {"finger 12", "drag.txt: line 1, column 1: finger takes 0 to 9"},
        // Points no room has, which overflow on their way to the screen.
        {"down 4.7e36 0", "drag.txt: line 1, column 6: \"4.7e36\" is not a coordinate from -1e6 to 1e6"},
        {"down 0  nan", "drag.txt: line 1, column 9: \"nan\" is not a coordinate from -1e6 to 1e6"},
        {"move -inf 1 3", "drag.txt: line 1, column 6: \"-inf\" is not a coordinate from -1e6 to 1e6"},
        {"movepx 1 1e39 5", "drag.txt: line 1, column 10: \"1e39\" is not a coordinate from -1e6 to 1e6"},
        {"downpx 1000001 0", "drag.txt: line 1, column 8: \"1000001\" is not a coordinate from -1e6 to 1e6"},
        {"down 1x 2", "drag.txt: line 1, column 1: down takes x and y"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(InputScript::parse(c.text, &err, "drag.txt"), nullptr) << c.text;
        EXPECT_EQ(err, c.error);
    }
    std::string err;
    EXPECT_NE(InputScript::parse("# a drag\ndown 0 0 # finger down\nmove 1 1 10\nup\nback\n", &err), nullptr)
        << err;
    // Exactly a million is still accepted in either direction, where 1000001 was refused above. A
    // leading plus, fractions and exponents are read too.
    EXPECT_NE(InputScript::parse("down +1e6 -1e6\nmovepx 0.5 -2.25e2\n", &err), nullptr) << err;
}

TEST_F(Fingers, AScriptSendsTheAppToTheBackgroundTakingEveryFingerAway) {
    int told = 0;
    AppLifecycle::setBackgroundHandler([&] { ++told; });
    std::string err;
    auto script = InputScript::parse("downpx 10 10\nfinger 1\ndownpx 50 50\nwait 2\nbackground\nwait 1\n", &err);
    ASSERT_NE(script, nullptr) << err;
    for (int frame = 0; frame < 4; ++frame) {
        // The script has to act before the step, so that its reports are part of the frame that
        // follows.
        script->beforeFrame(s.input());
        s.step();
    }
    // Four frames take the script through both presses and the wait of 2, so the background
    // command comes with the fifth call.
    ASSERT_EQ(in().touchCount(), 2);
    EXPECT_EQ(told, 0);
    script->beforeFrame(s.input());  // background
    s.step();
    EXPECT_EQ(told, 1) << "the game is told before the frame, on the main thread";
    ASSERT_EQ(in().touchCount(), 2);
    // Going to the background cancels both fingers, so the game does not take them for finished
    // taps.
    EXPECT_EQ(phase(0), TouchPhase::Canceled);
    EXPECT_EQ(phase(1), TouchPhase::Canceled);
    script->beforeFrame(s.input());
    s.step();
    EXPECT_EQ(in().touchCount(), 0);
    EXPECT_TRUE(script->finished());
    // The handler refers to a local variable and is held outside the scenario, so it is removed
    // before that variable goes away.
    AppLifecycle::setBackgroundHandler({});
    EXPECT_EQ(InputScript::parse("background 3\n", &err, "bg.txt"), nullptr);
    EXPECT_EQ(err, "bg.txt: line 1, column 12: unexpected \"3\"");
}
