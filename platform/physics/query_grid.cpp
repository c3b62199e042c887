// Filing colliders in the query grid's cells.
#include "platform/physics/query_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_detail.h"

namespace pb::physics_detail {

namespace {
// Cells further out than this from the origin are not numbered: such a box
// is kept aside.
constexpr float kFarthestCell = 1e6f;

bool cellOf(float v, int32_t& out) {
    const float at = std::floor(v / QueryGrid::kCell);
    if (!(at >= -kFarthestCell && at <= kFarthestCell)) return false;
    out = int32_t(at);
    return true;
}
}  // namespace

bool QueryGrid::rangeOf(const b2AABB& box, Range& r) {
    return cellOf(box.lowerBound.x, r.x0) && cellOf(box.lowerBound.y, r.y0) &&
           cellOf(box.upperBound.x, r.x1) && cellOf(box.upperBound.y, r.y1) && r.x0 <= r.x1 && r.y0 <= r.y1;
}

void QueryGrid::erase(std::vector<Entry>& list, const ColliderData& d) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.d == &d; });
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

void QueryGrid::remove(ColliderData& d) {
    GridPlace& at = d.gridPlace;
    if (!at.filed) return;
    if (at.wide) {
        erase(wide_, d);
    } else {
        for (int32_t y = at.y0; y <= at.y1; ++y)
            for (int32_t x = at.x0; x <= at.x1; ++x) {
                // An emptied cell is kept: things come and go through the same cells.
                auto it = cells_.find(keyOf(x, y));
                if (it != cells_.end()) erase(it->second, d);
            }
    }
    at.filed = false;
    --count_;
}

void QueryGrid::place(ColliderData& d, const b2AABB& box) {
    GridPlace& at = d.gridPlace;
    Range r;
    const bool inCells = rangeOf(box, r) && !overlong(r);
    // Still in the same cells: only the box changes.
    if (at.filed && inCells && !at.wide && r.x0 == at.x0 && r.y0 == at.y0 && r.x1 == at.x1 && r.y1 == at.y1) {
        at.box = box;
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
                for (Entry& e : cells_[keyOf(x, y)])
                    if (e.d == &d) e.box = box;
        return;
    }
    remove(d);
    at.box = box;
    at.filed = true;
    ++count_;
    if (!inCells) {
        at.wide = true;
        wide_.push_back({box, &d});
        return;
    }
    at.wide = false;
    at.x0 = r.x0, at.y0 = r.y0, at.x1 = r.x1, at.y1 = r.y1;
    for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) cells_[keyOf(x, y)].push_back({box, &d});
}

}  // namespace pb::physics_detail
