#pragma once
// The small motions that answer a child's touch: a thing pressed squashes a
// little and rises before the finger moves; a thing that comes to rest
// settles with a small bounce. Both end exactly where they began, so no size
// or place is lost to them.
#include "platform/core/math.h"

namespace pb {

class Transform;

namespace TouchFeel {
// The lift on touch-down: how long it takes, how much the thing squashes at
// its deepest (a share of its size) and how far it rises (world units).
constexpr float kLiftSeconds = 0.18f;
constexpr float kLiftSquash = 0.1f;
constexpr float kLiftRise = 0.12f;

// The settle on landing: how long it takes and how much the thing squashes
// at the first touch of the ground (a share of its size).
constexpr float kBounceSeconds = 0.25f;
constexpr float kBounceSquash = 0.08f;

// The lift at `t` seconds after the press, on top of the resting pose.
struct LiftPose {
    Vec3 scaleFactor{1, 1, 1};
    float rise = 0;
};
LiftPose liftAt(float t);

// Starts the settle of `thing` from the size it has when the bounce begins;
// it ends by itself at exactly that size.
void settle(Transform& thing);
// Ends a settle under way at once, at the size it began from (a thing taken
// again mid-bounce).
void endSettle(Transform& thing);
}  // namespace TouchFeel

}  // namespace pb
