// The component registry and the readers that turn scene-file values into
// field values. Readers throw FieldError with a short message saying what
// they expected; the scene loader adds the file, object and field names.
#include "platform/scene/fields.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/core/content_values.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace pb {

// ---- registry -----------------------------------------------------------------

namespace {
// The vector owns the entries and the two maps only point at them. Nothing erases an entry, so one
// that has been replaced stays valid for whoever still refers to it.
struct Registry {
    // Entries never move: FieldTables and callers keep references to them.
    std::vector<std::unique_ptr<ComponentTypeInfo>> entries;
    // std::less<> lets find look up a string_view without building a string, and the ordering
    // gives names() its sorted result.
    std::map<std::string, ComponentTypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, ComponentTypeInfo*> byType;
};

// Registration runs from static initialisers spread over many files, so the
// registry is built on first use rather than at a fixed point of start-up.
Registry& registry() {
    // A local static is built the first time control reaches it, so add() works from any static
    // initialiser, whichever runs first.
    static Registry r;
    return r;
}

// Either spelling ends a chain of bases, so "Component" itself need not be registered.
bool isRootBase(const std::string& base) { return base.empty() || base == "Component"; }
}  // namespace

namespace ComponentRegistry {

// Returns the stored entry because registerType goes on to fill its fields after this call;
// changes to the argument would be lost.
ComponentTypeInfo& add(ComponentTypeInfo info) {
    Registry& r = registry();
    auto stored = std::make_unique<ComponentTypeInfo>(std::move(info));
    ComponentTypeInfo* raw = stored.get();
    r.entries.push_back(std::move(stored));
    // A second registration under the same name replaces the first.
    r.byName[raw->name] = raw;
    // An earlier entry of the same name but another C++ type can still be found through its type.
    r.byType[raw->type] = raw;
    return *raw;
}

const ComponentTypeInfo* find(std::string_view name) {
    Registry& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentTypeInfo* find(const Component& c) {
    Registry& r = registry();
    // typeid of a reference gives the object's real type. A class that is not registered itself is
    // not found, even if its base is.
    auto it = r.byType.find(std::type_index(typeid(c)));
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& [name, info] : registry().byName) out.push_back(name);
    return out;
}

}  // namespace ComponentRegistry

// The list is worked out once and kept, so fields added to this type or a base after the first
// call do not show up. Call it only once registration is done; the returned reference then stays
// good.
const std::vector<FieldInfo>& ComponentTypeInfo::fields() const {
    if (resolved_) return allFields_;
    // Marked first so that a (mistaken) cycle of bases ends instead of recursing.
    resolved_ = true;
    // Gathered apart from allFields_, so a cycle that comes back here sees an empty list rather
    // than a half-built one.
    std::vector<FieldInfo> all;
    if (!isRootBase(baseName)) {
        if (const ComponentTypeInfo* base = ComponentRegistry::find(baseName)) {
            // The base resolves its own bases first, so fields run from the furthest base down to
            // this type.
            all = base->fields();
        } else {
            // The type stays usable with its own fields, and as the result is kept this is logged
            // once per type.
            Log::error("component type " + name + " names the unregistered base type " + baseName +
                       "; its inherited fields are missing");
        }
    }
    // A field of the derived type replaces a base field of the same name.
    for (const FieldInfo& own : ownFields) {
        // Replacing in place keeps the base's order: a base with a, b and a derived type with b, c
        // give a, b, c, with b from the derived type.
        auto same =
            std::find_if(all.begin(), all.end(), [&](const FieldInfo& f) { return f.name == own.name; });
        if (same != all.end())
            *same = own;
        else
            all.push_back(own);
    }
    allFields_ = std::move(all);
    return allFields_;
}

std::vector<std::pair<std::string, std::string>> ComponentTypeInfo::sameLengthPairs() const {
    std::vector<std::pair<std::string, std::string>> all;
    const ComponentTypeInfo* t = this;
    // Walks up the registered bases (at most as many steps as there are types,
    // so a mistaken cycle of bases ends).
    for (size_t guard = 0; t && guard < 64; ++guard) {
        // Own pairs come before inherited ones. Unlike fields(), nothing replaces or merges
        // entries of the same name.
        all.insert(all.end(), t->ownSameLength.begin(), t->ownSameLength.end());
        t = isRootBase(t->baseName) ? nullptr : ComponentRegistry::find(t->baseName);
    }
    return all;
}

