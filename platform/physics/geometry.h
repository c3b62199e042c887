#pragma once
// Plane polygon helpers for the colliders: orientation, convexity and the
// split of any simple outline into convex pieces small enough for Box2D.
#include <cstddef>
#include <vector>

#include "platform/core/math.h"

namespace pb::geom {

using Polygon = std::vector<Vec2>;

// Twice the signed area: positive for counter-clockwise outlines.
float signedArea2(const Polygon& p);
// True for a counter-clockwise outline whose every corner turns left (or
// goes straight on).
bool isConvexCcw(const Polygon& p);
// Drops repeated points (closer than `weld`) and corners that lie on the
// line through their neighbours (nearer than `flat`), and turns the outline
// counter-clockwise. Returns fewer than 3 points for a degenerate outline.
Polygon clean(const Polygon& p, float weld = 1e-4f, float flat = 1e-5f);
// Triangles of a simple outline by ear clipping (counter-clockwise each).
std::vector<Polygon> triangulate(const Polygon& outline);
// Convex counter-clockwise pieces of at most `maxVertices` corners that
// together cover the outline: the outline itself when it is convex and small
// enough, else its triangles merged greedily across shared edges.
std::vector<Polygon> convexPieces(const Polygon& outline, size_t maxVertices);

}  // namespace pb::geom
