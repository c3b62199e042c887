// The component lifecycle (awake, onEnable, onDisable as things are switched
// on and off, moved and added) and the timed sequences components run.
#include "platform/scene/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/world_detail.h"

namespace pb {

using world_detail::kTimeEpsilon;

// ---- lifecycle -------------------------------------------------------------------

void World::beginLoading() { ++loading_; }

void World::adoptLoaded(const std::vector<GameObject*>& newRoots) {
    pendingAdopt_.insert(pendingAdopt_.end(), newRoots.begin(), newRoots.end());
    if (loading_ > 0) --loading_;
    if (loading_ > 0) return;  // an outer load adopts everything at its end
    std::vector<Ref<GameObject>> tops = std::exchange(pendingAdopt_, {});
    for (auto& r : tops)
        if (r && r->activeInHierarchy()) awakeTree(*r);
    for (auto& r : tops)
        if (r && r->activeInHierarchy()) enableTree(*r);
}

void World::awakeTree(GameObject& obj) {
    if (!obj.activeSelf() || obj.dying_) return;  // nothing wakes in a teardown
    Ref<GameObject> keep(&obj);
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (!c->awoken_ && !c->isDestroyPending()) {
            c->awoken_ = true;
            c->awake();
            // An awake that switched its object off leaves the rest asleep.
            if (!keep || !obj.activeInHierarchy()) return;
        }
    }
    auto children = obj.transform().children();
    std::vector<Ref<GameObject>> kids;
    for (auto* ch : children) kids.emplace_back(&ch->gameObject());
    for (auto& k : kids)
        if (k) awakeTree(*k);
}

void World::enableTree(GameObject& obj) {
    if (!obj.activeInHierarchy()) return;
    Ref<GameObject> keep(&obj);
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->enabled_ && c->awoken_) callEnable(*c);
        if (!keep || !obj.activeInHierarchy()) return;
    }
    std::vector<Ref<GameObject>> kids;
    for (auto* ch : obj.transform().children()) kids.emplace_back(&ch->gameObject());
    for (auto& k : kids)
        if (k) enableTree(*k);
}

void World::callEnable(Component& c) {
    if (c.enableCalled_ || c.isDestroyPending() || c.dying_ || c.object_->dying_) return;
    c.enableCalled_ = true;
    listEnabled(c);
    if (!c.started_) startQueue_.emplace_back(&c);
    c.onEnable();
}

void World::callDisable(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    unlistEnabled(c);
    stopRoutines(c);
    c.onDisable();
}

void World::setTreeActive(GameObject& obj, bool nowActive) {
    if (nowActive) {
        awakeTree(obj);
        enableTree(obj);
        return;
    }
    std::vector<GameObject*> tree;
    collectTree(obj, tree);
    std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
    // An onDisable may switch things on again or take them elsewhere; only
    // what is still inactive is switched off.
    for (auto& r : refs) {
        GameObject* o = r.get();
        for (size_t i = 0; o && i < o->components_.size() && !o->activeInHierarchy(); ++i)
            callDisable(*o->components_[i]);
    }
}

void World::onActiveChanged(GameObject& obj, bool wasActive) {
    if (loading_ > 0 || obj.transform().isChildOf(&templateHolder_->transform())) return;
    bool now = obj.activeInHierarchy();
    if (now != wasActive) setTreeActive(obj, now);
}

void World::onParentChanged(GameObject& obj, bool wasActive) {
    Transform& t = obj.transform();
    if (t.parent()) {
        removeRoot(&obj);
    } else if (std::find(roots_.begin(), roots_.end(), &obj) == roots_.end()) {
        roots_.push_back(&obj);
    }
    // A thing belongs to the scene of what it is under: put under a kept
    // object, it is kept too; it keeps that scene when taken off again.
    if (t.parent() && t.parent()->gameObject().scene_ != obj.scene_) {
        std::vector<GameObject*> tree;
        collectTree(obj, tree);
        for (auto* o : tree) o->scene_ = t.parent()->gameObject().scene_;
    }
    onActiveChanged(obj, wasActive);
}

void World::onComponentAttached(Component& c) {
    GameObject& go = c.gameObject();
    if (go.dying_ || go.isDestroyPending()) {
        // Added to something that is going: it goes with it, never woken.
        c.markDestroyPending();
        return;
    }
    if (loading_ > 0) return;
    if (!go.activeInHierarchy()) return;
    c.awoken_ = true;
    c.awake();
    if (c.enabled_ && !c.isDestroyPending() && go.activeInHierarchy()) callEnable(c);
}

