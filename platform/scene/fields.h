#pragma once
// One field table per component type: the public fields that scene files
// fill, by name and type. It serves loading scene files, writing them back,
// copying templates and diagnostics; no component reads scene-file keys by
// hand.
//
//   PB_COMPONENT(ItemMover, Component) {
//       f.field("interactableLayer", &ItemMover::interactableLayer);
//       f.field("BottomYLimit", &ItemMover::BottomYLimit);
//   }
//
// The second argument names the registered base type whose fields are
// inherited ("Component" for none). Supported field types: bool, int, float,
// std::string, Vec2, Vec3, Quat, Colour, LayerMask, SpritePtr, AudioClipPtr,
// AnimationClipPtr, Ref<GameObject>, Ref<Transform>, Ref<AnyComponent>,
// registered enums, and std::vector of any of these. The asset pointers'
// readers and writers are declared with the assets (platform/assets/assets.h);
// like every reader they are found by argument-dependent lookup.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/layers.h"
#include "platform/scene/game_object.h"

namespace pb {

// A read-only view of one JSON value of a scene file (keeps the JSON library
// out of game code).
class JsonView {
public:
    explicit JsonView(const void* j = nullptr) : j_(j) {}
    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;
    size_t size() const;
    JsonView at(size_t i) const;
    JsonView get(std::string_view key) const;  // null view when absent
    bool has(std::string_view key) const;
    bool asBool() const;
    double asNumber() const;
    std::string asString() const;
    std::string dump() const;
    const void* raw() const { return j_; }

private:
    const void* j_;
};

// Thrown by field readers; the loader adds the file, object and field names.
struct FieldError {
    std::string message;
};

class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Resolves a reference value (a path string or a {"template": ...}
    // object) to a scene object; called after every object exists.
    virtual void deferReference(JsonView value, std::function<void(GameObject*)> apply) = 0;
    // Resolves a list selector ({"childrenOf": "Room/Shelf", ...}) to the
    // objects it picks, in child order; called after every object exists.
    virtual void deferSelection(JsonView selector, std::function<void(const std::vector<GameObject*>&)> apply) = 0;
    // A draw order taken from the depth rule ("depth", "depth+2"): `apply`
    // gets the order the rule gives the thing where it stands, plus `offset`.
    // Worked out once the scene (or the copy) is built and placed. `plain`:
    // written "depth" itself, the object stands on the floor and the parts
    // below it count from it; "depth+0" is a part like "depth+1".
    virtual void deferDepthOrder(int offset, bool plain, std::function<void(int)> apply) = 0;
};

// Whether a value is a list selector: {"childrenOf": ...}.
inline bool isSelector(JsonView v) { return v.isObject() && v.has("childrenOf"); }

class CloneContext {
public:
    // Where a referenced object or component went in the copy, if it was
    // inside the copied subtree; otherwise the original.
    Object* remap(Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
    std::map<Object*, Object*> map;
};

// ---- per-type readers -------------------------------------------------------
void readField(JsonView v, bool& out, LoadContext&);
void readField(JsonView v, int& out, LoadContext&);
void readField(JsonView v, uint32_t& out, LoadContext&);
void readField(JsonView v, float& out, LoadContext&);
void readField(JsonView v, std::string& out, LoadContext&);
void readField(JsonView v, Vec2& out, LoadContext&);
void readField(JsonView v, Vec3& out, LoadContext&);
void readField(JsonView v, Quat& out, LoadContext&);
void readField(JsonView v, Colour& out, LoadContext&);
void readField(JsonView v, LayerMask& out, LoadContext&);

// Enums read from their names.
template <class E>
struct EnumNames;  // specialise: static const std::vector<std::pair<const char*, E>> values;

template <class E>
    requires std::is_enum_v<E>
void readField(JsonView v, E& out, LoadContext& ctx) {
    if (v.isNumber()) {
        int n = 0;
        readField(v, n, ctx);  // whole numbers only
        out = static_cast<E>(n);
        return;
    }
    if (!v.isString()) throw FieldError{"expected the name of a value"};
    std::string s = v.asString();
    for (auto& [n, e] : EnumNames<E>::values)
        if (s == n) {
            out = e;
            return;
        }
    std::string known;
    for (auto& [n, e] : EnumNames<E>::values) known += std::string(known.empty() ? "" : ", ") + n;
    throw FieldError{"unknown value \"" + s + "\" (one of: " + known + ")"};
}

// Points a reference at `go` (or its transform, or its `index`-th component
// of the wanted type, counting derived types).
template <class T>
void assignReference(Ref<T>& target, GameObject* go, size_t index, const std::string& text) {
    if constexpr (std::is_same_v<T, GameObject>) {
        target = go;
    } else if constexpr (std::is_same_v<T, Transform>) {
        target = &go->transform();
    } else {
        std::vector<T*> all = go->getComponents<T>();
        if (all.empty()) throw FieldError{"the object " + text + " has no component of the wanted type"};
        if (index >= all.size())
            throw FieldError{"the object " + text + " has " + std::to_string(all.size()) +
                             " components of the wanted type, so there is no index " + std::to_string(index)};
        target = all[index];
    }
}

// A reference: a path, {"template": "Name"}, or {"path": "...", "index": n}
// for a component other than the first of its type on that object.
template <class T>
void readField(JsonView v, Ref<T>& out, LoadContext& ctx) {
    if (v.isNull()) {
        out = nullptr;
        return;
    }
    if (!v.isString() && !v.isObject()) throw FieldError{"expected a reference (a path to an object)"};
    size_t index = 0;
    JsonView path = v;
    if (v.isObject() && v.has("path")) {
        JsonView i = v.get("index");
        if (v.size() > 2 || (v.size() == 2 && !v.has("index")))
            throw FieldError{"a reference by index is written {\"path\": \"A/B\", \"index\": 1}"};
        if (!i.isNull()) {
            if (!i.isNumber() || i.asNumber() < 0 || i.asNumber() != static_cast<double>(static_cast<size_t>(i.asNumber())))
                throw FieldError{"\"index\" is a whole number from 0 (the first component of the type)"};
            index = static_cast<size_t>(i.asNumber());
        }
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
            if (index != 0) throw FieldError{"\"index\" picks a component; this field refers to an object"};
        }
        path = v.get("path");
        if (!path.isString()) throw FieldError{"\"path\" is a path string"};
    }
    Ref<T>* target = &out;
    ctx.deferReference(path, [target, index, text = v.dump()](GameObject* go) {
        assignReference(*target, go, index, text);
    });
}

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

// A list of references where some entries are selectors: each selector
// stands for the objects it picks, in place, and the other entries are paths.
// The list is put together again as each entry is worked out, so it is whole
// once the last one is.
template <class T>
void readMixedList(JsonView v, std::vector<T>& out, LoadContext& ctx) {
    auto pieces = std::make_shared<std::vector<std::vector<T>>>(v.size());
    std::vector<T>* target = &out;
    auto rebuild = [pieces, target] {
        target->clear();
        for (const auto& piece : *pieces) target->insert(target->end(), piece.begin(), piece.end());
    };
    for (size_t i = 0; i < v.size(); ++i) {
        JsonView entry = v.at(i);
        if (isSelector(entry)) {
            ctx.deferSelection(entry, [pieces, i, rebuild](const std::vector<GameObject*>& picked) {
                auto& piece = (*pieces)[i];
                piece.assign(picked.size(), T{});
                for (size_t k = 0; k < picked.size(); ++k)
                    assignReference(piece[k], picked[k], 0, "\"" + picked[k]->name + "\"");
                rebuild();
            });
        } else if (entry.isString()) {
            const std::string text = "\"" + entry.asString() + "\"";
            ctx.deferReference(entry, [pieces, i, rebuild, text](GameObject* go) {
                auto& piece = (*pieces)[i];
                piece.assign(1, T{});
                if (go) assignReference(piece[0], go, 0, text);
                rebuild();
            });
        } else {
            throw FieldError{"item " + std::to_string(i) +
                             ": a list with selectors takes paths and selectors ({\"childrenOf\": ...})"};
        }
    }
}

template <class T>
void readField(JsonView v, std::vector<T>& out, LoadContext& ctx) {
    if (isSelector(v)) {
        if constexpr (IsRef<T>::value) {
            std::vector<T>* target = &out;
            ctx.deferSelection(v, [target](const std::vector<GameObject*>& picked) {
                target->assign(picked.size(), T{});
                for (size_t i = 0; i < picked.size(); ++i) {
                    try {
                        assignReference((*target)[i], picked[i], 0, "\"" + picked[i]->name + "\"");
                    } catch (FieldError& e) {
                        throw FieldError{"item " + std::to_string(i) + ": " + e.message +
                                         " (add \"component\" to the selector to pick only those that have it)"};
                    }
                }
            });
            return;
        } else {
            throw FieldError{"a selector ({\"childrenOf\": ...}) gives a list of objects, not of values"};
        }
    }
    if (!v.isArray()) throw FieldError{"expected a list"};
    if constexpr (IsRef<T>::value) {
        bool mixed = false;
        for (size_t i = 0; i < v.size(); ++i) mixed = mixed || isSelector(v.at(i));
        if (mixed) {
            readMixedList(v, out, ctx);
            return;
        }
    }
    out.clear();
    out.resize(v.size());  // references keep pointers into the list: no growth after this
    for (size_t i = 0; i < v.size(); ++i) {
        try {
            readField(v.at(i), out[i], ctx);
        } catch (FieldError& e) {
            throw FieldError{"item " + std::to_string(i) + ": " + e.message};
        }
    }
}

// std::vector<bool> hands out proxies, not bool&, so it has its own reader.
void readField(JsonView v, std::vector<bool>& out, LoadContext& ctx);

// ---- writing field values back as scene-file values --------------------------
// Each writer gives the JSON text of one value, in the form the matching
// readField reads back to the same value: floats in their shortest exact
// text, colours as "#rrggbb(aa)" when exact in 8 bits, rotations about z
// alone as degrees. Writers throw FieldError for a value no scene file can
// hold (a number that is not finite, a reference that cannot be named).

// Names scene objects for reference fields while a scene is written.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    // The value that refers to `target`: a path from the top of the file,
    // "./path" inside a template, {"template": "Name"} for a stored template
    // root; for the `componentIndex`-th (from 0) of the target's components
    // of the field's type, {"path": ..., "index": n} when n is not 0.
    virtual std::string reference(const GameObject& target, size_t componentIndex) = 0;
};

