// Objects and copies: making, copying, destroying and finding scene objects.
#include "platform/scene/world.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"
#include "platform/scene/world_detail.h"

namespace pb {

using world_detail::kMaxTeardownPasses;

// ---- objects ------------------------------------------------------------------

GameObject* World::createObject(std::string name, Transform* parent) {
    // owned_ holds the object itself; roots_ and the returned pointer only refer to it. Each
    // object enters as a root of the active scene, and onParentChanged takes it off roots_, and
    // gives it the parent's scene, once it has a parent.
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    raw->scene_ = activeScene_;
    owned_.emplace(raw, std::move(obj));
    roots_.push_back(raw);
    if (parent) raw->transform().setParent(parent, false);
    return raw;
}

void World::collectTree(GameObject& obj, std::vector<GameObject*>& out) {
    // Depth first, parents before children, children in order.
    std::vector<GameObject*> stack{&obj};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        out.push_back(g);
        auto& ch = g->transform().children();
        // Pushed in reverse because the stack hands back the last one first: for children A, B it
        // pushes B then A, so A and all below it come out before B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
}

// Makes the objects and their components but copies no component fields. Each source component and
// its copy go into pairs for cloneAndAdopt to fill in later. Call it between beginLoading and
// adoptLoaded, or components would wake before they have their values.
GameObject* World::cloneTree(const GameObject& src, Transform* parent, CloneContext& ctx,
                             std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* copy = createObject(src.name, nullptr);
    copy->tag = src.tag;
    copy->layer = src.layer;
    // Written straight to the member, so no onActiveChanged runs on a half-made copy.
    copy->activeSelf_ = src.activeSelf_;
    Transform& t = copy->transform();
    t.localPosition_ = src.transform().localPosition_;
    t.localRotation_ = src.transform().localRotation_;
    t.localScale_ = src.transform().localScale_;
    if (parent) t.setParent(parent, false);
    ctx.map[const_cast<GameObject*>(&src)] = copy;
    ctx.map[&src.transform()] = &t;
    for (auto& c : src.components()) {
        // The copy already has a transform of its own, filled in above. Components waiting to be
        // destroyed are left behind.
        if (c.get() == &src.transform() || c->isDestroyPending()) continue;
        const ComponentTypeInfo* info = ComponentRegistry::find(*c);
        // A type that cannot be made costs only that component. It never reaches pairs, so the
        // field copy in cloneAndAdopt can use its type info unchecked.
        if (!info || !info->create) {
            Log::error("cannot copy component " + std::string(c->typeName()) + " of \"" + src.name + "\"");
            continue;
        }
        auto made = info->create();
        // enableTree reads this when the copy is adopted: a component switched off in the original
        // is awoken in the copy but not enabled.
        made->enabled_ = c->enabled_;
        Component* raw = made.get();
        copy->attach(std::move(made));
        ctx.map[c.get()] = raw;
        pairs.emplace_back(c.get(), raw);
    }
    for (auto* ch : src.transform().children()) cloneTree(ch->gameObject(), &t, ctx, pairs);
    return copy;
}

namespace {
// One hook for the whole process, shared by every World; null means none.
World::CopyHook g_copyHook = nullptr;
}  // namespace

void World::setCopyHook(CopyHook hook) { g_copyHook = hook; }

GameObject* World::instantiate(const GameObject& original, Transform* parent) {
    return cloneAndAdopt(original, parent, nullptr);
}

GameObject* World::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    Vec3 p = position;
    Quat r = rotation;
    // Runs once the copy is under its parent and before adoptLoaded, so awake and onEnable already
    // see the final position and rotation.
    return cloneAndAdopt(original, parent, [p, r](GameObject* copy) {
        copy->transform().setPosition(p);
        copy->transform().setRotation(r);
    });
}

bool World::mayCopy(const GameObject& original, const Transform* parent) const {
    auto refuse = [&](const std::string& why) {
        Log::error("\"" + original.name + "\" is not copied: " + why);
        return false;
    };
    // Compares the object itself, not its name. Without this, an awake that copies its own
    // original would go on until the nesting limit.
    if (std::find(copying_.begin(), copying_.end(), &original) != copying_.end())
        return refuse("it is copied again while its copy is being made (its copy's awake or onEnable copies it)");
    if (copying_.size() >= static_cast<size_t>(kMaxNestedCopies))
        return refuse("copies made while other copies wake up nest deeper than " +
                      std::to_string(kMaxNestedCopies) + " (\"" + copying_.front()->name + "\" began them)");
    // The copy's top sits one level below parent and its lowest part height() further down. With a
    // parent at depth 3 and a height of 2, 3 + 1 + 2 = 6 is compared with kMaxDepth; reaching the
    // limit exactly is allowed.
    if (parent && parent->depth() + 1 + original.transform().height() > Transform::kMaxDepth)
        return refuse("under \"" + parent->gameObject().name + "\" it would be deeper than " +
                      std::to_string(Transform::kMaxDepth) + " levels");
    return true;
}

