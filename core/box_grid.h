#pragma once
// Things sorted into a grid by where their boxes lie, so that what may touch
// a box is looked for among its neighbours rather than among every thing of
// a crowded scene. The grid only narrows the search: every thing whose box
// could touch the asked box is handed out (once), and the caller still makes
// its own exact test. Boxes that span much of the scene (a background, a
// wall) are kept aside and handed out for every ask.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace pb {

template <class E>
class BoxGrid {
public:
    // `boxOf(item)` gives an item's box. With `allAside`, every item is
    // handed out for every ask (no grid).
    template <class BoxOf>
    BoxGrid(std::vector<E> items, BoxOf boxOf, bool allAside = false)
        : items_(std::move(items)), seen_(items_.size(), 0) {
        if (allAside) {
            for (uint32_t i = 0; i < items_.size(); ++i) wide_.push_back(i);
            return;
        }
        build(boxOf);
    }

    const std::vector<E>& items() const { return items_; }

    // Calls `f(item)` for every item whose box may touch `box`, each once,
    // until `f` returns true; returns whether it did.
    template <class F>
    bool anyNear(const Bounds2& box, F&& f) const {
        ++ask_;
        for (uint32_t i : wide_)
            if (f(items_[i])) return true;
        Range r;
        if (!rangeOf(box, r)) {
            for (uint32_t i : placed_)
                if (f(items_[i])) return true;
            return false;
        }
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                const size_t cell = size_t(y) * size_t(columns_) + size_t(x);
                for (uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
                    const uint32_t i = cells_[k];
                    if (seen_[i] == ask_) continue;
                    seen_[i] = ask_;
                    if (f(items_[i])) return true;
                }
            }
        return false;
    }
    // Calls `f(item)` for every item whose box may touch `box`, each once.
    template <class F>
    void forEachNear(const Bounds2& box, F&& f) const {
        anyNear(box, [&](const E& e) {
            f(e);
            return false;
        });
    }

private:
    // A box wider or taller than this many cells is kept aside.
    static constexpr int kWideCells = 8;
    static constexpr int kMaxCellsPerSide = 256;

    struct Range {
        int x0, y0, x1, y1;
    };

    static bool usable(const Bounds2& b) {
        return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.extents.x) &&
               std::isfinite(b.extents.y) && b.extents.x >= 0 && b.extents.y >= 0;
    }

    int cellOf(float v, float origin, int count) const {
        const float at = std::floor((v - origin) / cell_);
        if (!(at >= 0)) return 0;
        return at >= float(count - 1) ? count - 1 : int(at);
    }

    // The cells a box may touch: its own, widened a little so that the
    // exact test's rounding never falls outside them.
    bool rangeOf(const Bounds2& b, Range& r) const {
        if (columns_ == 0 || !usable(b)) return false;
        const float padX = b.extents.x * 1e-4f + cell_ * 1e-3f + std::abs(b.center.x) * 1e-5f;
        const float padY = b.extents.y * 1e-4f + cell_ * 1e-3f + std::abs(b.center.y) * 1e-5f;
        r.x0 = cellOf(b.center.x - b.extents.x - padX, originX_, columns_);
        r.x1 = cellOf(b.center.x + b.extents.x + padX, originX_, columns_);
        r.y0 = cellOf(b.center.y - b.extents.y - padY, originY_, rows_);
        r.y1 = cellOf(b.center.y + b.extents.y + padY, originY_, rows_);
        return true;
    }

    template <class BoxOf>
    void build(BoxOf& boxOf) {
        // The cell is the size of a typical box; the grid spans the usable ones.
        float lox = 0, loy = 0, hix = 0, hiy = 0, sumW = 0, sumH = 0;
        std::vector<uint32_t> usableOnes;
        for (uint32_t i = 0; i < items_.size(); ++i) {
            const Bounds2 b = boxOf(items_[i]);
            if (!usable(b)) {
                wide_.push_back(i);
                continue;
            }
            const float x0 = b.center.x - b.extents.x, x1 = b.center.x + b.extents.x;
            const float y0 = b.center.y - b.extents.y, y1 = b.center.y + b.extents.y;
            if (usableOnes.empty()) {
                lox = x0, hix = x1, loy = y0, hiy = y1;
            } else {
                lox = std::min(lox, x0), hix = std::max(hix, x1), loy = std::min(loy, y0), hiy = std::max(hiy, y1);
            }
            sumW += x1 - x0;
            sumH += y1 - y0;
            usableOnes.push_back(i);
        }
        if (usableOnes.empty()) return;
        const float n = float(usableOnes.size());
        cell_ = std::max({sumW / n, sumH / n, (hix - lox) / kMaxCellsPerSide, (hiy - loy) / kMaxCellsPerSide,
                          1e-3f});
        originX_ = lox;
        originY_ = loy;
        columns_ = std::clamp(int(std::floor((hix - lox) / cell_)) + 1, 1, kMaxCellsPerSide + 1);
        rows_ = std::clamp(int(std::floor((hiy - loy) / cell_)) + 1, 1, kMaxCellsPerSide + 1);
        // Two passes: count what goes into each cell, then fill them.
        std::vector<Range> ranges(items_.size());
        starts_.assign(size_t(columns_) * size_t(rows_) + 1, 0);
        for (uint32_t i : usableOnes) {
            Range& r = ranges[i];
            const Bounds2 b = boxOf(items_[i]);
            r.x0 = cellOf(b.center.x - b.extents.x, originX_, columns_);
            r.x1 = cellOf(b.center.x + b.extents.x, originX_, columns_);
            r.y0 = cellOf(b.center.y - b.extents.y, originY_, rows_);
            r.y1 = cellOf(b.center.y + b.extents.y, originY_, rows_);
            if (r.x1 - r.x0 >= kWideCells || r.y1 - r.y0 >= kWideCells) {
                wide_.push_back(i);
                continue;
            }
            placed_.push_back(i);
            for (int y = r.y0; y <= r.y1; ++y)
                for (int x = r.x0; x <= r.x1; ++x) ++starts_[size_t(y) * size_t(columns_) + size_t(x) + 1];
        }
        for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
        cells_.resize(starts_.back());
        std::vector<uint32_t> fill(starts_.begin(), starts_.end() - 1);
        for (uint32_t i : placed_) {
            const Range& r = ranges[i];
            for (int y = r.y0; y <= r.y1; ++y)
                for (int x = r.x0; x <= r.x1; ++x) cells_[fill[size_t(y) * size_t(columns_) + size_t(x)]++] = i;
        }
    }

    std::vector<E> items_;
    std::vector<uint32_t> wide_;    // handed out for every ask
    std::vector<uint32_t> placed_;  // in the cells
    std::vector<uint32_t> starts_;  // where each cell's items begin in cells_
    std::vector<uint32_t> cells_;
    float cell_ = 1, originX_ = 0, originY_ = 0;
    int columns_ = 0, rows_ = 0;
    mutable std::vector<uint32_t> seen_;  // the ask that last handed each item out
    mutable uint32_t ask_ = 0;
};

}  // namespace pb
