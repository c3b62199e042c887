#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pb::geom {
namespace {

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float cross3(Vec2 o, Vec2 a, Vec2 b) { return cross(a - o, b - o); }

// Distance of `p` from the line through a and b (from a when they coincide).
float lineDistance(Vec2 a, Vec2 b, Vec2 p) {
    float len = (b - a).length();
    if (len <= 0) return (p - a).length();
    return std::abs(cross3(a, b, p)) / len;
}

// Inside or on the edge of the counter-clockwise triangle abc.
bool inTriangle(Vec2 a, Vec2 b, Vec2 c, Vec2 p) {
    return cross3(a, b, p) >= 0 && cross3(b, c, p) >= 0 && cross3(c, a, p) >= 0;
}

Polygon dropRepeats(const Polygon& p, float weld) {
    Polygon out;
    out.reserve(p.size());
    for (Vec2 v : p)
        if (out.empty() || (v - out.back()).length() > weld) out.push_back(v);
    while (out.size() > 1 && (out.front() - out.back()).length() <= weld) out.pop_back();
    return out;
}

bool dropOneFlatCorner(Polygon& p, float flat) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = p[(i + n - 1) % n], next = p[(i + 1) % n];
        if (lineDistance(prev, next, p[i]) <= flat) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// The outline made of two counter-clockwise pieces that share the edge
// a->b of `p` (index s) and b->a of `q` (index t).
Polygon joinAcross(const Polygon& p, size_t s, const Polygon& q, size_t t) {
    Polygon out;
    size_t n = p.size(), m = q.size();
    for (size_t k = 0; k < n; ++k) out.push_back(p[(s + 1 + k) % n]);
    for (size_t k = 0; k + 2 < m; ++k) out.push_back(q[(t + 2 + k) % m]);
    return out;
}

// Tries to merge q into p; true when the result is convex and small enough.
bool tryMerge(Polygon& p, const Polygon& q, size_t maxVertices) {
    for (size_t s = 0; s < p.size(); ++s) {
        Vec2 a = p[s], b = p[(s + 1) % p.size()];
        for (size_t t = 0; t < q.size(); ++t) {
            if (!(q[t] == b && q[(t + 1) % q.size()] == a)) continue;
            Polygon joined = clean(joinAcross(p, s, q, t));
            if (joined.size() < 3 || joined.size() > maxVertices || !isConvexCcw(joined)) return false;
            p = std::move(joined);
            return true;
        }
    }
    return false;
}

// Splits a convex outline with too many corners into fans from its first one.
std::vector<Polygon> splitConvex(const Polygon& p, size_t maxVertices) {
    std::vector<Polygon> out;
    size_t step = maxVertices - 2;
    for (size_t start = 1; start + 1 < p.size(); start += step) {
        Polygon piece{p[0]};
        for (size_t k = start; k <= std::min(start + step, p.size() - 1); ++k) piece.push_back(p[k]);
        if (piece.size() >= 3) out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace

float signedArea2(const Polygon& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a;
}

bool isConvexCcw(const Polygon& p) {
    size_t n = p.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        float tol = 1e-6f * (b - a).length() * (c - b).length();
        if (cross3(a, b, c) < -tol) return false;
    }
    return signedArea2(p) > 0;
}

Polygon clean(const Polygon& p, float weld, float flat) {
    Polygon out = dropRepeats(p, weld);
    while (out.size() >= 3 && dropOneFlatCorner(out, flat)) {
    }
    if (out.size() < 3) return {};
    if (signedArea2(out) < 0) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Polygon> triangulate(const Polygon& outline) {
    Polygon p = clean(outline);
    std::vector<Polygon> tris;
    if (p.size() < 3) return tris;
    std::vector<size_t> idx(p.size());
    std::iota(idx.begin(), idx.end(), size_t{0});
    while (idx.size() > 3) {
        size_t n = idx.size();
        size_t ear = n;  // none found yet
        size_t fallback = n;
        for (size_t i = 0; i < n && ear == n; ++i) {
            Vec2 a = p[idx[(i + n - 1) % n]], b = p[idx[i]], c = p[idx[(i + 1) % n]];
            if (cross3(a, b, c) <= 0) continue;  // reflex or flat corner
            if (fallback == n) fallback = i;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                Vec2 v = p[idx[k]];
                if (v == a || v == b || v == c) continue;
                if (inTriangle(a, b, c, v)) empty = false;
            }
            if (empty) ear = i;
        }
        // A self-touching or numerically awkward outline may have no clean
        // ear; cut its first convex corner anyway so the loop ends.
        if (ear == n) ear = fallback;
        if (ear == n) break;  // only reflex or flat corners left: nothing with area remains
        Vec2 a = p[idx[(ear + n - 1) % n]], b = p[idx[ear]], c = p[idx[(ear + 1) % n]];
        tris.push_back({a, b, c});
        idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    if (idx.size() == 3) {
        Polygon last{p[idx[0]], p[idx[1]], p[idx[2]]};
        if (signedArea2(last) > 0) tris.push_back(std::move(last));
    }
    return tris;
}

std::vector<Polygon> convexPieces(const Polygon& outline, size_t maxVertices) {
    maxVertices = std::max<size_t>(maxVertices, 3);
    Polygon p = clean(outline);
    if (p.size() < 3) return {};
    if (isConvexCcw(p))
        return p.size() <= maxVertices ? std::vector<Polygon>{p} : splitConvex(p, maxVertices);
    std::vector<Polygon> pieces = triangulate(p);
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j)
                if (tryMerge(pieces[i], pieces[j], maxVertices)) {
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    return pieces;
}

}  // namespace pb::geom