GameObject* World::cloneAndAdopt(const GameObject& original, Transform* parent,
                                 const std::function<void(GameObject*)>& place) {
    // Asked before the push below, or the original would find itself in copying_ and be refused.
    if (!mayCopy(original, parent)) return nullptr;
    // Held while the copy wakes up: its awake and onEnable may copy things.
    copying_.push_back(&original);
    // Takes the entry off on every way out. Nested copies push and pop within this call, so the
    // last entry is this one again by then.
    struct Unwind {
        std::vector<const GameObject*>& v;
        ~Unwind() { v.pop_back(); }
    } unwind{copying_};
    beginLoading();
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // A copy going under its own original (or a part of it) is made apart
    // and put there after, or it would be copying itself.
    bool underOriginal = parent && parent->isChildOf(&original.transform());
    GameObject* copy = cloneTree(original, underOriginal ? nullptr : parent, ctx, pairs);
    if (underOriginal) copy->transform().setParent(parent, false);
    // Only the top gets the suffix; the objects below keep their names. Copying a copy adds
    // another: "Crate (Clone)" becomes "Crate (Clone) (Clone)".
    copy->name = original.name + " (Clone)";
    copy->copiedFrom = const_cast<GameObject*>(&original);
    if (place) place(copy);
    // Field values are copied once every object of the copy exists, so that
    // references inside the copied subtree point into the copy.
    for (auto& [src, dst] : pairs) {
        const ComponentTypeInfo* info = ComponentRegistry::find(*src);
        for (auto& f : info->fields()) f.copy(*src, *dst, ctx);
    }
    // Here the fields are filled in and ctx.map is complete, but nothing in the copy has awoken
    // yet.
    if (g_copyHook) g_copyHook(*this, ctx);
    // Wakes the copy now, unless an outer load is still going on; then it is only queued, and the
    // caller gets back an object that has not awoken.
    adoptLoaded({copy});
    return copy;
}

// Only marks and queues; flushDestroyed does the teardown later. A second call for the same object
// does nothing.
void World::destroy(Object* obj) {
    if (!obj || obj->isDestroyPending()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        std::vector<GameObject*> tree;
        collectTree(*go, tree);
        for (auto* o : tree) {
            // Marked at once, components too, so that runStarts, update and lateUpdate pass them
            // over for the rest of the frame.
            o->markDestroyPending();
            for (auto& c : o->components_) c->markDestroyPending();
        }
        // Every object of the tree is queued: one taken off the tree before
        // the frame ends still goes.
        for (auto* o : tree) destroyQueue_.emplace_back(o);
        return;
    } else if (dynamic_cast<Transform*>(obj)) {
        Log::error("a transform cannot be destroyed on its own; destroy its object");
        return;
    } else {
        obj->markDestroyPending();
    }
    destroyQueue_.push_back(Ref<Object>(obj));
}

void World::destroy(Object* obj, float delaySeconds) {
    if (!obj) return;
    if (delaySeconds <= 0) return destroy(obj);
    // The object is not marked until it is due. Called at time 10 with a delay of 2, it is
    // destroyed by the endFrame of the first frame whose time reaches 12, less kTimeEpsilon. If it
    // goes earlier by other means, endFrame drops the entry.
    delayedDestroy_.push_back({Ref<Object>(obj), Time::time() + delaySeconds});
}

// Tears down and frees before returning, so the caller's pointer is normally dead afterwards. A
// transform is ignored.
void World::destroyImmediate(Object* obj) {
    if (!obj) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        destroyNow(go);
    } else if (auto* c = dynamic_cast<Component*>(obj); c && !dynamic_cast<Transform*>(c)) {
        destroyComponentNow(c);
    }
}

void World::destroyComponentNow(Component* c) {
    GameObject& go = c->gameObject();
    if (c->dying_ || go.dying_) return;  // already going, with its object or alone
    // onDisable or onDestroy may destroy the whole object, and this component with it. An empty
    // keep means that neither c nor go may be touched again.
    Ref<Component> keep(c);
    c->dying_ = true;
    callDisable(*c);
    stopRoutines(*c);
    if (keep && c->awoken_) {
        // Cleared before the call, so onDestroy runs once at most; a component that never awoke
        // gets none.
        c->awoken_ = false;
        c->onDestroy();
    }
    if (!keep) return;
    auto& v = go.components_;
    // Looked up only now, since the calls above may have added or removed components.
    auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
}

