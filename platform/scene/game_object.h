#pragma once
// Scene objects, their transforms and their components.
//
// Lifecycle of a component (driven by the World, see world.h):
//   awake()       once, when its object is first active in the hierarchy
//                 (for a loaded scene: every object's components are awoken
//                 before any of them is enabled or started)
//   onEnable()    whenever it becomes enabled and active in the hierarchy
//   start()       once, before its first update()
//   update()      every frame while enabled and active
//   lateUpdate()  every frame, after timed sequences and tweens
//   onDisable()   whenever it stops being enabled and active
//   onDestroy()   once, when it goes after an awake: at the end of the frame
//                 in which it was destroyed, at a scene unload or at the
//                 World's end (always after its onDisable; nothing is woken
//                 or enabled again while a teardown is under way)
// Pointer calls go to components of the object whose collider was pressed.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pb {

class GameObject;
class Component;
class Collider2D;
struct Collision2D;
struct Task;
class World;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *object_; }
    class Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Runs a timed sequence owned by this component. It ends when the
    // component is disabled or destroyed.
    void startCoroutine(Task task);
    void stopAllCoroutines();

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;

    // The type name this component was registered under ("ItemMover").
    virtual const char* typeName() const;

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    virtual void onCollisionEnter(const Collision2D&) {}
    virtual void onCollisionExit(const Collision2D&) {}
    virtual void onTriggerEnter(Collider2D*) {}
    virtual void onTriggerStay(Collider2D*) {}
    virtual void onTriggerExit(Collider2D*) {}
    // The picture this component draws, as a rectangle in its object's own
    // space; false for components that draw none. Colliders given no size
    // take it.
    virtual bool pictureRect(Vec2& centre, Vec2& size) const {
        (void)centre;
        (void)size;
        return false;
    }

    // State the World keeps; read-only for everyone else.
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    bool enableCalled() const { return enableCalled_; }

private:
    friend class GameObject;
    friend class World;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable ran without a matching onDisable
    bool dying_ = false;         // being torn down now: nothing enables it again
};


// The component as a T, or null: what dynamic_cast gives, remembered per
// dynamic type so that a lookup run over every thing of a crowded scene
// (getComponent and its kin) costs a table probe rather than a walk of the
// type hierarchy with name comparisons. The memo is per thread and per T.
template <class T>
T* componentCast(Component* c) {
    if (!c) return nullptr;
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        // How far the T inside a thing of one dynamic type lies from its
        // Component; kNotA where it has none.
        constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
        constexpr size_t kSlots = 128;
        struct Slot {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
        };
        thread_local Slot slots[kSlots];
        thread_local Slot last;  // the kind asked about last: most asks repeat it
        const std::type_info* type = &typeid(*c);
        if (last.type == type)
            return last.offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + last.offset);
        size_t at = (reinterpret_cast<uintptr_t>(type) >> 4) % kSlots;
        for (size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) % kSlots) {
            Slot& s = slots[at];
            if (s.type == type) {
                last = s;
                return s.offset == kNotA ? nullptr
                                         : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s.offset);
            }
            if (s.type) continue;
            T* t = dynamic_cast<T*>(c);
            s.type = type;
            s.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotA;
            last = s;
            return t;
        }
        return dynamic_cast<T*>(c);  // more kinds than slots: no memo
    }
}
template <class T>
const T* componentCast(const Component* c) {
    return componentCast<T>(const_cast<Component*>(c));
}

// Position, rotation and scale of a scene object, and the hierarchy.
class Transform : public Component {
public:
    const char* typeName() const override { return "Transform"; }

    // The deepest a thing may sit under its root (a root is at depth 0).
    // Putting anything deeper is refused with an error (setParent, and so
    // World::createObject and World::instantiate under a parent): the
    // scene's tree walks would run out of stack.
    static constexpr size_t kMaxDepth = 256;

    Transform* parent() const { return parent_; }
    // Re-parents; with `keepWorld` the world position, rotation and scale
    // stay. Refused with an error (nothing changes) when the new parent is
    // this one or below it, or when this tree would go deeper than kMaxDepth.
    void setParent(Transform* newParent, bool keepWorld = true);
    // Levels above this one (0 for a root).
    size_t depth() const;
    // Levels from this one down to its deepest descendant (0 without children).
    size_t height() const;
    void detachFromParent() { setParent(nullptr, true); }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    size_t siblingIndex() const;
    void setSiblingIndex(size_t i);
    Transform* root();
    bool isChildOf(const Transform* other) const;  // self counts
    // "a/b/c" below this one; objects asked to go are not found.
    Transform* find(std::string_view path) const;

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 lossyScale() const;

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    // Bumped whenever this transform or an ancestor moves (used by physics to
    // sync collider shapes lazily).
    uint64_t version() const;

    // The transforms that moved (were placed, turned, scaled or re-parented)
    // since their reader last took them, so that a reader (the physics world)
    // looks at what moved rather than at everything. A transform is listed
    // once however often it moved in between; its children are not listed
    // (they moved with it: the reader walks the subtree).
    class MovedList {
    public:
        MovedList();
        ~MovedList();
        MovedList(const MovedList&) = delete;
        MovedList& operator=(const MovedList&) = delete;
        // Appends to `out` what moved since the last take (still alive) and
        // starts afresh.
        void take(std::vector<Transform*>& out);

    private:
        friend class Transform;
        uint64_t cursor_ = 0;
    };

    // Notes a move of this transform (and so of its subtree): its version goes
    // up and it joins the moved lists.
    void markMoved();

private:
    friend class GameObject;
    friend class World;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t moveStamp_ = 1;
    uint64_t listedAt_ = 0;  // where it was last put in the moved lists, plus one
    uint64_t takenAt_ = 0;   // the last take that handed it out
};

// A node of the scene graph. Owned by the World; destroy with World::destroy.
class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    // The object this one is a copy of (set by World::instantiate on the
    // copy's root only), so that a copy of a template is written back to a
    // scene file as the template and what differs from it.
    Ref<GameObject> copiedFrom;

    Transform& transform() const { return *transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool on);
    bool compareTag(std::string_view t) const { return tag == t; }

    // The scene this object belongs to ("" for objects kept across loads).
    const std::string& sceneName() const { return scene_; }

    template <class T, class... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponentByName(std::string_view typeName);
    void attach(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !t->isDestroyPending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !t->isDestroyPending()) out.push_back(t);
        return out;
    }
    // Depth first, self first, children in order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : transform_->children())
            if (auto* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }

private:
    friend class World;
    friend class Transform;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !t->isDestroyPending()) out.push_back(t);
        for (auto* ch : transform_->children()) ch->gameObject().collectInChildren<T>(out, includeInactive);
    }
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool dying_ = false;  // being torn down now (see World::destroyNow)
    std::string scene_;
};

inline Transform& Component::transform() const { return object_->transform(); }
inline const std::string& Component::name() const { return object_->name; }
template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}

}  // namespace pb