// A string as JSON text, quoted and escaped.
std::string jsonString(std::string_view s);

std::string writeField(bool v, SaveContext&);
std::string writeField(int v, SaveContext&);
std::string writeField(uint32_t v, SaveContext&);
std::string writeField(float v, SaveContext&);
std::string writeField(const std::string& v, SaveContext&);
std::string writeField(const Vec2& v, SaveContext&);
std::string writeField(const Vec3& v, SaveContext&);
std::string writeField(const Quat& v, SaveContext&);
std::string writeField(const Colour& v, SaveContext&);
std::string writeField(const LayerMask& v, SaveContext&);
std::string writeField(const std::vector<bool>& v, SaveContext&);

// Enums write their value's name (their number when it has none).
template <class E>
    requires std::is_enum_v<E>
std::string writeField(const E& v, SaveContext&) {
    for (auto& [n, e] : EnumNames<E>::values)
        if (e == v) return jsonString(n);
    return std::to_string(static_cast<long long>(v));
}

// A reference to something going (destroyed this frame) writes as none, as
// it will read once the frame ends.
template <class T>
std::string writeField(const Ref<T>& v, SaveContext& ctx) {
    T* p = v.get();
    if (!p || p->isDestroyPending()) return "null";
    if constexpr (std::is_same_v<T, GameObject>) {
        return ctx.reference(*p, 0);
    } else {
        GameObject& go = p->gameObject();
        if (go.isDestroyPending()) return "null";
        if constexpr (std::is_same_v<T, Transform>) {
            return ctx.reference(go, 0);
        } else {
            // Its place among the object's components of the field's type.
            size_t index = 0;
            for (auto& c : go.components()) {
                if (c.get() == p) break;
                if (!c->isDestroyPending() && dynamic_cast<const T*>(c.get())) ++index;
            }
            return ctx.reference(go, index);
        }
    }
}

