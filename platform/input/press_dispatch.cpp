/*
 * Delivers pointer presses to scene objects. On a pointer down it turns the pointer into a world
 * point, collects the colliders there, ranks their objects by drawing order and calls the winner's
 * components. The winner is kept in pressed_ until the pointer goes up, so the release needs no
 * second search.
 */
#include "platform/input/press_dispatch.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

namespace pb {

namespace {
// Draw position of the topmost renderer of an object and its children, for
// choosing which of several pressed colliders the finger meant.
std::pair<int, int> drawRank(const GameObject& go) {
    // Pairs compare by layer first, so (2, 0) beats (1, 50). An object without renderers keeps
    // this low starting rank.
    std::pair<int, int> best{-1, INT_MIN};
    for (auto* r : go.getComponentsInChildren<Renderer>()) {
        std::pair<int, int> k{SortingLayers::indexOf(r->sortingLayerName), r->sortingOrder};
        best = std::max(best, k);
    }
    return best;
}

GameObject* topmostUnder(PhysicsWorld2D& physics, Vec2 at) {
    GameObject* chosen = nullptr;
    std::pair<int, int> rank{-2, INT_MIN};
    for (Collider2D* c : physics.overlapPointAll(at, LayerMask{})) {
        auto k = drawRank(c->gameObject());
        // The strict comparison keeps the earlier collider on a tie. The first one is taken
        // whatever its rank, so a collider without a renderer can still be pressed.
        if (!chosen || k > rank) {
            chosen = &c->gameObject();
            rank = k;
        }
    }
    return chosen;
}

void callAll(GameObject& go, bool down) {
    // The handlers run over a copied list, so one that adds or removes components doesn't upset
    // the loop.
    std::vector<Ref<Component>> comps;
    for (auto& c : go.components()) comps.emplace_back(c.get());
    // A component asked to go (by one called before it) hears no more.
    for (auto& c : comps)
        if (c && c->isActiveAndEnabled() && !c->isDestroyPending())
            down ? c->onPointerDown() : c->onPointerUp();
}
}  // namespace

void PressDispatch::runFrame(World& world) {
    InputSystem* in = world.system<InputSystem>();
    if (!in) return;
    if (in->pointerDown() && !EventSystem::isPointerOverGameObject()) {
        Camera* cam = Camera::main();
        PhysicsWorld2D* physics = world.system<PhysicsWorld2D>();
        if (cam && physics) {
            GameObject* chosen = topmostUnder(*physics, cam->screenToWorldPoint(in->mousePosition()).xy());
            // Stored before the handlers run, so pressed() already names the object inside
            // onPointerDown.
            pressed_ = chosen;
            if (chosen) callAll(*chosen, true);
        }
    }
    // Handled after the down, so a frame with both delivers them in order. No UI or camera test
    // applies here: a press that was begun gets its release even over a control.
    if (in->pointerUp()) {
        if (GameObject* go = pressed_.get()) callAll(*go, false);
        pressed_ = nullptr;
    }
}

}  // namespace pb
