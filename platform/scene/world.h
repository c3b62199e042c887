#pragma once
// The World runs the game: it owns every scene object, loads scenes, drives
// the component lifecycle and the frame loop. There is one current World at a
// time (`World::current()`); tests make a fresh one for each case.
//
// Order of one frame (World::step). The World runs its own steps (3, 4, 6,
// 8); the others belong to the engine systems that platform/app's
// registerEngineSystems registers (the game and the test harness register
// the same set), each at its FramePhase:
//   1. input (FramePhase::Input): InputSystem reads touches, pointer and
//      keys for this frame; UiInput makes the UI's hit tests and clicks;
//      PressDispatch makes pointer presses and releases on colliders
//      (onPointerDown / onPointerUp)
//   2. physics (FramePhase::Physics): PhysicsWorld2D makes fixed steps of
//      Time::fixedDeltaTime(), each followed by its collision and trigger
//      calls
//   3. start() for components that have not started, then update()
//   4. timed sequences whose wait is over
//   5. tweens (FramePhase::AfterSequences): TweenSystem
//   6. lateUpdate()
//   7. FramePhase::AfterLateUpdate: AnimationStep (animators and particles),
//      AudioStep (sound), then DrawStep (drawing, by the presentation)
//   8. end of frame: delayed destructions that are due are asked for; a
//      requested scene load replaces the current scene; then objects
//      destroyed during the frame are removed
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/task.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world_system.h"

namespace pb {

class CloneContext;

// A look at the enabled components of one type (see World::enabledComponents):
// iterates as T*. Valid until a component is next enabled or disabled.
template <class T>
class EnabledComponents {
public:
    class iterator {
    public:
        explicit iterator(Component* const* at) : at_(at) {}
        T* operator*() const { return componentCast<T>(*at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        Component* const* at_;
    };
    explicit EnabledComponents(const std::vector<Component*>& items) : items_(items) {}
    iterator begin() const { return iterator(items_.data()); }
    iterator end() const { return iterator(items_.data() + items_.size()); }
    size_t size() const { return items_.size(); }

private:
    const std::vector<Component*>& items_;
};

class World {
public:
    // How deeply copies may be made from inside the awake/onEnable of other
    // copies (a copy that copies what it is while it wakes would never end).
    static constexpr int kMaxNestedCopies = 8;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();

    // ---- objects ------------------------------------------------------------
    // A new object under `parent` (or a root). Under a parent already
    // Transform::kMaxDepth deep it is refused there (logged) and stays a root.
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    // Copies an object with all its components, field values and children.
    // References inside the copied subtree point into the copy. The copy is
    // named like the original plus " (Clone)".
    // Refused (null, and one error naming the original) when the copy would
    // go deeper than Transform::kMaxDepth under `parent`, when it is asked
    // for while the same original is already being copied (a template whose
    // awake or onEnable copies itself), or when copies made from inside the
    // wake-up of copies nest more than kMaxNestedCopies deep.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // Called for every copy once its fields are copied and before it wakes
    // (the scene loader works out there what templates leave to each copy).
    using CopyHook = void (*)(World&, const CloneContext&);
    static void setCopyHook(CopyHook hook);
    // Destroys at the end of the frame (with all children for an object,
    // including one taken off it before the frame ends). Whatever teardown
    // code puts under it meanwhile goes too, switched off first.
    void destroy(Object* obj);
    void destroy(Object* obj, float delaySeconds);
    // Destroys now. Only for code outside the frame (loading, tests).
    void destroyImmediate(Object* obj);
    // The object survives scene loads, and so does whatever is put under it.
    // (A thing belongs to the scene of its parent, and keeps it when taken
    // off.)
    void dontDestroyOnLoad(GameObject* obj);