void World::destroyNow(GameObject* obj) {
    if (!obj || obj->dying_) return;  // a teardown already under way frees it
    // Switch off and destroy the tree; what teardown code moves in under it
    // meanwhile is taken in a further pass, so nothing is freed enabled.
    std::vector<Ref<GameObject>> doomed;
    // Example: a tree of 3 is torn down in pass 0 and an onDestroy puts a new object under it;
    // pass 1 finds that one alone not yet dying; pass 2 finds nothing fresh and stops.
    for (int pass = 0; pass < kMaxTeardownPasses; ++pass) {
        std::vector<GameObject*> tree;
        collectTree(*obj, tree);
        std::vector<Ref<GameObject>> fresh;
        for (auto* o : tree)
            if (!o->dying_) {
                // Set on the whole batch before any callback runs: awakeTree and callEnable refuse
                // dying objects, and a nested destroyNow leaves them to this call.
                o->dying_ = true;
                fresh.emplace_back(o);
            }
        if (fresh.empty()) break;
        tearDown(fresh);
        doomed.insert(doomed.end(), fresh.begin(), fresh.end());
    }
    // Freed only after the last pass, so obj and its tree stay readable for all teardown code.
    freeObjects(doomed);
}

void World::tearDown(const std::vector<Ref<GameObject>>& objs) {
    // Indexes, not iterators: onDisable and onDestroy may add components.
    for (auto& r : objs)
        if (GameObject* o = r.get())
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                c->dying_ = true;
                callDisable(*c);
                // callDisable returns early for a component that was not enabled, so sequences are
                // stopped here in any case.
                stopRoutines(*c);
            }
    // A second loop, so that every onDisable of the batch has run before the first onDestroy.
    for (auto& r : objs)
        if (GameObject* o = r.get())
            for (size_t i = 0; i < o->components_.size(); ++i)
                if (Component* c = o->components_[i].get(); c->awoken_) {
                    c->awoken_ = false;
                    c->onDestroy();
                }
}

void World::freeObjects(const std::vector<Ref<GameObject>>& objs) {
    std::vector<GameObject*> gone;
    std::unordered_set<const GameObject*> goneSet;
    for (auto& r : objs)
        if (GameObject* o = r.get()) {
            gone.push_back(o);
            goneSet.insert(o);
        }
    auto isGone = [&](const Transform* t) { return goneSet.count(&t->gameObject()) > 0; };
    // Unhook everything first, while all of it is still there. A thing taken
    // off the tree during the teardown leaves its new parent; a child that is
    // not going (the object it was under went in a nested teardown) becomes a
    // root.
    for (GameObject* o : gone) {
        Transform& t = *o->transform_;
        if (!t.parent_) {
            // A link between two objects that both go needs no search; it is cut from both ends
            // below.
            removeRoot(o);
        } else if (!isGone(t.parent_)) {
            auto& c = t.parent_->children_;
            c.erase(std::find(c.begin(), c.end(), &t));
        }
        for (Transform* ch : t.children_)
            if (!isGone(ch)) {
                ch->parent_ = nullptr;
                roots_.push_back(&ch->gameObject());
            }
        t.children_.clear();
        t.parent_ = nullptr;
    }
    // Backwards, so that within a pass children are freed before their parents.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) owned_.erase(*it);  // frees the object
}

void World::removeRoot(GameObject* obj) {
    auto it = std::find(roots_.begin(), roots_.end(), obj);
    // Erased in place rather than swapped with the last, because the order of roots_ is the scene
    // order that liveComponents and the searches follow.
    if (it != roots_.end()) roots_.erase(it);
}

void World::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    if (obj->transform().parent()) obj->transform().setParent(nullptr, true);
    std::vector<GameObject*> tree;
    collectTree(*obj, tree);
    // Each object carries its own scene_, so the whole tree is changed, not just the top.
    for (auto* o : tree) o->scene_.clear();
}

GameObject* World::find(std::string_view path, bool includeInactive) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->isDestroyPending() || r->name != first) continue;
        // "Ship/Gun/Tip" looks for a root "Ship" and asks its transform for "Gun/Tip". If that
        // fails, later roots of the same name are tried too.
        Transform* t = slash == std::string_view::npos ? &r->transform() : r->transform().find(path.substr(slash + 1));
        if (t && (includeInactive || t->gameObject().activeInHierarchy())) return &t->gameObject();
    }
    if (slash != std::string_view::npos) return nullptr;
    // A plain name matches at any depth.
    std::vector<const Transform*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(&(*it)->transform());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject& g = t->gameObject();
        // Leaves out everything below as well, since nothing under an inactive object is active in
        // the hierarchy.
        if (!includeInactive && !g.activeSelf()) continue;
        if (g.name == path && !g.isDestroyPending()) return const_cast<GameObject*>(&g);
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    std::vector<const Transform*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(&(*it)->transform());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject& g = t->gameObject();
        if (!g.activeSelf()) continue;
        if (g.tag == tag && !g.isDestroyPending()) out.push_back(const_cast<GameObject*>(&g));
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    return out;
}

GameObject* World::findWithTag(std::string_view tag) const {
    // Walks the whole scene even if the first object matches; the result is the first match in
    // scene order, among active objects only.
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

}  // namespace pb
