/*
 * Builds the back-to-front list of what is drawn, mixing renderers and particle effects. Each item
 * carries a layer, an order and a serial, and one sort over those three interleaves both kinds.
 * Renderer items take their numbers from the same key that is offered to outside callers, so
 * comparing two keys agrees with the list.
 */
#include "platform/render/draw_order.h"

#include <algorithm>
#include <tuple>

#include "platform/anim/animator.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

namespace pb {

namespace {
// Particle effects are not renderers: they sort after every renderer of the
// same layer and order, in creation order among themselves.
constexpr uint64_t kParticleSerialBase = uint64_t{1} << 62;
}  // namespace

DrawKey drawKey(const Renderer& r) {
    return {SortingLayers::indexOf(r.sortingLayerName), r.sortingOrder, r.drawSerial()};
}

std::vector<DrawItem> drawOrder(World& world) {
    std::vector<DrawItem> items;
    for (Renderer* r : world.findObjectsOfType<Renderer>())
        if (r->isVisible() && !r->isDestroyPending()) {
            const DrawKey k = drawKey(*r);
            items.push_back({k.layer, k.order, k.serial, r, nullptr});
        }
    // An effect with no live particles adds no item. One in slot 5 gets serial 2^62 + 5, which
    // decides only when layer and order are equal.
    for (ParticleSystem* p : world.findObjectsOfType<ParticleSystem>())
        if (p->isActiveAndEnabled() && !p->isDestroyPending() && !p->particles.empty())
            items.push_back({SortingLayers::indexOf(p->drawLayer()), p->drawOrder(),
                             kParticleSerialBase + p->slot(), nullptr, p});
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        return std::tie(a.layer, a.order, a.serial) < std::tie(b.layer, b.order, b.serial);
    });
    return items;
}

}  // namespace pb
