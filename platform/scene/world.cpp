#include "platform/scene/world.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_file.h"
#include "platform/tween/tween.h"

namespace pb {

namespace {
World* g_current = nullptr;
// Worlds alive, oldest first: when the current one ends, the newest of the
// others becomes current, whatever order they end in.
std::vector<World*>& liveWorlds() {
    static std::vector<World*> w;
    return w;
}
constexpr int kMaxFixedStepsPerFrame = 5;
constexpr double kTimeEpsilon = 1e-6;
// Teardown code may put new things where a teardown is going on (a puff of
// smoke from onDestroy, a child added in onDisable); they are taken in
// further passes, up to this many.
constexpr int kMaxTeardownPasses = 16;
}  // namespace

struct World::Routine {
    Ref<Component> owner;
    Task::Handle handle;
    bool running = false;
    bool dead = false;
};

World* World::current() { return g_current; }

World::World()
    : physics_(std::make_unique<PhysicsWorld2D>()),
      tweens_(std::make_unique<TweenSystem>()),
      input_(std::make_unique<InputSystem>()) {
    liveWorlds().push_back(this);
    g_current = this;
    templateHolder_ = std::make_unique<GameObject>("Templates");
    templateHolder_->activeSelf_ = false;
}

World::~World() {
    // Everything goes through onDisable/onDestroy, so components take their
    // handlers off class-level events before they are freed. Objects made by
    // that code go the same way.
    g_current = this;
    for (int pass = 0; pass < kMaxTeardownPasses && !roots_.empty(); ++pass) {
        std::vector<Ref<GameObject>> all(roots_.begin(), roots_.end());
        for (auto& r : all) destroyNow(r.get());
    }
    for (auto& t : templates_) destroyNow(t.root);
    templates_.clear();
    for (auto& r : routines_)
        if (auto h = std::exchange(r->handle, {})) h.destroy();
    routines_.clear();
    tweens_->killAll();
    owned_.clear();
    templateHolder_.reset();
    std::erase(liveWorlds(), this);
    g_current = liveWorlds().empty() ? nullptr : liveWorlds().back();
}

// ---- objects ------------------------------------------------------------------

GameObject* World::createObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    raw->scene_ = activeScene_;
    owned_.emplace(raw, std::move(obj));
    roots_.push_back(raw);
    if (parent) raw->transform().setParent(parent, false);
    return raw;
}

void World::collectTree(GameObject& obj, std::vector<GameObject*>& out) {
    out.push_back(&obj);
    for (auto* ch : obj.transform().children()) collectTree(ch->gameObject(), out);
}

GameObject* World::cloneTree(const GameObject& src, Transform* parent, CloneContext& ctx,
                             std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* copy = createObject(src.name, nullptr);
    copy->tag = src.tag;
    copy->layer = src.layer;
    copy->activeSelf_ = src.activeSelf_;
    Transform& t = copy->transform();
    t.localPosition_ = src.transform().localPosition_;
    t.localRotation_ = src.transform().localRotation_;
    t.localScale_ = src.transform().localScale_;
    if (parent) t.setParent(parent, false);
    ctx.map[const_cast<GameObject*>(&src)] = copy;
    ctx.map[&src.transform()] = &t;
    for (auto& c : src.components()) {
        if (c.get() == &src.transform() || c->isDestroyPending()) continue;
        const ComponentTypeInfo* info = ComponentRegistry::find(*c);
        if (!info || !info->create) {
            Log::error("cannot copy component " + std::string(c->typeName()) + " of \"" + src.name + "\"");
            continue;
        }
        auto made = info->create();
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
World::CopyHook g_copyHook = nullptr;
}  // namespace

void World::setCopyHook(CopyHook hook) { g_copyHook = hook; }

GameObject* World::instantiate(const GameObject& original, Transform* parent) {
    return cloneAndAdopt(original, parent, nullptr);
}

GameObject* World::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    Vec3 p = position;
    Quat r = rotation;
    return cloneAndAdopt(original, parent, [p, r](GameObject* copy) {
        copy->transform().setPosition(p);
        copy->transform().setRotation(r);
    });
}

GameObject* World::cloneAndAdopt(const GameObject& original, Transform* parent,
                                 const std::function<void(GameObject*)>& place) {
    beginLoading();
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // A copy going under its own original (or a part of it) is made apart
    // and put there after, or it would be copying itself.
    bool underOriginal = parent && parent->isChildOf(&original.transform());
    GameObject* copy = cloneTree(original, underOriginal ? nullptr : parent, ctx, pairs);
    if (underOriginal) copy->transform().setParent(parent, false);
    copy->name = original.name + " (Clone)";
    copy->copiedFrom = const_cast<GameObject*>(&original);
    if (place) place(copy);
    // Field values are copied once every object of the copy exists, so that
    // references inside the copied subtree point into the copy.
    for (auto& [src, dst] : pairs) {
        const ComponentTypeInfo* info = ComponentRegistry::find(*src);
        for (auto& f : info->fields()) f.copy(*src, *dst, ctx);
    }
    if (g_copyHook) g_copyHook(*this, ctx);
    adoptLoaded({copy});
    return copy;
}