template <class T>
std::string writeField(const std::vector<T>& v, SaveContext& ctx) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        try {
            out += (i ? ", " : "") + writeField(v[i], ctx);
        } catch (FieldError& e) {
            throw FieldError{"item " + std::to_string(i) + ": " + e.message};
        }
    }
    return out + "]";
}

// ---- copying with references remapped into the copy ---------------------------
template <class T>
void copyField(const T& src, T& dst, const CloneContext&) {
    dst = src;
}
template <class T>
void copyField(const Ref<T>& src, Ref<T>& dst, const CloneContext& ctx) {
    T* p = src.get();
    dst = p ? static_cast<T*>(ctx.remap(p)) : nullptr;
}
template <class T>
void copyField(const std::vector<T>& src, std::vector<T>& dst, const CloneContext& ctx) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) copyField(src[i], dst[i], ctx);
}
inline void copyField(const std::vector<bool>& src, std::vector<bool>& dst, const CloneContext&) { dst = src; }

struct FieldInfo {
    std::string name;
    std::function<void(Component&, JsonView, LoadContext&)> load;
    std::function<void(const Component&, Component&, const CloneContext&)> copy;
    // The number of items, for list fields (none for the others).
    std::function<size_t(const Component&)> length;
    // The field's value as scene-file JSON text (see writeField).
    std::function<std::string(const Component&, SaveContext&)> write;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

struct ComponentTypeInfo {
    std::string name;
    std::string baseName;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> ownFields;
    // Pairs of list fields that must hold as many items (parallel lists).
    std::vector<std::pair<std::string, std::string>> ownSameLength;
    // Checks of the whole component once the scene is built: each says what
    // is wrong ("" when nothing), which makes the scene a load error.
    std::vector<std::function<std::string(const Component&)>> ownChecks;
    // Own fields and inherited ones (resolved on first use).
    const std::vector<FieldInfo>& fields() const;
    const FieldInfo* field(std::string_view n) const;
    // Own pairs and inherited ones.
    std::vector<std::pair<std::string, std::string>> sameLengthPairs() const;
    // Own checks and inherited ones.
    std::vector<std::function<std::string(const Component&)>> checks() const;
    // Whether this type is `name` or derives from it.
    bool isA(std::string_view name) const;

