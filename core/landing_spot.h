#pragma once
// Where a let-go thing may come to rest so that a child can still see it and
// take it again: inside the part of the view a finger reaches, and on the
// floor in front of whatever would hide it.
#include <vector>

#include "platform/core/math.h"

namespace pb {

class Camera;
class Interactable;
class Transform;

namespace LandingSpot {
// The bottom strip of the view where a wrist rests: nothing is left there.
constexpr float kReachBottomMargin = 0.5f;
// A thing let go at the left or right edge of the view lands this far inside,
// so it is seen whole (half of a thing drawn at its usual size).
constexpr float kReachSideMargin = 0.7f;
// A thing is seen when at least this share of it is drawn over nothing.
constexpr float kMinVisibleShare = 0.5f;
// A landing looks for a little more than that, for itself and for the things
// it comes to stand over, so that a thing settling a hair off its spot (a
// bounce, a size that glides) is still seen.
constexpr float kLandingShare = 0.6f;
// The step of the search for a free floor spot, towards the child.
constexpr float kFloorSearchStep = 0.05f;

// The nearest point to `p` inside the reachable part of the camera's view
// (the view without its bottom strip); `p` itself when it is inside.
Vec3 clampToReach(Vec3 p, const Camera& camera);

// The share of `thing` that would be drawn over nothing, were it standing on
// the open floor at `at` (drawn and scaled by the depth rule there).
float visibleShare(const Interactable& thing, Vec3 at);

// The height at which `thing`, standing at x on the floor, is first seen and
// hides no other thing to carry: `fromY` if it is free, else the first free
// spot below it (nearer the child) down to `lowestY` while the floor goes on.
// With no free spot, the most visible one.
float frontFloorY(const Interactable& thing, float x, float fromY, float lowestY);
// Where on the floor `thing` lands: frontFloorY at `x`; when nothing in front
// is free there (a corner already taken), the nearest free spot to the side,
// in steps of kSideSearchStep up to kSideSearchReach, inside the view.
constexpr float kSideSearchStep = 0.25f;
constexpr float kSideSearchReach = 4.f;
// The spot is kept for the thing while it glides down to it, so that the
// next landing treats it as taken.
Vec2 floorSpot(const Interactable& thing, float x, float fromY, float lowestY);
// The same search, without keeping the spot.
Vec2 searchFloorSpot(const Interactable& thing, float x, float fromY, float lowestY);

// Where in an area without points `thing` comes to rest when let go towards
// `at`: `at` when it is seen there and hides no other thing to carry, else
// the nearest such spot whose middle lies inside `area`, searched in steps
// of kAreaSearchStep; `at` when there is none. Its picture is taken as it
// stands now (its size and place in the draw already those of the area),
// moved to the spot.
// The spot is kept for the thing while it moves there, so that the next
// thing let go into the area meanwhile treats it as taken.
constexpr float kAreaSearchStep = 0.1f;
Vec2 areaSpot(const Interactable& thing, const Bounds2& area, Vec2 at);
// The same search, without keeping the spot.
Vec2 searchAreaSpot(const Interactable& thing, const Bounds2& area, Vec2 at);

// Whether `thing`, set on `point` of the area `area` at the size `size`
// (its width's scale there) and drawn at `order` on "Default", shows at
// least kLandingShare of itself past the other things to carry standing
// apart from it: a seat behind a person standing before it is no place for
// a strawberry. What the area holds (the coins in a jar) and what holds the
// area with all it holds (a box and what is in it, a person and her hat) are
// the area's own layout, and the furniture the room's: both are left out.
bool seenAmongThings(const Interactable& thing, const Transform& point, const Transform& area, float size,
                     int order);

// The lowest height a thing may rest at in the current view.
float lowestReachableY();

// How a decision reads the scene. Normally from the World's lists of
// enabled renderers and things, only the part of the scene the landing can
// touch, with the boxes of things that did not change kept from the last
// decision. With `walkWholeScene` every decision walks the whole scene and
// works every box out afresh: the same answers, slowly (a check on the
// quick reading).
void setWalkWholeScene(bool walkWholeScene);
// The buttons drawn over the scene (the character bar's, the back button),
// as boxes in the world where the view is now: a thing landing under one
// could not be pressed there.
std::vector<Bounds2> buttonBoxes();

}  // namespace LandingSpot

}  // namespace pb