    // Roots of all loaded scenes and of the kept objects, in the order they
    // became roots.
    const std::vector<GameObject*>& roots() const { return roots_; }
    // Finds by name or "path/to/object" among active objects (or all).
    GameObject* find(std::string_view nameOrPath, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const {
        for (auto* r : roots_)
            if (auto* c = r->getComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* r : roots_) {
            auto v = r->getComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }

    // The components of type T that are enabled now (their onEnable has run
    // and their onDisable has not), in no set order: a look at every
    // renderer or every interactable that costs what is enabled rather than
    // a walk of the whole scene with a type test per component. The first
    // ask for a type fills its list from what is enabled then; from then on
    // the World keeps it as components are enabled, disabled and destroyed.
    // Enabling or disabling a component while walking the list invalidates
    // the walk.
    template <class T> EnabledComponents<T> enabledComponents() {
        return EnabledComponents<T>(
            enabledList(std::type_index(typeid(T)), [](const Component& c) { return componentCast<T>(&c) != nullptr; })
                .items);
    }

    // ---- scenes -------------------------------------------------------------
    // Registers a scene under a name (from a file or an in-memory text).
    void registerSceneFile(std::string name, std::string path);
    void registerSceneText(std::string name, std::string jsonText);
    // Registers every scene file of a folder under the names they declare.
    void registerSceneFolder(const std::string& folder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    // Loads at the end of this frame, replacing the current scene; of several
    // asked for in one frame the last one wins.
    void loadScene(std::string_view name);
    // Loads now (start of the program, tests). Returns false and logs on
    // error; a file that cannot be read leaves the current scene in place.
    bool loadSceneNow(std::string_view name);
    bool isSceneLoadPending() const { return !pendingScene_.empty(); }
    const std::string& activeSceneName() const { return activeScene_; }
    // While a scene file is being built, new objects wait for their
    // lifecycle calls until adoptLoaded(): every object of the file is
    // created (awake) before any is enabled, and all before any start step.
    void beginLoading();
    void adoptLoaded(const std::vector<GameObject*>& newRoots);
    bool isLoading() const { return loading_ > 0; }

    // Templates: stored objects that are copied into the scene
    // (instantiate). They are never active, found or drawn themselves. Those
    // of a scene file go when the scene is unloaded; shared ones stay.
    void addTemplate(std::string name, GameObject* root, bool shared = false);
    GameObject* findTemplate(std::string_view name) const;
    struct TemplateEntry { std::string name; GameObject* root; bool shared; };
    // Every stored template, in the order they were added (for writing a
    // scene back to a file).
    const std::vector<TemplateEntry>& templates() const { return templates_; }
    // Shared templates stored only when first asked for: findTemplate calls
    // the source with a name it holds no template of, and the source stores
    // that template (addTemplate) and returns it, or returns null. Set by
    // SceneFile::loadSharedTemplates, which reads only the templates' names.
    using TemplateSource = std::function<GameObject*(World& world, std::string_view name)>;
    void setTemplateSource(TemplateSource source) { templateSource_ = std::move(source); }
    bool hasTemplateSource() const { return static_cast<bool>(templateSource_); }

    // ---- frame --------------------------------------------------------------
    void step(float realDelta);

    // ---- engine systems -----------------------------------------------------
    // Registers a system to run at `phase` of every frame, after those
    // registered there before it; the World owns it and ends it after every
    // object is gone. One of each type: a second one of a registered type is
    // refused (logged) and the first is returned. Register before creating
    // or loading anything (registerEngineSystems does it).
    template <class T, class... A> T& addSystem(FramePhase phase, A&&... args) {
        if (T* had = system<T>()) {
            refuseSecondSystem(typeid(T).name());
            return *had;
        }
        auto made = std::make_unique<T>(std::forward<A>(args)...);
        T& raw = *made;
        systems_.push_back({phase, std::type_index(typeid(T)), std::move(made)});
        return raw;
    }
    // The registered system of exactly type T, or null.
    template <class T> T* system() const {
        for (auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // Timed sequences still running (for tests and diagnostics).
    size_t routineCount() const;

private:
    // The scene graph reports its changes; components start and stop their
    // timed sequences.
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void startRoutine(Component& owner, Task task);
    void stopRoutines(const Component& owner);
    void onActiveChanged(GameObject& obj, bool wasActive);
    void onComponentEnabledChanged(Component& c);
    void onComponentAttached(Component& c);
    void onParentChanged(GameObject& obj, bool wasActive);

    struct EnabledList {
        std::type_index type;
        bool (*matches)(const Component&);
        std::vector<Component*> items;
        std::unordered_map<const Component*, size_t> at;  // where each is in items
    };
    EnabledList& enabledList(std::type_index type, bool (*matches)(const Component&));
    void listEnabled(Component& c);
    void unlistEnabled(Component& c);
    std::vector<std::unique_ptr<EnabledList>> enabledLists_;

    struct SystemEntry {
        FramePhase phase;
        std::type_index type;
        std::unique_ptr<WorldSystem> system;
    };
    void runSystems(FramePhase phase);
    static void refuseSecondSystem(const char* typeName);

    struct Routine;
    void awakeTree(GameObject& obj);
    void enableTree(GameObject& obj);
    void setTreeActive(GameObject& obj, bool nowActive);
    void callEnable(Component& c);
    void callDisable(Component& c);
    void runStarts();
    std::vector<Ref<Component>> liveComponents() const;
    void endFrame();
    void runRoutines();
    void flushDestroyed();
    void removeRoot(GameObject* obj);
    void destroyNow(GameObject* obj);
    void tearDown(const std::vector<Ref<GameObject>>& objs);
    void freeObjects(const std::vector<Ref<GameObject>>& objs);
    void freeFrames(Routine& r);
    void destroyComponentNow(Component* c);
    void unloadScene();
    bool buildScene(const std::string& name, const std::string& text, const std::string& label);

    std::vector<GameObject*> roots_;
    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> owned_;  // every object
    std::unique_ptr<GameObject> templateHolder_;  // inactive parent of stored templates
    GameObject* cloneTree(const GameObject& src, Transform* parent, CloneContext& ctx,
                          std::vector<std::pair<const Component*, Component*>>& pairs);
    void collectTree(GameObject& obj, std::vector<GameObject*>& out);
    bool mayCopy(const GameObject& original, const Transform* parent) const;
    GameObject* cloneAndAdopt(const GameObject& original, Transform* parent,
                              const std::function<void(GameObject*)>& place);
    std::vector<Ref<Object>> destroyQueue_;
    struct Delayed { Ref<Object> obj; double at; };
    std::vector<Delayed> delayedDestroy_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<std::unique_ptr<Routine>> routines_;
    std::string activeScene_;
    std::string pendingScene_;
    struct SceneSource { std::string name, path, text; };
    std::vector<SceneSource> scenes_;
    std::vector<SystemEntry> systems_;
    std::vector<const GameObject*> copying_;  // originals being copied, outermost first
    bool inFrame_ = false;
    int loading_ = 0;
    std::vector<Ref<GameObject>> pendingAdopt_;  // roots of nested loads, adopted by the outer one
    std::vector<TemplateEntry> templates_;
    TemplateSource templateSource_;
};

}  // namespace pb
