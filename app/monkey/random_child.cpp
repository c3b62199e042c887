/*
 * Turns random numbers into gestures written as input script text. next() and nextAnywhere() roll
 * 0 to 99 and hand the ChildView to one gesture builder, which joins pieces from pressAt(),
 * moveTo() and rest(). The generator rng_ is the only state, so adding, removing or reordering a
 * draw changes every gesture after it for a given seed. No finger state is kept between calls, so
 * each builder must lift or cancel the fingers it puts down.
 */
#include "random_child.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace pb {

namespace {

// The picture on the back key's prompt that leaves the game (screen pixels,
// with a margin): a child who taps it ends the play, which is not what the
// soak is after.
constexpr float kLeaveLeft = 340, kLeaveRight = 640, kLeaveBottom = 190, kLeaveTop = 445;

// The edges themselves are allowed: x = 340 passes, x = 341 with y = 300 does not.
bool onLeavePicture(Vec2 p) {
    return p.x > kLeaveLeft && p.x < kLeaveRight && p.y > kLeaveBottom && p.y < kLeaveTop;
}

// Where things go in the playroom, and where they should never stay: the
// shelf, the table, the chair, the bin, the mat, the swing, the hook, the
// crane's magnet, high on the wall, the wrist strip, far outside the room.
const Vec2 kPlaces[] = {{2.2f, 2.2f},   {3.2f, 2.2f},  {4.2f, 2.2f},  {-1.2f, -0.6f}, {0.2f, -0.5f},
                        {-6.2f, -1.7f}, {6.9f, -2.0f}, {1.6f, -3.1f}, {11.2f, 1.85f}, {13.6f, 2.55f},
                        {17.9f, 0.0f},  {-8.5f, 4.6f}, {0.0f, 4.8f},  {-3.0f, -4.9f}, {9.0f, -4.95f},
                        {-20.0f, 0.0f}, {45.0f, -1.f}, {5.0f, 9.0f},  {5.0f, -9.0f},  {20.9f, -4.9f}};

// Three decimals are all that reaches the script. The live play parses this same text, so it sees
// the same rounding as a replay.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}

// Leaves the line open so that a caller can add a frame count; finger() and rest() end theirs.
std::string point(const char* word, float x, float y) {
    return std::string(word) + " " + number(x) + " " + number(y);
}

std::string finger(int k) { return "finger " + std::to_string(k) + "\n"; }

}  // namespace

// Keeps the top 24 bits, which a float holds exactly. The largest result is (2^24 - 1) / 2^24, so
// 1 is never reached; all 32 bits could round up to it.
float RandomChild::unit() { return static_cast<float>(rng_() >> 8) / static_cast<float>(1u << 24); }

// Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, so callers must rule out an
// empty list before using the result as an index.
int RandomChild::below(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

std::string RandomChild::rest(int frames) { return "wait " + std::to_string(std::max(1, frames)) + "\n"; }

bool RandomChild::avoided(const ChildView& view, Vec2 p) const {
    return std::any_of(view.avoid.begin(), view.avoid.end(),
                       [&](const ScreenRect& r) { return r.contains(p); });
}

// Draws again until a point is allowed, so the forbidden rectangles must leave part of the range
// free or the loop would not end.
Vec2 RandomChild::screenPoint(const ChildView& view) {
    for (;;) {
        // The wider range runs from -150 to 1430 across and -150 to 873 up, so some of its points
        // still fall on the screen.
        Vec2 p = chance(0.85f) ? Vec2(range(0, kScreenWidth), range(0, kScreenHeight))
                               : Vec2(range(-150, kScreenWidth + 150), range(-150, kScreenHeight + 150));
        if ((!view.promptOpen || !onLeavePicture(p)) && !avoided(view, p)) return p;
    }
}

// Returns "X Y" without a word or line end. The jitter keeps drops from landing on one exact spot:
// the place 2.2, 2.2 gives x from 1.9 to 2.5.
std::string RandomChild::worldTarget(const ChildView& view) {
    const Vec2 p = view.places.empty() ? kPlaces[below(static_cast<int>(std::size(kPlaces)))]
                                       : view.places[below(static_cast<int>(view.places.size()))];
    return number(p.x + range(-0.3f, 0.3f)) + " " + number(p.y + range(-0.3f, 0.3f));
}

// "down" takes world units and "downpx" screen pixels. Only the pixel branch goes through
// screenPoint() and its forbidden areas, so it is the only one used while promptOpen is set.
std::string RandomChild::pressAt(const ChildView& view) {
    if (!view.promptOpen && !view.things.empty() && chance(0.6f)) {
        const Vec3 t = view.things[below(static_cast<int>(view.things.size()))];
        return point("down", t.x + range(-0.4f, 0.4f), t.y + range(-0.4f, 0.4f)) + "\n";
    }
    const Vec2 p = screenPoint(view);
    return point("downpx", p.x, p.y) + "\n";
}

// The last number is the frame count of the move, as in "movepx 640.000 300.000 12". The finger
// must already be down.
std::string RandomChild::moveTo(const ChildView& view, int frames) {
    const std::string n = " " + std::to_string(frames) + "\n";
    if (!view.promptOpen && chance(0.5f)) return "move " + worldTarget(view) + n;
    const Vec2 p = screenPoint(view);
    return point("movepx", p.x, p.y) + n;
}

std::string RandomChild::tap(const ChildView& view) {
    std::string s = finger(0) + pressAt(view);
    if (chance(0.5f)) s += rest(1 + below(4));
    return s + "up\n";
}

// Holds for 30 to 119 frames, half a second to just under two, and ends one press in five with a
// cancelled touch.
std::string RandomChild::longPress(const ChildView& view) {
    return finger(0) + pressAt(view) + rest(30 + below(90)) + (chance(0.2f) ? "cancel\n" : "up\n");
}

// One to three moves of 2 to 41 frames each, then sometimes a hold of 5 to 64 frames before the
// finger leaves.
std::string RandomChild::drag(const ChildView& view) {
    std::string s = finger(0) + pressAt(view);
    for (int legs = 1 + below(3); legs > 0; --legs) s += moveTo(view, 2 + below(40));
    if (chance(0.3f)) s += rest(5 + below(60));
    return s + (chance(0.15f) ? "cancel\n" : "up\n");
}

// Takes the finger to x 0 to 60 on the left or 1220 to 1320 on the right, partly off the 1280-wide
// screen, and holds it there for 20 to 169 frames. Half the time it then moves away before letting
// go.
std::string RandomChild::carryToEdge(const ChildView& view) {
    const float x = chance(0.5f) ? range(0, 60) : range(kScreenWidth - 60, kScreenWidth + 40);
    std::string s = finger(0) + pressAt(view) + point("movepx", x, range(60, kScreenHeight - 60)) + " " +
                    std::to_string(5 + below(20)) + "\n" + rest(20 + below(150));
    if (chance(0.5f)) s += moveTo(view, 5 + below(20));
    return s + (chance(0.15f) ? "cancel\n" : "up\n");
}

// Puts down two to five fingers, then gives up to 11 moves to fingers picked at random, so their
// paths interleave.
std::string RandomChild::manyFingers(const ChildView& view) {
    const int count = 2 + below(4);
    std::string s;
    for (int k = 0; k < count; ++k) s += finger(k) + pressAt(view);
    for (int rounds = below(12); rounds > 0; --rounds) s += finger(below(count)) + moveTo(view, 1 + below(6));
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Shuffling a list of all the fingers lifts each one exactly once, in any order. Picking at
    // random for each lift could leave one down.
    std::shuffle(order.begin(), order.end(), rng_);
    for (int k : order) s += finger(k) + (chance(0.2f) ? "cancel\n" : "up\n");
    return s;
}

// The arrow's point is tested against the forbidden areas because promptOpen is also set for the
// parental gate, where another button may lie there.
std::string RandomChild::backKey(const ChildView& view) {
    if (view.promptOpen && chance(0.4f) && !avoided(view, {790, 316}))
        return finger(0) + "downpx 790 316\nup\n";  // the play arrow
    if (view.promptOpen || chance(0.5f)) return "back\n";
    // Back in the middle of a drag: the drag plays out under the prompt.
    std::string s = finger(0) + pressAt(view) + moveTo(view, 2 + below(10)) + "back\n";
    // The written "back" is expected to bring up the prompt, which this view does not know yet.
    // The changed copy makes the last move use screen pixels and keep off the picture that leaves
    // the game.
    ChildView open = view;
    open.promptOpen = true;
    return s + moveTo(open, 2 + below(10)) + "up\n";
}

std::string RandomChild::doubleTap(const ChildView& view) {
    // Both taps on one spot, a few frames apart.
    const std::string press = pressAt(view);
    // The press is reused because pressAt() would draw a new spot on a second call. The finger is
    // down 1 to 3 frames, up 2 to 7, then down 1 to 3 again.
    return finger(0) + press + rest(1 + below(3)) + "up\n" + rest(2 + below(6)) + press + rest(1 + below(3)) +
           "up\n";
}

std::string RandomChild::pressButton(const ChildView& view) {
    if (view.buttons.empty()) return tap(view);
    const ScreenRect& b = view.buttons[below(static_cast<int>(view.buttons.size()))];
    // Somewhere on the button, now and then just off its edge.
    const float margin = chance(0.15f) ? 12.f : -4.f;
    // A button from x 100 to 200 is pressed between 104 and 196, or with the wide margin between
    // 88 and 212. On one narrower than 8 pixels the bounds swap, and range() still gives a point
    // on it.
    Vec2 p(range(b.min.x - margin, b.max.x + margin), range(b.min.y - margin, b.max.y + margin));
    if (avoided(view, p)) p = screenPoint(view);
    std::string s = finger(0) + point("downpx", p.x, p.y) + "\n";
    if (chance(0.2f)) s += moveTo(view, 2 + below(20));  // slides off, or on
    return s + rest(1 + below(8)) + (chance(0.1f) ? "cancel\n" : "up\n");
}

// Aims within 0.2 world units of the collider's centre. With no target, or with a prompt up, it
// falls back to a plain tap.
std::string RandomChild::tapTarget(const ChildView& view) {
    if (view.targets.empty() || view.promptOpen) return tap(view);
    const Vec2 t = view.targets[below(static_cast<int>(view.targets.size()))];
    return finger(0) + point("down", t.x + range(-0.2f, 0.2f), t.y + range(-0.2f, 0.2f)) + "\n" +
           rest(1 + below(5)) + "up\n";
}

std::string RandomChild::background() { return "background\n" + rest(1 + below(30)); }

// Each bound is a running total, so a gesture's share is its bound less the one before: drags get
// 41 - 25 = 16 in 100, and a roll of 50 gives manyFingers(). Changing one share shifts the bounds
// after it.
std::string RandomChild::nextAnywhere(const ChildView& view) {
    const int roll = below(100);
    if (roll < 12) return tap(view);
    if (roll < 18) return doubleTap(view);
    if (roll < 25) return longPress(view);
    if (roll < 41) return drag(view);
    if (roll < 47) return carryToEdge(view);
    if (roll < 56) return manyFingers(view);
    if (roll < 60) return backKey(view);
    if (roll < 78) return pressButton(view);
    if (roll < 88) return tapTarget(view);
    if (roll < 90) return background();
    return rest(1 + below(60));
}

std::string RandomChild::next(const ChildView& view) {
    const int roll = below(100);
    if (roll < 18) return tap(view);
    if (roll < 28) return longPress(view);
    if (roll < 56) return drag(view);
    if (roll < 66) return carryToEdge(view);
    if (roll < 80) return manyFingers(view);
    // Where back leaves the room, four of five such rolls become a rest, so the 8 in 100 drop to
    // about 1.6.
    if (roll < 88) return view.backLeaves && chance(0.8f) ? rest(1 + below(30)) : backKey(view);
    return rest(1 + below(60));
}

}  // namespace pb
