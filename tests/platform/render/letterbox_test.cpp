// The game area inside a window of any shape: the largest centred 85:48
// rectangle (what drawing, touches and the screen size all use).
#include <gtest/gtest.h>

#include "platform/input/sdl_input.h"

using namespace pb;

TEST(Letterbox, KeepsTheGamesAspectCentredInAnyWindow) {
    struct Case {
        int w, h;
        GameArea expected;
    } cases[] = {
        {1280, 723, {0, 0, 1280, 723}},    // the default window: no bars
        {1400, 723, {60, 0, 1280, 723}},   // wider: bars left and right
        {1280, 900, {0, 88, 1280, 723}},   // taller: bars above and below
        {2560, 1440, {5, 0, 2550, 1440}},  // 16:9 is a little wider than 85:48
        {800, 1280, {0, 414, 800, 452}},   // a portrait window still shows the landscape game
        {0, 0, {0, 0, 1, 1}},              // a window being created
    };
    for (auto& c : cases) {
        GameArea a = fitGameArea(c.w, c.h);
        EXPECT_EQ(a, c.expected) << c.w << "x" << c.h << ": got " << a.x << "," << a.y << " " << a.w << "x"
                                 << a.h;
    }
}
