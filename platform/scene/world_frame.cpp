// The frame: the World's own steps between those of the engine systems, in
// the order documented in world.h.
#include "platform/scene/world.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/scene/world_detail.h"

namespace pb {

using world_detail::kTimeEpsilon;

// ---- the frame ---------------------------------------------------------------------

void World::runStarts() {
    // Components enabled by a start step start in the same pass.
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& ref : queue) {
            Component* c = ref.get();
            if (!c || c->started_ || !c->enableCalled_ || c->isDestroyPending()) continue;
            c->started_ = true;
            c->start();
        }
    }
}

void World::step(float realDelta) {
    World*& current = world_detail::currentWorld();
    World* saved = current;
    current = this;
    inFrame_ = true;
    Time::beginFrame(realDelta);

    // 1. input, UI touches and presses; 2. physics
    runSystems(FramePhase::Input);
    runSystems(FramePhase::Physics);

    // 3. start and update
    runStarts();
    std::vector<Ref<Component>> live = liveComponents();
    for (auto& r : live)
        if (Component* c = r.get(); c && c->enableCalled_ && !c->isDestroyPending()) c->update();

    // 4. timed sequences, 5. tweens
    runRoutines();
    runSystems(FramePhase::AfterSequences);

    // 6. late calls
    for (auto& r : live)
        if (Component* c = r.get(); c && c->enableCalled_ && !c->isDestroyPending()) c->lateUpdate();

    // 7. animation, sound, drawing
    runSystems(FramePhase::AfterLateUpdate);

    // 8. end of frame
    endFrame();
    inFrame_ = false;
    current = saved ? saved : this;
}

std::vector<Ref<Component>> World::liveComponents() const {
    // Started and enabled components of active objects, depth first in
    // scene order.
    std::vector<Ref<Component>> live;
    std::vector<GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeSelf()) continue;
        for (auto& c : g->components_)
            if (c->enableCalled_ && c->started_) live.emplace_back(c.get());
        auto& ch = g->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return live;
}

void World::endFrame() {
    for (auto& d : delayedDestroy_)
        if (d.obj && Time::time() + kTimeEpsilon >= d.at) destroy(d.obj.get());
    std::erase_if(delayedDestroy_, [](auto& d) { return !d.obj || d.obj->isDestroyPending(); });
    if (!pendingScene_.empty()) {
        std::string next = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(next);
    }
    flushDestroyed();
}

void World::flushDestroyed() {
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            Object* o = ref.get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                destroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                destroyComponentNow(c);
        }
    }
}

}  // namespace pb
