#pragma once
// Operations: a component's member functions callable by name, for UI button
// listeners and animation events bound in content. A component type lists
// them in its PB_COMPONENT block next to its fields:
//
//   PB_COMPONENT(Locker, Interactable) {
//       f.field("isWorkingIndependently", &Locker::isWorkingIndependently);
//       pb::operation(f, "OpenTheLocker", &Locker::OpenTheLocker);
//       pb::operation(f, "SetSpeed", &Locker::SetSpeed);  // void SetSpeed(float)
//   }
//
// An operation takes no argument or one bool, int, float, std::string,
// GameObject* or Transform*. Operations are inherited by derived registered
// types. Every object also answers "GameObject.SetActive" (bool).
//
// In a scene file a bound call reads
//   {"target": "Canvas/Panel", "component": "Locker", "call": "OpenTheLocker", "argument": 2}
// where the argument is absent, a bool, a number, a string, or
// {"object": "path"} for a reference to a scene object.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/scene/fields.h"

namespace pb {

// The argument of a call made by name.
struct OpArg {
    enum class Kind { None, Bool, Number, String, Object };
    Kind kind = Kind::None;
    bool boolean = false;
    double number = 0;
    std::string text;
    Ref<GameObject> object;

    static OpArg none() { return {}; }
    static OpArg of(bool b) {
        OpArg a;
        a.kind = Kind::Bool;
        a.boolean = b;
        a.number = b ? 1 : 0;
        return a;
    }
    static OpArg of(double n) {
        OpArg a;
        a.kind = Kind::Number;
        a.number = n;
        a.boolean = n != 0;
        return a;
    }
    static OpArg of(std::string s) {
        OpArg a;
        a.kind = Kind::String;
        a.text = std::move(s);
        return a;
    }
    static OpArg of(const char* s) { return of(std::string(s)); }
    static OpArg of(GameObject* g) {
        OpArg a;
        a.kind = Kind::Object;
        a.object = g;
        return a;
    }
};

// A call bound in content: an operation of a component on a target object.
struct OperationCall {
    Ref<GameObject> target;
    std::string component;  // registered type name, or "GameObject"
    std::string call;       // operation name
    OpArg argument;
};

void readField(JsonView v, OperationCall& out, LoadContext& ctx);
// Written in the form above; "component" is left out for "GameObject" and
// "argument" when there is none. A call whose target (or object argument)
// is gone cannot be read back, so it is an error.
std::string writeField(const OperationCall& v, SaveContext& ctx);
void copyField(const OperationCall& src, OperationCall& dst, const CloneContext& ctx);

namespace Operations {
using Fn = std::function<void(Component&, const OpArg&)>;
// Registers an operation of the component type `type`.
void add(std::type_index type, std::string name, Fn fn);
// The operation of that name on the component's type or a registered base.
const Fn* find(const Component& c, std::string_view name);
// Calls an operation on one component; false (and a log line) when it has none.
bool call(Component& c, std::string_view name, const OpArg& arg = {});
// Runs a bound call: on the first component of the target whose type is, or
// derives from, `component`. False (logged) when the target or operation is
// missing.
bool invoke(const OperationCall& call);
// Calls the operation on every component of the object that has it (the
// way animation events reach their object). Returns how many were called.
int sendMessage(GameObject& obj, std::string_view name, const OpArg& arg = {});
// Whether the component's registered type is, or derives from, `typeName`.
bool isOfType(const Component& c, std::string_view typeName);
}  // namespace Operations

namespace detail {
template <class A>
std::decay_t<A> opArgAs(const OpArg& a) {
    using T = std::decay_t<A>;
    if constexpr (std::is_same_v<T, bool>)
        return a.boolean;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(static_cast<long long>(a.number));
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(a.number);
    else if constexpr (std::is_same_v<T, std::string>)
        return a.text;
    else if constexpr (std::is_same_v<T, GameObject*>)
        return a.object.get();
    else if constexpr (std::is_same_v<T, Transform*>)
        return a.object ? &a.object->transform() : nullptr;
    else
        static_assert(sizeof(T) == 0, "unsupported operation argument type");
}
}  // namespace detail

// Registers `method` of T as the operation `name` (see the top of this file).
template <class T, class R, class... A>
void operation(FieldTable<T>&, std::string name, R (T::*method)(A...)) {
    static_assert(sizeof...(A) <= 1, "an operation takes at most one argument");
    Operations::add(typeid(T), std::move(name), [method](Component& c, const OpArg& arg) {
        T& self = static_cast<T&>(c);
        if constexpr (sizeof...(A) == 0) {
            (void)arg;
            (self.*method)();
        } else {
            (self.*method)(detail::opArgAs<A...>(arg));
        }
    });
}

}  // namespace pb