// Copies the checks of this type and then those of its bases; a derived type adds to the inherited
// rules and cannot switch one off. The walk ends at a root base, at an unregistered one or after
// 64 types.
std::vector<std::function<std::string(const Component&)>> ComponentTypeInfo::checks() const {
    std::vector<std::function<std::string(const Component&)>> all;
    const ComponentTypeInfo* t = this;
    for (size_t guard = 0; t && guard < 64; ++guard) {
        all.insert(all.end(), t->ownChecks.begin(), t->ownChecks.end());
        t = isRootBase(t->baseName) ? nullptr : ComponentRegistry::find(t->baseName);
    }
    return all;
}

// Compares registered names, not C++ types. The walk stops before the root, so asking a derived
// type for "Component" gives false.
bool ComponentTypeInfo::isA(std::string_view n) const {
    const ComponentTypeInfo* t = this;
    for (size_t guard = 0; t && guard < 64; ++guard) {
        if (t->name == n) return true;
        t = isRootBase(t->baseName) ? nullptr : ComponentRegistry::find(t->baseName);
    }
    return false;
}

const FieldInfo* ComponentTypeInfo::field(std::string_view n) const {
    for (const FieldInfo& f : fields())
        if (f.name == n) return &f;
    // Null means no such field; otherwise the pointer leads into the kept list and lives as long
    // as the type's entry.
    return nullptr;
}

Component* GameObject::addComponentByName(std::string_view typeName) {
    const ComponentTypeInfo* info = ComponentRegistry::find(typeName);
    // Abstract types are registered without a `create`, so they give null just as unknown names
    // do.
    if (!info || !info->create) return nullptr;
    std::unique_ptr<Component> made = info->create();
    // Taken before attach receives the ownership, since `made` is empty after the move.
    Component* raw = made.get();
    attach(std::move(made));
    return raw;
}

// ---- readers --------------------------------------------------------------------

namespace {

// Both bounds are allowed values. A double holds every 32-bit integer exactly, so callers can
// check the range here and then cast without loss. 3.0 passes as 3; 3.5 is refused.
double wholeNumber(JsonView v, double lo, double hi, const char* expected) {
    if (!v.isNumber()) throw FieldError{expected};
    double d = v.asNumber();
    if (std::floor(d) != d || d < lo || d > hi) throw FieldError{std::string(expected) + ", got " + v.dump()};
    return d;
}

// Reads an array of `minCount`..`maxCount` numbers into `out`.
size_t numbers(JsonView v, size_t minCount, size_t maxCount, float* out, const char* expected) {
    // The count is checked before anything is written, so `out` needs room for maxCount floats and
    // no more.
    if (!v.isArray() || v.size() < minCount || v.size() > maxCount) throw FieldError{expected};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v.at(i).isNumber()) throw FieldError{expected};
        out[i] = static_cast<float>(v.at(i).asNumber());
    }
    return v.size();
}

// The JSON value behind a view, for the shared colour and vector readers.
const ContentDoc::Json& json(JsonView v) {
    // Stands in for an absent value, so the readers receive a JSON null instead of following a
    // null pointer.
    static const ContentDoc::Json null;
    return v.raw() ? *static_cast<const ContentDoc::Json*>(v.raw()) : null;
}

// Runs one of the shared value readers, turning its error into a field error.
template <class F>
auto shared(F&& read) {
    // Only ContentError is translated; other exceptions pass through unchanged.
    try {
        return read();
    } catch (const ContentError& e) {
        throw FieldError{e.what};
    }
}

}  // namespace

void readField(JsonView v, bool& out, LoadContext&) {
    if (!v.isBool()) throw FieldError{"expected true or false"};
    out = v.asBool();
}

void readField(JsonView v, int& out, LoadContext& ctx) {
    if (v.isString()) {
        // "depth", "depth+2", "depth-1": the draw order of the depth rule.
        std::string s = v.asString();
        // What follows "depth" must be nothing or a signed number; "depth2" and "depth+" both end
        // in the error below.
        if (s.rfind("depth", 0) == 0) {
            std::string rest = s.substr(5);
            int offset = 0;
            bool ok = rest.empty();
            // Fewer than 8 characters means a sign and at most six digits, so stoi cannot overflow
            // an int.
            if (!ok && (rest[0] == '+' || rest[0] == '-') && rest.size() > 1 && rest.size() < 8 &&
                rest.find_first_not_of("0123456789", 1) == std::string::npos) {
                // stoi takes the sign as well: "depth-2" gives -2.
                offset = std::stoi(rest);
                ok = true;
            }
            if (ok) {
                // The order arrives after this function has returned, so the field must stay at
                // the same address until then. `out` itself is not changed here.
                int* target = &out;
                ctx.deferDepthOrder(offset, rest.empty(), [target](int v) { *target = v; });
                return;
            }
        }
        throw FieldError{"expected a whole number, or \"depth\" (\"depth+N\", \"depth-N\") for the depth rule's draw order"};
    }
    // The range is checked while the value is still a double, because casting one that does not
    // fit an int is undefined.
    out = static_cast<int>(wholeNumber(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                       "expected a whole number"));
}

