/*
 * Keeps the overlay calls of the current frame in one shared list. Adding and reading both first
 * compare the stored frame number with Time::frameCount(), so the list empties on its first use in
 * a new frame.
 */
#include "platform/render/overlay.h"

#include <algorithm>

#include "platform/core/statics.h"
#include "platform/core/time.h"

namespace pb::Overlay {

namespace {
struct Pending {
    std::vector<Call> calls;
    uint64_t frame = 0;
    uint64_t sequence = 0;
};
Pending& pending() {
    static Pending p;
    return p;
}
// Drops the calls of finished frames.
void forgetOldFrames() {
    auto& p = pending();
    if (p.frame != Time::frameCount()) {
        p.calls.clear();
        p.frame = Time::frameCount();
    }
}
}  // namespace

void drawTexture(SpritePtr sprite, int depth, Colour colour) {
    forgetOldFrames();
    auto& p = pending();
    p.calls.push_back({std::move(sprite), depth, colour, p.sequence++});
}

std::vector<Call> frameCalls() {
    forgetOldFrames();
    std::vector<Call> out = pending().calls;
    // Depths 0, 5, 0 come out as 5, 0, 0, the stable sort keeping call order.
    std::stable_sort(out.begin(), out.end(), [](const Call& a, const Call& b) { return a.depth > b.depth; });
    return out;
}

void clear() { pending().calls.clear(); }

}  // namespace pb::Overlay

PB_CLASS_STATE_RESET(Overlay, { pb::Overlay::clear(); });
