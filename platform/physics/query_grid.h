#pragma once
// The colliders by where their fixtures lie, for the point and circle
// queries. Box2D's own tree answers the same question, but in a room of
// thousands of things a press walks hundreds of its nodes spread over the
// heap; here a press reads the one or few cells around the finger, each a
// short run of boxes side by side. Only narrows: the caller still tests
// each fixture exactly. Not for game code.
#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pb {

struct ColliderData;

namespace physics_detail {

// Where one collider is filed.
struct GridPlace {
    b2AABB box{};
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // its cells
    bool filed = false;
    bool wide = false;
};

class QueryGrid {
public:
    // World units per cell: about the size of a thing a child carries.
    static constexpr float kCell = 1.f;
    // A box over more cells than this on a side (a floor, a wall) is kept
    // aside and handed out for every ask.
    static constexpr int kWideCells = 8;

    // Files `d` at `box` (around where its fixtures are now), replacing where it was.
    void place(ColliderData& d, const b2AABB& box);
    // Takes `d` out (it has no fixtures now).
    void remove(ColliderData& d);

    // Calls `f(d)` for every collider whose box touches `box` (edges count),
    // possibly more than once for one collider.
    template <class F>
    void forEachTouching(const b2AABB& box, F&& f) const {
        for (const Entry& e : wide_)
            if (b2TestOverlap(e.box, box)) f(*e.d);
        Range r;
        if (!rangeOf(box, r)) {
            for (const auto& [key, cell] : cells_)
                for (const Entry& e : cell)
                    if (b2TestOverlap(e.box, box)) f(*e.d);
            return;
        }
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                auto it = cells_.find(keyOf(x, y));
                if (it == cells_.end()) continue;
                for (const Entry& e : it->second)
                    if (b2TestOverlap(e.box, box)) f(*e.d);
            }
    }

    // How many colliders are filed (for tests).
    size_t size() const { return count_; }

private:
    struct Entry {
        b2AABB box;
        ColliderData* d;
    };
    using Range = GridPlace;

    static uint64_t keyOf(int32_t x, int32_t y) {
        return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y));
    }
    // The cells a box touches; false when it is too large or not finite
    // to be filed in cells (then every cell is looked at).
    static bool rangeOf(const b2AABB& box, Range& r);
    static bool overlong(const Range& r) { return r.x1 - r.x0 >= kWideCells || r.y1 - r.y0 >= kWideCells; }

    static void erase(std::vector<Entry>& list, const ColliderData& d);

    std::unordered_map<uint64_t, std::vector<Entry>> cells_;
    std::vector<Entry> wide_;
    size_t count_ = 0;
};

}  // namespace physics_detail
}  // namespace pb