void World::destroy(Object* obj) {
    if (!obj || obj->isDestroyPending()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        std::vector<GameObject*> tree;
        collectTree(*go, tree);
        for (auto* o : tree) {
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
    delayedDestroy_.push_back({Ref<Object>(obj), Time::time() + delaySeconds});
}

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
    Ref<Component> keep(c);
    c->dying_ = true;
    callDisable(*c);
    stopRoutines(*c);
    if (keep && c->awoken_) {
        c->awoken_ = false;
        c->onDestroy();
    }
    if (!keep) return;
    auto& v = go.components_;
    auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
    if (it != v.end()) v.erase(it);
}

void World::destroyNow(GameObject* obj) {
    if (!obj || obj->dying_) return;  // a teardown already under way frees it
    // Switch off and destroy the tree; what teardown code moves in under it
    // meanwhile is taken in a further pass, so nothing is freed enabled.
    std::vector<Ref<GameObject>> doomed;
    for (int pass = 0; pass < kMaxTeardownPasses; ++pass) {
        std::vector<GameObject*> tree;
        collectTree(*obj, tree);
        std::vector<Ref<GameObject>> fresh;
        for (auto* o : tree)
            if (!o->dying_) {
                o->dying_ = true;
                fresh.emplace_back(o);
            }
        if (fresh.empty()) break;
        tearDown(fresh);
        doomed.insert(doomed.end(), fresh.begin(), fresh.end());
    }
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
                stopRoutines(*c);
            }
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
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) owned_.erase(*it);  // frees the object
}

void World::removeRoot(GameObject* obj) {
    auto it = std::find(roots_.begin(), roots_.end(), obj);
    if (it != roots_.end()) roots_.erase(it);
}

void World::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    if (obj->transform().parent()) obj->transform().setParent(nullptr, true);
    std::vector<GameObject*> tree;
    collectTree(*obj, tree);
    for (auto* o : tree) o->scene_.clear();
}

GameObject* World::find(std::string_view path, bool includeInactive) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots_) {
        if (r->isDestroyPending() || r->name != first) continue;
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
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// ---- templates ------------------------------------------------------------------

void World::addTemplate(std::string name, GameObject* root, bool shared) {
    if (!root) return;
    removeRoot(root);
    Transform& t = root->transform();
    if (t.parent_) {
        auto& c = t.parent_->children_;
        c.erase(std::find(c.begin(), c.end(), &t));
    }
    t.parent_ = &templateHolder_->transform();
    templateHolder_->transform().children_.push_back(&t);
    std::vector<GameObject*> tree;
    collectTree(*root, tree);
    for (auto* o : tree) o->scene_ = shared ? std::string() : activeScene_;
    templates_.push_back({std::move(name), root, shared});
}

GameObject* World::findTemplate(std::string_view name) const {
    // A scene's own templates win over shared ones of the same name.
    for (auto& t : templates_)
        if (!t.shared && t.name == name) return t.root;
    for (auto& t : templates_)
        if (t.shared && t.name == name) return t.root;
    return nullptr;
}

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
    if (!c.started_) startQueue_.emplace_back(&c);
    c.onEnable();
}

void World::callDisable(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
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

// ---- scenes ------------------------------------------------------------------------

void World::registerSceneFile(std::string name, std::string path) {
    std::erase_if(scenes_, [&](auto& s) { return s.name == name; });
    scenes_.push_back({std::move(name), std::move(path), {}});
}

void World::registerSceneText(std::string name, std::string jsonText) {
    std::erase_if(scenes_, [&](auto& s) { return s.name == name; });
    scenes_.push_back({std::move(name), {}, std::move(jsonText)});
}

static std::optional<std::string> readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void World::registerSceneFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        Log::error("cannot read the scene folder " + folder + ": " + ec.message());
        return;
    }
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto text = readFileText(f.string());
        if (!text) continue;
        std::string err;
        std::string name = SceneFile::declaredName(*text, f.filename().string(), &err);
        if (name.empty()) {
            Log::error(err);
            continue;
        }
        registerSceneFile(name, f.string());
    }
}

bool World::hasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
}

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> out;
    for (auto& s : scenes_) out.push_back(s.name);
    return out;
}

void World::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        Log::error("there is no scene named \"" + std::string(name) + "\"");
        return;
    }
    pendingScene_ = std::string(name);
}

bool World::loadSceneNow(std::string_view name) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
    if (it == scenes_.end()) {
        Log::error("there is no scene named \"" + std::string(name) + "\"");
        return false;
    }
    // Read before unloading: a file that cannot be read leaves the current
    // scene as it is.
    std::string text = it->text;
    std::string label = it->path.empty() ? it->name : it->path;
    if (!it->path.empty()) {
        auto t = readFileText(it->path);
        if (!t) {
            Log::error("cannot read the scene file " + it->path);
            return false;
        }
        text = std::move(*t);
    }
    std::string sceneName(name);
    unloadScene();
    return buildScene(sceneName, text, label);
}