void readField(JsonView v, uint32_t& out, LoadContext&) {
    out = static_cast<uint32_t>(wholeNumber(v, 0, std::numeric_limits<uint32_t>::max(),
                                            "expected a whole number from 0 to 4294967295"));
}

void readField(JsonView v, float& out, LoadContext&) {
    if (!v.isNumber()) throw FieldError{"expected a number"};
    out = static_cast<float>(v.asNumber());
}

void readField(JsonView v, std::string& out, LoadContext&) {
    if (!v.isString()) throw FieldError{"expected a string"};
    out = v.asString();
}

void readField(JsonView v, Vec2& out, LoadContext&) {
    // `json` unwraps the view for the shared reader, and `shared` makes its error one the scene
    // loader can add names to.
    out = shared([&] { return readVec2(json(v)); });
}

void readField(JsonView v, Vec3& out, LoadContext&) {
    out = shared([&] { return readVec3(json(v)); });
}

void readField(JsonView v, Quat& out, LoadContext&) {
    constexpr const char* expected =
        "expected a rotation: degrees about z, [x, y, z] in degrees or {\"x\", \"y\", \"z\", \"w\"}";
    if (v.isNumber()) {
        out = Quat::aroundZ(static_cast<float>(v.asNumber()));
        return;
    }
    if (v.isArray()) {
        float e[3];
        // Exactly three numbers are required, which is also all that e has room for.
        numbers(v, 3, 3, e, expected);
        out = Quat::euler(e[0], e[1], e[2]);
        return;
    }
    // Four members, together with the check of each key below, mean exactly x, y, z and w with no
    // extra key.
    if (!v.isObject() || v.size() != 4) throw FieldError{expected};
    float q[4];
    const char* keys[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
        JsonView c = v.get(keys[i]);
        if (!c.isNumber()) throw FieldError{expected};
        q[i] = static_cast<float>(c.asNumber());
    }
    // Zeros have no direction to normalise. The test is on the floats, so numbers too small for a
    // float count as zero too.
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0) throw FieldError{"a rotation cannot be all zeros"};
    // Brought to length 1, so values rounded in the file still give a proper rotation.
    out = Quat(q[0], q[1], q[2], q[3]).normalized();
}

void readField(JsonView v, Colour& out, LoadContext&) {
    out = shared([&] { return readColour(json(v)); });
}

void readField(JsonView v, LayerMask& out, LoadContext&) {
    constexpr const char* expected = "expected a layer mask: a whole number or a list of layer names";
    // A number is the mask's bits themselves, which also covers layers that have no name.
    if (v.isNumber()) {
        out = LayerMask(
            static_cast<uint32_t>(wholeNumber(v, 0, std::numeric_limits<uint32_t>::max(), expected)));
        return;
    }
    if (!v.isArray()) throw FieldError{expected};
    uint32_t bits = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        JsonView n = v.at(i);
        if (!n.isString()) throw FieldError{expected};
        int layer = Layers::nameToLayer(n.asString());
        // The check comes before the shift, as shifting a 32-bit value by a negative count or by
        // 32 and more is undefined.
        if (layer < 0 || layer > 31) throw FieldError{"unknown layer \"" + n.asString() + "\""};
        // Layers 0 and 3 give 1 + 8 = 9. A name listed twice changes nothing, and an empty list
        // gives 0.
        bits |= 1u << layer;
    }
    out = LayerMask(bits);
}

void readField(JsonView v, std::vector<bool>& out, LoadContext& ctx) {
    if (!v.isArray()) throw FieldError{"expected a list"};
    // Sized in full first, so if an item fails, those before it are already set and the rest are
    // false.
    out.assign(v.size(), false);
    for (size_t i = 0; i < v.size(); ++i) {
        bool b = false;
        try {
            readField(v.at(i), b, ctx);
        } catch (FieldError& e) {
            // Adds the item's place, counted from 0, to the message of the single-value reader.
            throw FieldError{"item " + std::to_string(i) + ": " + e.message};
        }
        out[i] = b;
    }
}

}  // namespace pb
