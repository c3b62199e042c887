// The registry of operations callable by name, and calls bound in content.
#include "platform/scene/operations.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/core/log.h"

namespace pb {

namespace {
using OpTable = std::map<std::string, Operations::Fn, std::less<>>;
// A function-local static, built on first use, so a registration made during static initialisation
// elsewhere still finds a live table.
std::map<std::type_index, OpTable>& registry() {
    static std::map<std::type_index, OpTable> r;
    return r;
}

// The registered type of a component and then its registered bases.
template <class F>
bool walkTypes(const Component& c, F&& visit) {
    // Goes from the most derived registered type towards its bases and stops at the first visit
    // that returns true. An unregistered component visits nothing and gives false.
    const ComponentTypeInfo* info = ComponentRegistry::find(c);
    // The cap of 64 steps ends the walk if base names form a loop; the test below catches only a
    // type that names itself.
    for (int guard = 0; info && guard < 64; ++guard) {
        if (visit(*info)) return true;
        if (info->baseName.empty() || info->baseName == info->name) break;
        info = ComponentRegistry::find(info->baseName);
    }
    return false;
}

// Accepts a call without a target, because invoke() uses it to report exactly that case.
std::string describe(const OperationCall& call) {
    GameObject* t = call.target.get();
    return (t ? "\"" + t->name + "\"" : std::string("(no target)")) + " " + call.component + "." + call.call;
}

void readArgument(JsonView v, OpArg& out, LoadContext& ctx) {
    // A missing "argument" key arrives as an empty view, which counts as null and so becomes no
    // argument.
    if (v.isNull())
        out = OpArg::none();
    else if (v.isBool())
        out = OpArg::of(v.asBool());
    else if (v.isNumber())
        out = OpArg::of(v.asNumber());
    else if (v.isString())
        out = OpArg::of(v.asString());
    else if (v.isObject() && v.has("object")) {
        out = OpArg{};
        out.kind = OpArg::Kind::Object;
        // The callback keeps this address and may run only after all objects exist, so the OpArg
        // must not move or die before references are resolved.
        OpArg* target = &out;
        ctx.deferReference(v.get("object"), [target](GameObject* g) { target->object = g; });
    } else {
        throw FieldError{"argument: expected nothing, a bool, a number, a string or {\"object\": path}"};
    }
}

// A number argument is a double: its shortest exact text.
std::string numberText(double n) {
    if (!std::isfinite(n)) throw FieldError{"argument: the number " + std::to_string(n) + " cannot be written"};
    // Also catches negative zero, which to_chars would write as "-0".
    if (n == 0) return "0";
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, end);
}

// Empty text means there is no argument, and writeField() then leaves the key out. An empty string
// argument still goes through jsonString().
std::string writeArgument(const OpArg& a, SaveContext& ctx) {
    switch (a.kind) {
        case OpArg::Kind::None: return "";
        case OpArg::Kind::Bool: return a.boolean ? "true" : "false";
        case OpArg::Kind::Number: return numberText(a.number);
        case OpArg::Kind::String: return jsonString(a.text);
        case OpArg::Kind::Object:
            if (!a.object || a.object->isDestroyPending())
                throw FieldError{"argument: the object it names is gone, so the call cannot be written"};
            return "{\"object\": " + writeField(a.object, ctx) + "}";
    }
    return "";
}
}  // namespace

std::string writeField(const OperationCall& v, SaveContext& ctx) {
    if (!v.target || v.target->isDestroyPending())
        throw FieldError{"the target of the call \"" + v.call + "\" is gone, so the call cannot be written"};
    std::string out = "{\"target\": " + writeField(v.target, ctx);
    if (v.component != "GameObject") out += ", \"component\": " + jsonString(v.component);
    out += ", \"call\": " + jsonString(v.call);
    std::string arg = writeArgument(v.argument, ctx);
    if (!arg.empty()) out += ", \"argument\": " + arg;
    return out + "}";
}

