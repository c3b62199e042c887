#pragma once
// A child at the screen, made of a seed: one gesture at a time (taps, long
// presses, drags across and beyond the edges, two to five fingers at once,
// cancelled touches, the back key; for the monkey also double taps, presses
// on UI buttons and the app sent to the background), written in the
// --input-script format so
// that the whole play can be replayed by the real binary. Each gesture starts
// by naming its finger and ends with every finger up, so gestures written one
// after another play exactly as they did one at a time.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pb {

// A rectangle of the screen in pixels (origin bottom left).
struct ScreenRect {
    Vec2 min, max;
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// What the child sees before a gesture: where the things to carry are, and
// whether the back key's prompt is up (then only the screen is touched, and
// never the picture that leaves the game).
struct ChildView {
    std::vector<Vec3> things;
    // Where things go in this room (world units); none: the playroom's own.
    std::vector<Vec2> places;
    bool promptOpen = false;
    // The back key leaves the room (a building): pressed more rarely, so
    // that most plays go on to their end.
    bool backLeaves = false;
    // The UI buttons that can be pressed now (screen pixels).
    std::vector<ScreenRect> buttons;
    // Other things that answer a tap (doors, spawners, switches: world units).
    std::vector<Vec2> targets;
    // Never pressed: what ends the game, and the answer that would open the
    // parental gate (a child passes it by chance now and then; the monkey
    // keeps it shut, so any link that opens is one that skipped the gate).
    std::vector<ScreenRect> avoid;
};

class RandomChild {
public:
    static constexpr float kScreenWidth = 1280, kScreenHeight = 723;

    explicit RandomChild(uint32_t seed) : rng_(seed) {}

    // The next gesture as script lines (the soak's mix of gestures).
    std::string next(const ChildView& view);
    // The next gesture of the monkey's mix: the soak's gestures and double
    // taps, UI buttons, taps on what answers a tap, and trips to the background.
    std::string nextAnywhere(const ChildView& view);
    // A rest with no finger down, of `frames` frames.
    static std::string rest(int frames);

private:
    float unit();  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    int below(int n);
    bool chance(float p) { return unit() < p; }

    // A screen point, now and then beyond the edges of the view.
    Vec2 screenPoint(const ChildView& view);
    // "downpx X Y" or "down X Y" on a thing or a place things go to.
    std::string pressAt(const ChildView& view);
    std::string moveTo(const ChildView& view, int frames);
    std::string worldTarget(const ChildView& view);

    std::string tap(const ChildView& view);
    std::string longPress(const ChildView& view);
    std::string drag(const ChildView& view);
    std::string carryToEdge(const ChildView& view);
    std::string manyFingers(const ChildView& view);
    std::string backKey(const ChildView& view);
    std::string doubleTap(const ChildView& view);
    std::string pressButton(const ChildView& view);
    std::string tapTarget(const ChildView& view);
    std::string background();
    bool avoided(const ChildView& view, Vec2 p) const;

    std::mt19937 rng_;
};

}  // namespace pb
