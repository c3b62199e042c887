// The depth rule, and its use by scene files: values written "depth" are
// worked out with the settings of the scene being loaded (its touch
// dispatcher's background and its item mover), or those running now for
// copies made while a scene plays.
#include "core/depth_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "platform/render/renderers.h"
#include "platform/scene/scene_file.h"

namespace pb {

namespace {
// Hundredths of a unit, truncated toward zero, held within 2^40 either way so
// that the arithmetic below never overflows (a NaN counts as 0).
long long hundredths(float v) {
    constexpr double kFar = 1099511627776.0;                // 2^40
    double h = std::trunc(static_cast<double>(v * 100.f));  // the product in single precision
    if (std::isnan(h)) return 0;
    return static_cast<long long>(std::clamp(h, -kFar, kFar));
}
}  // namespace

int DepthRule::sortingOrderAt(float y, float maxHeightFromCenter) {
    long long d = std::llabs(hundredths(maxHeightFromCenter) - hundredths(y));
    return static_cast<int>(std::min<long long>(d * Interactable::kOrdersPerHundredth, kMaxSortingOrder));
}

float DepthRule::scaleAt(const ItemMover& mover, float y) { return mover.scaleForHeight(y); }

namespace {

// Scenes keep their touch dispatcher and item mover near the top (on the
// "Logic" object, a root or a child of the building's logic): the scene is
// searched level by level, so that working out each "depth" value of a
// large room does not search all of its objects first.
template <class T>
T* findInScene(const std::vector<GameObject*>& roots) {
    std::deque<const GameObject*> queue(roots.begin(), roots.end());
    while (!queue.empty()) {
        const GameObject* g = queue.front();
        queue.pop_front();
        if (T* c = g->getComponent<T>()) return c;
        for (const Transform* child : g->transform().children()) queue.push_back(&child->gameObject());
    }
    return nullptr;
}

// Half the background's height as the scene's touch dispatcher will publish it.
float maxHeightIn(const std::vector<GameObject*>& roots) {
    MainScript* ms = findInScene<MainScript>(roots);
    if (!ms || !ms->bgTransform) return MainScript::maxHeightFromCenter;
    auto* bg = ms->bgTransform->gameObject().getComponent<SpriteRenderer>();
    return bg ? bg->bounds().size().y * 0.5f : MainScript::maxHeightFromCenter;
}

// A thing's height is that of the thing a child carries: the nearest
// Interactable at or above the object (a bow on a toy goes with the toy).
const GameObject& carriedThing(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<Interactable>()) return t->gameObject();
    return g;
}

float scaleIn(const GameObject& g, const std::vector<GameObject*>& roots) {
    float y = g.transform().position().y;
    if (ItemMover* m = findInScene<ItemMover>(roots)) return DepthRule::scaleAt(*m, y);
    if (ItemMover* m = ItemMover::instance.get()) return DepthRule::scaleAt(*m, y);
    const ItemMover defaults;  // a scene without one: the mover's own defaults
    return DepthRule::scaleAt(defaults, y);
}

const bool g_installed = [] {
    SceneFile::setDepthRule(
        {[](const GameObject& g, const std::vector<GameObject*>& roots) {
             return DepthRule::sortingOrderAt(carriedThing(g).transform().position().y, maxHeightIn(roots));
         },
         &scaleIn});
    return true;
}();

}  // namespace
}  // namespace pb