void readField(JsonView v, OperationCall& out, LoadContext& ctx) {
    if (!v.isObject()) throw FieldError{"expected {\"target\", \"component\", \"call\", \"argument\"}"};
    if (!v.get("call").isString()) throw FieldError{"a bound call needs \"call\": the operation's name"};
    out.call = v.get("call").asString();
    // A "component" that is absent or not a string falls back to the object itself, matching what
    // writeField() omits.
    out.component = v.get("component").isString() ? v.get("component").asString() : "GameObject";
    if (!v.has("target")) throw FieldError{"a bound call needs \"target\": the path of an object"};
    OperationCall* target = &out;
    ctx.deferReference(v.get("target"), [target](GameObject* g) { target->target = g; });
    readArgument(v.get("argument"), out.argument, ctx);
}

void copyField(const OperationCall& src, OperationCall& dst, const CloneContext& ctx) {
    // The whole assignment must come first: it overwrites both references, which the next two
    // lines then set again through the clone context.
    dst = src;
    copyField(src.target, dst.target, ctx);
    copyField(src.argument.object, dst.argument.object, ctx);
}

namespace Operations {

void add(std::type_index type, std::string name, Fn fn) { registry()[type][std::move(name)] = std::move(fn); }

// The nearest type wins, so a derived type's operation hides a base's of the same name. The
// pointer leads into a map node and stays valid when other operations are added.
const Fn* find(const Component& c, std::string_view name) {
    const Fn* found = nullptr;
    auto& reg = registry();
    walkTypes(c, [&](const ComponentTypeInfo& info) {
        auto t = reg.find(info.type);
        if (t == reg.end()) return false;
        auto op = t->second.find(name);
        if (op == t->second.end()) return false;
        found = &op->second;
        return true;
    });
    return found;
}

bool isOfType(const Component& c, std::string_view typeName) {
    return walkTypes(c, [&](const ComponentTypeInfo& info) { return info.name == typeName; });
}

bool call(Component& c, std::string_view name, const OpArg& arg) {
    const Fn* fn = find(c, name);
    if (!fn) {
        Log::error("operations: " + std::string(c.typeName()) + " on \"" + c.name() +
                   "\" has no operation \"" + std::string(name) + "\"");
        return false;
    }
    (*fn)(c, arg);
    return true;
}

bool invoke(const OperationCall& call) {
    GameObject* target = call.target.get();
    if (!target) {
        Log::error("operations: the target of " + describe(call) + " is gone");
        return false;
    }
    if (call.component == "GameObject") {
        if (call.call == "SetActive") {
            // A number works too, since OpArg::of sets boolean for any nonzero value: 2 activates,
            // 0 deactivates. With no argument or a string, boolean stays false and the object is
            // deactivated.
            target->setActive(call.argument.boolean);
            return true;
        }
        Log::error("operations: a scene object has no operation \"" + call.call + "\"");
        return false;
    }
    for (auto& c : target->components()) {
        if (c->isDestroyPending() || !isOfType(*c, call.component)) continue;
        // The first matching component settles the result: if it lacks the operation, later ones
        // of that type are not tried. A base name in the call still reaches operations of the
        // derived type, as find() starts from the component's own type.
        return Operations::call(*c, call.call, call.argument);
    }
    Log::error("operations: " + describe(call) + ": the target has no " + call.component);
    return false;
}

int sendMessage(GameObject& obj, std::string_view name, const OpArg& arg) {
    // Works on a snapshot of references, because an operation may add or destroy components. Those
    // gone by their turn are skipped, and those added meanwhile are not called.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj.components()) comps.emplace_back(c.get());
    int n = 0;
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || c->isDestroyPending()) continue;
        if (const Fn* fn = find(*c, name)) {
            (*fn)(*c, arg);
            ++n;
        }
    }
    return n;
}

}  // namespace Operations

}  // namespace pb