void World::onComponentEnabledChanged(Component& c) {
    if (!c.awoken_ || !c.gameObject().activeInHierarchy()) return;
    if (c.enabled_)
        callEnable(c);
    else
        callDisable(c);
}

// ---- timed sequences --------------------------------------------------------------

void World::startRoutine(Component& owner, Task task) {
    if (!task.handle) return;
    if (!owner.isActiveAndEnabled() || owner.dying_) {
        Log::warning("a timed sequence was started on the inactive component " + std::string(owner.typeName()) +
                     " of \"" + owner.name() + "\"; it does not run");
        return;
    }
    auto r = std::make_unique<Routine>();
    r->owner = &owner;
    r->handle = task.release();
    r->handle.promise().root = &r->handle.promise();
    r->handle.promise().leaf = r->handle;
    Routine* raw = r.get();
    routines_.push_back(std::move(r));
    raw->running = true;
    raw->handle.resume();
    raw->running = false;
    if (raw->handle.done()) {
        if (raw->handle.promise().error) Log::error("a timed sequence of \"" + owner.name() + "\" failed");
        raw->dead = true;
    }
}

void World::stopRoutines(const Component& owner) {
    // Frames go now, while their component is still there for the
    // destructors of their locals; one that is running goes once its resume
    // returns. Indexes: those destructors may start or stop sequences.
    for (size_t i = 0; i < routines_.size(); ++i) {
        Routine* r = routines_[i].get();
        if (r->dead || r->owner.get() != &owner) continue;
        r->dead = true;
        if (!r->running) freeFrames(*r);
    }
}

void World::freeFrames(Routine& r) {
    if (auto h = std::exchange(r.handle, {})) h.destroy();  // nested frames go with their awaiting one
}

size_t World::routineCount() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->dead; }));
}

void World::runRoutines() {
    size_t n = routines_.size();  // sequences started during this pass already ran to their first wait
    for (size_t i = 0; i < n; ++i) {
        Routine* r = routines_[i].get();
        if (r->dead) continue;
        Component* owner = r->owner.get();
        if (!owner || !owner->isActiveAndEnabled() || owner->isDestroyPending()) {
            r->dead = true;
            continue;
        }
        auto& p = r->handle.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::GameSeconds: ready = Time::time() + kTimeEpsilon >= p.until; break;
            case WaitKind::RealSeconds: ready = Time::realtimeSinceStartup() + kTimeEpsilon >= p.until; break;
            case WaitKind::NextFrame: ready = Time::frameCount() > p.frame; break;
            case WaitKind::None: ready = true; break;
        }
        // A wait never ends in the frame it began, however short it is.
        if (p.wait != WaitKind::None && Time::frameCount() <= p.frame) ready = false;
        if (!ready) continue;
        p.wait = WaitKind::None;
        r->running = true;
        p.leaf.resume();
        r->running = false;
        if (r->handle.done()) {
            if (p.error) Log::error("a timed sequence of \"" + (r->owner ? r->owner->name() : std::string("?")) + "\" failed");
            r->dead = true;
        }
    }
    // Free finished and stopped sequences.
    for (size_t i = 0; i < routines_.size(); ++i)
        if (Routine* r = routines_[i].get(); r->dead && !r->running) freeFrames(*r);
    std::erase_if(routines_, [](auto& r) { return r->dead && !r->handle; });
}

// ---- enabled components by type ------------------------------------------------

World::EnabledList& World::enabledList(std::type_index type, bool (*matches)(const Component&)) {
    for (auto& l : enabledLists_)
        if (l->type == type) return *l;
    auto list = std::make_unique<EnabledList>(EnabledList{type, matches, {}, {}});
    for (auto& [obj, owned] : owned_)
        for (auto& c : owned->components_)
            if (c->enableCalled_ && matches(*c)) {
                list->at.emplace(c.get(), list->items.size());
                list->items.push_back(c.get());
            }
    enabledLists_.push_back(std::move(list));
    return *enabledLists_.back();
}

void World::listEnabled(Component& c) {
    for (auto& l : enabledLists_)
        if (l->matches(c) && l->at.emplace(&c, l->items.size()).second) l->items.push_back(&c);
}

void World::unlistEnabled(Component& c) {
    for (auto& l : enabledLists_) {
        auto it = l->at.find(&c);
        if (it == l->at.end()) continue;
        const size_t i = it->second;
        l->at.erase(it);
        Component* last = l->items.back();
        l->items.pop_back();
        if (last != &c) {
            l->items[i] = last;
            l->at[last] = i;
        }
    }
}

}  // namespace pb
