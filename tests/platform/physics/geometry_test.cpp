// Splitting collider outlines into convex pieces, and the box tests that
// the game's hit tests rely on.
#include "platform/physics/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pb;
using geom::Polygon;

namespace {

// Even-odd test against the original outline.
bool insideOutline(const Polygon& p, Vec2 q) {
    bool in = false;
    // The index j trails i and starts at the last corner, so the closing edge is tested too.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // An edge counts only if its ends lie on different sides of q's height. That skips level
        // edges, which would divide by zero, and counts a corner shared by two edges once. Each
        // crossing to the right of q flips the result.
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

bool insideConvex(const Polygon& p, Vec2 q) {
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()];
        // A negative cross product puts q to the right of the edge, which is outside only for
        // counterclockwise corners. For the edge (0,0) to (1,0) and q = (0.5,-1) it is -1. Points
        // on an edge give 0 and count as inside.
        if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) < 0) return false;
    }
    return true;
}

Polygon regular(int n, float r) {
    Polygon p;
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * i / n;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

Polygon star() {
    Polygon p;
    for (int i = 0; i < 10; ++i) {
        // Five tips at radius 1 alternate with five notches at 0.4, so every second corner is a
        // reflex one.
        float a = 6.2831853f * i / 10, r = i % 2 ? 0.4f : 1.f;
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

struct OutlineCase {
    const char* name;
    Polygon outline;
    size_t maxPieces;  // a bound that catches a split that went wrong
};

class ConvexPieces : public ::testing::TestWithParam<OutlineCase> {};

// The pieces are convex, small enough, add up to the outline's area, and
// cover a sample point exactly when it lies inside the outline (samples are
// off the grid of the corners).
void expectExactCover(const Polygon& outline, const std::vector<Polygon>& pieces, const std::string& name) {
    ASSERT_FALSE(pieces.empty()) << name;
    float area = 0;
    for (auto& piece : pieces) {
        EXPECT_LE(piece.size(), 8u) << name;
        EXPECT_TRUE(geom::isConvexCcw(piece)) << name;
        // signedArea2 gives twice the area, hence the half. It is positive for the
        // counterclockwise pieces.
        area += geom::signedArea2(piece) * 0.5f;
    }
    // A clockwise outline has a negative area, so its sign is dropped before comparing.
    EXPECT_NEAR(area, std::abs(geom::signedArea2(outline)) * 0.5f, 1e-4f) << name;
    // The grid reaches past 2 on every side, which takes in all the outlines used here. It finds
    // what the sum of areas misses: a gap and an overlap of equal size cancel out there.
    for (float x = -2.013f; x < 2.1f; x += 0.071f)
        for (float y = -2.007f; y < 2.1f; y += 0.067f) {
            bool covered = false;
            for (auto& piece : pieces) covered = covered || insideConvex(piece, {x, y});
            ASSERT_EQ(covered, insideOutline(outline, {x, y})) << name << " at " << x << "," << y;
        }
}

TEST_P(ConvexPieces, CoverTheOutlineExactlyWithSmallConvexPieces) {
    const OutlineCase& c = GetParam();
    // Eight is the most corners a piece may have. The twelve-sided outline is convex already but
    // must still be cut, and one diagonal is enough, for example into 8 and 6 corners.
    auto pieces = geom::convexPieces(c.outline, 8);
    EXPECT_LE(pieces.size(), c.maxPieces);
    expectExactCover(c.outline, pieces, c.name);
}

// Outlines traced around pictures: many corners at random distances from a
// centre, so ears come in every shape. Fixed seed.
TEST(ConvexPiecesRandom, TracedOutlinesAreCoveredExactly) {
    // A generator written out here gives the same outlines with every standard library; the
    // unsigned state simply wraps around.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits and divides by 2 to the 24th, which a float holds exactly, so
        // the result is at least 0 and below 1.
        return (state >> 8) / 16777216.f;
    };
    for (int round = 0; round < 20; ++round) {
        Polygon p;
        // From 5 corners in the first round to 43 in the last.
        int n = 5 + round * 2;
        for (int i = 0; i < n; ++i) {
            // The angle shifts by less than 0.3 of a step, so the corners stay in order around the
            // centre and the outline cannot cross itself. The radius runs from 0.3 to 1.9, inside
            // the sample grid.
            float a = 6.2831853f * (i + 0.3f * next()) / n, r = 0.3f + 1.6f * next();
            p.push_back({r * std::cos(a), r * std::sin(a)});
        }
        expectExactCover(p, geom::convexPieces(p, 8), "round " + std::to_string(round));
    }
}

TEST(ConvexPiecesDegenerate, SelfCrossingOutlineGivesConvexPiecesWithoutFail) {
    // The first and third edges cross at the origin. The two halves turn opposite ways and their
    // signed areas add up to 0, so there is no area to compare with and only the shape of the
    // pieces is checked.
    Polygon bowTie{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    for (auto& piece : geom::convexPieces(bowTie, 8)) {
        EXPECT_LE(piece.size(), 8u);
        EXPECT_TRUE(geom::isConvexCcw(piece));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Outlines, ConvexPieces,
    ::testing::Values(
        OutlineCase{"square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 1},
        OutlineCase{"clockwise square", {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 1},
        OutlineCase{"square with points along its edges", {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {-1, 1}}, 1},
        OutlineCase{"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2},
        OutlineCase{"comb", {{-2, -1}, {2, -1}, {2, 1}, {1, 1}, {1, 0}, {0.5f, 0}, {0.5f, 1}, {-0.5f, 1},
                             {-0.5f, 0}, {-1, 0}, {-1, 1}, {-2, 1}}, 6},
        OutlineCase{"star", star(), 8},
        OutlineCase{"twelve-sided", regular(12, 1.5f), 2},
        OutlineCase{"repeated corner", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // "twelve-sided" becomes "twelve_sided".
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });
// clang-format on

TEST(ConvexPiecesDegenerate, OutlinesWithoutAreaGiveNoPieces) {
    EXPECT_TRUE(geom::convexPieces({}, 8).empty());
    // Too few corners, corners all on one line and one point repeated each enclose nothing.
    EXPECT_TRUE(geom::convexPieces({{0, 0}, {1, 1}}, 8).empty());
    EXPECT_TRUE(geom::convexPieces({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 8).empty());
    EXPECT_TRUE(geom::convexPieces({{0, 0}, {0, 0}, {0, 0}}, 8).empty());
}

TEST(Bounds2Test, EdgesAndTouchingCount) {
    // The second vector is half the size, measured from the centre.
    Bounds2 b(Vec3(1, 1), Vec3(1, 0.5f));  // x 0..2, y 0.5..1.5
    struct PointCase {
        Vec3 p;
        bool inside;
    };
    for (auto [p, inside] : {PointCase{{1, 1}, true}, PointCase{{0, 0.5f}, true}, PointCase{{2, 1.5f}, true},
                             PointCase{{2.001f, 1}, false}, PointCase{{1, 0.49f}, false},
                             PointCase{{1, 1, 7}, true}})  // z plays no part
        EXPECT_EQ(b.contains(p), inside) << p.x << "," << p.y;

    struct BoxCase {
        Bounds2 other;
        bool overlaps;
    };
    for (auto [o, overlaps] : {BoxCase{Bounds2(Vec3(3, 1), Vec3(1, 1)), true},  // touches the right edge
                               BoxCase{Bounds2(Vec3(1, 2), Vec3(0.1f, 0.5f)), true},  // touches the top
                               BoxCase{Bounds2(Vec3(3.01f, 1), Vec3(1, 1)), false},
                               BoxCase{Bounds2(Vec3(1, 1), Vec3(0.1f, 0.1f)), true},  // inside
                               BoxCase{Bounds2(Vec3(1, 1), Vec3(5, 5)), true},        // around
                               BoxCase{Bounds2(Vec3(2, 1.5f), Vec3()), true},  // an empty box on the corner
                               BoxCase{Bounds2(Vec3(2.5f, 2.5f), Vec3(0.4f, 0.4f)), false}}) {
        EXPECT_EQ(b.intersects(o), overlaps) << o.center.x << "," << o.center.y;
        // The answer must not depend on which box is asked.
        EXPECT_EQ(o.intersects(b), overlaps);
    }
    // A box made without arguments is empty, yet the case above shows that an empty box on the
    // corner still counts as touching.
    EXPECT_TRUE(Bounds2().isEmpty());
    EXPECT_FALSE(b.isEmpty());
}

}  // namespace