    mutable std::vector<FieldInfo> allFields_;
    mutable bool resolved_ = false;
};

template <class T>
class FieldTable {
public:
    explicit FieldTable(ComponentTypeInfo& info) : info_(info) {}
    template <class M>
    FieldTable& field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.load = [member](Component& c, JsonView v, LoadContext& ctx) {
            readField(v, static_cast<T&>(c).*member, ctx);
        };
        f.copy = [member](const Component& s, Component& d, const CloneContext& ctx) {
            copyField(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, ctx);
        };
        if constexpr (IsVector<M>::value)
            f.length = [member](const Component& c) { return (static_cast<const T&>(c).*member).size(); };
        f.write = [member](const Component& c, SaveContext& ctx) {
            return writeField(static_cast<const T&>(c).*member, ctx);
        };
        info_.ownFields.push_back(std::move(f));
        return *this;
    }
    // Declares two list fields parallel: a scene whose lists differ in length
    // does not load (the error names both fields).
    FieldTable& sameLength(std::string a, std::string b) {
        info_.ownSameLength.emplace_back(std::move(a), std::move(b));
        return *this;
    }
    // Declares a rule the built component must keep (its lists resolved):
    // `fn` says what is wrong, or "" when nothing; a scene that breaks it
    // does not load.
    FieldTable& check(std::function<std::string(const T&)> fn) {
        info_.ownChecks.push_back([fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); });
        return *this;
    }

private:
    ComponentTypeInfo& info_;
};

namespace ComponentRegistry {
ComponentTypeInfo& add(ComponentTypeInfo info);
const ComponentTypeInfo* find(std::string_view name);
const ComponentTypeInfo* find(const Component& c);
std::vector<std::string> names();

template <class T>
bool registerType(const char* name, const char* base, void (*describe)(FieldTable<T>&)) {
    ComponentTypeInfo info;
    info.name = name;
    info.baseName = base;
    info.type = typeid(T);
    if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
    ComponentTypeInfo& stored = add(std::move(info));
    FieldTable<T> table(stored);
    describe(table);
    return true;
}
}  // namespace ComponentRegistry

}  // namespace pb

#define PB_COMPONENT(Type, Base)                                                               \
    static void pb_describe_##Type(::pb::FieldTable<Type>& f);                                 \
    namespace {                                                                                \
    [[maybe_unused]] const bool pb_registered_##Type =                                         \
        ::pb::ComponentRegistry::registerType<Type>(#Type, #Base, &pb_describe_##Type);        \
    }                                                                                          \
    static void pb_describe_##Type([[maybe_unused]] ::pb::FieldTable<Type>& f)