void World::unloadScene() {
    // Objects that teardown code makes still belong to this scene and go in
    // a further pass; kept ones (no scene) stay.
    for (int pass = 0; pass < kMaxTeardownPasses; ++pass) {
        std::vector<Ref<GameObject>> doomed;
        for (auto* r : roots_)
            if (!r->sceneName().empty()) doomed.emplace_back(r);
        if (doomed.empty()) break;
        for (auto& r : doomed) destroyNow(r.get());
    }
    for (auto& t : templates_)
        if (!t.shared) destroyNow(t.root);
    std::erase_if(templates_, [](auto& t) { return !t.shared; });
    // Tweens of the unloaded scene's things end quietly with their targets;
    // those of kept things (a music fade across a load) go on.
}

bool World::buildScene(const std::string& name, const std::string& text, const std::string& label) {
    SceneFile::loadSharedTemplates(*this);
    activeScene_ = name;
    beginLoading();
    SceneFile::Result res = SceneFile::build(*this, text, label);
    if (!res.ok) {
        loading_ = 0;
        pendingAdopt_.clear();
        Log::error(res.error);
        return false;
    }
    adoptLoaded(res.roots);
    Log::info("scene \"" + name + "\" loaded");
    return true;
}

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

namespace {
// Draw position of the topmost renderer of an object and its children, for
// choosing which of several pressed colliders the finger meant.
std::pair<int, int> drawRank(const GameObject& go) {
    std::pair<int, int> best{-1, INT32_MIN};
    for (auto* r : go.getComponentsInChildren<Renderer>()) {
        std::pair<int, int> k{SortingLayers::indexOf(r->sortingLayerName), r->sortingOrder};
        best = std::max(best, k);
    }
    return best;
}
}  // namespace

void World::dispatchPointer() {
    InputSystem& in = *input_;
    auto callAll = [](GameObject* go, bool down) {
        std::vector<Ref<Component>> comps;
        for (auto& c : go->components()) comps.emplace_back(c.get());
        // A component asked to go (by one called before it) hears no more.
        for (auto& c : comps)
            if (c && c->isActiveAndEnabled() && !c->isDestroyPending()) down ? c->onPointerDown() : c->onPointerUp();
    };
    if (in.pointerDown() && !EventSystem::isPointerOverGameObject()) {
        if (Camera* cam = Camera::main()) {
            Vec3 p = cam->screenToWorldPoint(in.mousePosition());
            GameObject* chosen = nullptr;
            std::pair<int, int> rank{-2, INT32_MIN};
            for (Collider2D* c : physics_->overlapPointAll(p.xy(), LayerMask{})) {
                auto k = drawRank(c->gameObject());
                if (!chosen || k > rank) {
                    chosen = &c->gameObject();
                    rank = k;
                }
            }
            pressedObject_ = chosen;
            if (chosen) callAll(chosen, true);
        }
    }
    if (in.pointerUp()) {
        if (GameObject* go = pressedObject_.get()) callAll(go, false);
        pressedObject_ = nullptr;
    }
}

void World::step(float realDelta) {
    World* saved = g_current;
    g_current = this;
    inFrame_ = true;
    Time::beginFrame(realDelta);

    // 1. input
    input_->beginFrame();
    for (auto& h : hooks_.afterInput)
        if (h) h();
    dispatchPointer();

    // 2. physics
    physics_->syncTransforms();
    fixedAccumulator_ += Time::deltaTime();
    int steps = 0;
    const float fixed = Time::fixedDeltaTime();
    while (fixedAccumulator_ + kTimeEpsilon >= fixed && steps < kMaxFixedStepsPerFrame) {
        physics_->step(fixed);
        physics_->deliverContacts();
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

    // 3. start and update
    runStarts();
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
    for (auto& r : live)
        if (Component* c = r.get(); c && c->enableCalled_ && !c->isDestroyPending()) c->update();

    // 4. timed sequences, 5. tweens
    runRoutines();
    tweens_->update(Time::deltaTime(), Time::unscaledDeltaTime());

    // 6. late calls
    for (auto& r : live)
        if (Component* c = r.get(); c && c->enableCalled_ && !c->isDestroyPending()) c->lateUpdate();

    // 7. animation, sound, drawing
    AnimationSystem::advance(Time::deltaTime());
    Audio::backend().update();
    if (hooks_.draw) hooks_.draw();

    // 8. end of frame
    for (auto& d : delayedDestroy_)
        if (d.obj && Time::time() + kTimeEpsilon >= d.at) destroy(d.obj.get());
    std::erase_if(delayedDestroy_, [](auto& d) { return !d.obj || d.obj->isDestroyPending(); });
    if (!pendingScene_.empty()) {
        std::string next = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(next);
    }
    flushDestroyed();
    inFrame_ = false;
    g_current = saved ? saved : this;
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
