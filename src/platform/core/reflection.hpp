#pragma once
// Reflection: each component class declares, once and next to the class, the fields a scene file
// may fill and the methods a binding (button, cutscene signal, delayed call, script) may call.
//
//   void Door::describe(ds::ClassInfo<Door>& c) {
//       c.field("speed", &Door::speed).method("Open", &Door::Open);
//   }
//   DS_REGISTER(Door)
//
// Lookups of unknown classes, fields or methods throw ReflectionError with a clear message.
#include <array>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/value.hpp"

namespace ds {

class Behaviour;

namespace detail {
// Which of the frame's hooks a behaviour class has its own body for, told apart at compile time
// (a hook the class does not override names Behaviour's empty one). The frame steps over
// behaviours whose class left a hook alone. A hook the check cannot see (declared private, or
// overloaded) counts as overridden.
enum : std::uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookAll = 7 };
void registerHooks(const std::type_info& type, std::uint8_t hooks);
std::uint8_t hooksOf(const std::type_info& type);  // kHookAll for a class never noted
template <class T>
void noteHooks() {
    std::uint8_t m = 0;
    if constexpr (requires { &T::fixedUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) m |= kHookFixedUpdate;
    } else {
        m |= kHookFixedUpdate;
    }
    if constexpr (requires { &T::update; }) {
        if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kHookUpdate;
    } else {
        m |= kHookUpdate;
    }
    if constexpr (requires { &T::lateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) m |= kHookLateUpdate;
    } else {
        m |= kHookLateUpdate;
    }
    registerHooks(typeid(T), m);
}
}  // namespace detail

class Object;
class Component;

class ReflectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a field (or a list element) holds.
struct FieldType {
    ValueKind kind = ValueKind::None;     // List for std::vector fields
    ValueKind element = ValueKind::None;  // element kind of a list, else same as kind
    // For references: empty = wants an object; otherwise the component class it wants.
    std::string refClass;
    // For component references: the object's component of the wanted class, or null.
    Component* (*pickComponent)(Object&) = nullptr;
    std::string text() const;  // "int", "list of Text", ...
};

struct FieldInfo {
    std::string name;
    FieldType type;
    // Returns an empty string on success, else what was wrong with the value.
    std::function<std::string(Component&, const Value&)> set;
    std::function<Value(const Component&)> get;
};

enum class ArgKind { None, Int, Float, Bool, String, Object };
const char* argKindName(ArgKind k);

// Identity of a member function pointer, so a delayed call named by pointer finds its method.
struct MemberKey {
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    friend bool operator==(const MemberKey&, const MemberKey&) = default;
};
template <class P>
MemberKey memberKey(P p) {
    static_assert(sizeof(P) <= sizeof(MemberKey::bytes));
    MemberKey k;
    std::memcpy(k.bytes.data(), &p, sizeof(P));
    return k;
}

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    MemberKey key;
    // Throws ReflectionError when the argument does not fit.
    std::function<void(Component&, const Value&)> call;
};

// What a class's own check found wrong with a component as a scene built it.
struct FieldFault {
    std::string field;
    std::string message;
};
using ComponentCheck = std::function<void(const Component&, std::vector<FieldFault>&)>;

struct ClassDesc {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null when scenes may not add it
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<ComponentCheck> checks;  // run by the scene checker on every built component
    std::map<std::string, std::size_t, std::less<>> fieldIndex, methodIndex;

    const FieldInfo* findField(std::string_view n) const;
    const MethodInfo* findMethod(std::string_view n) const;
    const MethodInfo* findMethod(const MemberKey& k) const;
    const FieldInfo& field(std::string_view n) const;    // throws ReflectionError
    const MethodInfo& method(std::string_view n) const;  // throws ReflectionError
};

class Registry {
public:
    static Registry& get();
    const ClassDesc* find(std::string_view name);
    const ClassDesc& require(std::string_view name);  // throws ReflectionError
    std::vector<std::string> classNames();
    std::unique_ptr<Component> create(std::string_view name);  // throws ReflectionError

    // Used by DS_REGISTER.
    void addPending(std::string name, std::function<void(ClassDesc&)> build);

private:
    void buildAll();
    ClassDesc& build(const std::string& name);
    std::map<std::string, std::function<void(ClassDesc&)>, std::less<>> pending_;
    std::map<std::string, std::unique_ptr<ClassDesc>, std::less<>> built_;
    std::vector<std::string> building_;
};

// --- conversions between C++ field types and values --------------------------------------------

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

namespace detail {
Object* objectOf(Component& c);
Instance* findInstance(InstanceId id);
Object* asObject(Instance* i);
template <class T>
Component* pick(Object& o);
}  // namespace detail

template <class T>
struct ValueTraits;

template <>
struct ValueTraits<int> {
    static constexpr ValueKind kind = ValueKind::Int;
    static std::string from(const Value& v, int& out) {
        if (auto p = v.as<int>()) return out = *p, "";
        return "expected an int";
    }
    static Value to(int v) { return v; }
};
template <>
struct ValueTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static std::string from(const Value& v, float& out) {
        if (auto p = v.as<float>()) return out = *p, "";
        if (auto p = v.as<int>()) return out = static_cast<float>(*p), "";
        return "expected a number";
    }
    static Value to(float v) { return v; }
};
template <>
struct ValueTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
    static std::string from(const Value& v, bool& out) {
        if (auto p = v.as<bool>()) return out = *p, "";
        return "expected true or false";
    }
    static Value to(bool v) { return v; }
};
template <>
struct ValueTraits<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, std::string& out) {
        if (auto p = v.as<std::string>()) return out = *p, "";
        return "expected a string";
    }
    static Value to(const std::string& v) { return v; }
};
template <class V, ValueKind K, const char* What>
struct PlainTraits {
    static constexpr ValueKind kind = K;
    static std::string from(const Value& v, V& out) {
        if (auto p = v.as<V>()) return out = *p, "";
        return What;
    }
    static Value to(const V& v) { return v; }
};
inline constexpr char kExpectVec2[] = "expected [x, y]";
inline constexpr char kExpectVec3[] = "expected [x, y, z]";
inline constexpr char kExpectColor[] = "expected a colour [r, g, b] or [r, g, b, a]";
template <>
struct ValueTraits<Vec2> : PlainTraits<Vec2, ValueKind::Vec2, kExpectVec2> {};
template <>
struct ValueTraits<Vec3> : PlainTraits<Vec3, ValueKind::Vec3, kExpectVec3> {};
template <>
struct ValueTraits<Color> : PlainTraits<Color, ValueKind::Color, kExpectColor> {};

template <class T>
struct ValueTraits<Handle<T>> {
    static constexpr ValueKind kind = ValueKind::Ref;
    static std::string from(const Value& v, Handle<T>& out) {
        if (v.kind() == ValueKind::None) return out.reset(), "";
        auto p = v.as<RefValue>();
        if (!p) return "expected a reference";
        if (!p->id) return out.reset(), "";
        out = Handle<T>::fromId(p->id);
        if (!out) return "the reference does not name a live " + std::string(refName());
        return "";
    }
    static Value to(const Handle<T>& h) { return RefValue{h.id()}; }
    static std::string refName() {
        if constexpr (std::is_same_v<T, Object>) return "object";
        else return T::kClassName;
    }
};

template <class T>
requires std::is_enum_v<T>
struct ValueTraits<T> {
    static constexpr ValueKind kind = ValueKind::Int;
    static std::string from(const Value& v, T& out) {
        if (auto p = v.as<int>()) return out = static_cast<T>(*p), "";
        return "expected an int";
    }
    static Value to(T v) { return static_cast<int>(v); }
};

template <class E>
struct ValueTraits<std::vector<E>> {
    static constexpr ValueKind kind = ValueKind::List;
    static std::string from(const Value& v, std::vector<E>& out) {
        auto p = v.as<Value::List>();
        if (!p) return "expected a list";
        std::vector<E> tmp(p->size());
        for (std::size_t i = 0; i < p->size(); ++i) {
            std::string err = ValueTraits<E>::from((*p)[i], tmp[i]);
            if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
        }
        out = std::move(tmp);
        return "";
    }
    static Value to(const std::vector<E>& v) {
        Value::List l;
        l.reserve(v.size());
        for (const auto& e : v) l.push_back(ValueTraits<E>::to(e));
        return l;
    }
};

template <class T>
struct ElementOf {
    using type = T;
};
template <class E, class A>
struct ElementOf<std::vector<E, A>> {
    using type = E;
};

template <class T>
FieldType fieldTypeOf() {
    using Elem = typename ElementOf<T>::type;
    FieldType t;
    t.kind = ValueTraits<T>::kind;
    t.element = ValueTraits<Elem>::kind;
    if constexpr (IsHandle<Elem>::value) {
        using Target = typename IsHandle<Elem>::Target;
        if constexpr (!std::is_same_v<Target, Object>) {
            t.refClass = Target::kClassName;
            t.pickComponent = &detail::pick<Target>;
        }
    }
    return t;
}

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
};
template <>
struct ArgTraits<Object*> {
    static constexpr ArgKind kind = ArgKind::Object;
};

std::string argMismatch(const std::string& method, ArgKind want, const Value& got);

template <class T>
class ClassInfo {
public:
    explicit ClassInfo(ClassDesc& d) : d_(d) {}

    // Takes the fields and methods of a registered base class.
    template <class B>
    ClassInfo& inherits() {
        static_assert(std::is_base_of_v<B, T>);
        const ClassDesc& b = Registry::get().require(B::kClassName);
        for (const auto& f : b.fields) addField(f);
        for (const auto& m : b.methods) addMethod(m);
        d_.checks.insert(d_.checks.end(), b.checks.begin(), b.checks.end());
        return *this;
    }

    // A check of the values a scene gave the component, beyond their types (a list that must
    // match something else, say). The scene checker runs it on the built scene and reports each
    // fault with the file, the object and the field.
    ClassInfo& check(std::function<void(const T&, std::vector<FieldFault>&)> f) {
        d_.checks.push_back([f = std::move(f)](const Component& c, std::vector<FieldFault>& out) {
            f(static_cast<const T&>(c), out);
        });
        return *this;
    }

    template <class C, class F>
    ClassInfo& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.type = fieldTypeOf<F>();
        f.set = [member](Component& c, const Value& v) {
            return ValueTraits<F>::from(v, static_cast<T&>(c).*member);
        };
        f.get = [member](const Component& c) { return ValueTraits<F>::to(static_cast<const T&>(c).*member); };
        addField(std::move(f));
        return *this;
    }

    // A property with its own setter, which may check its input.
    template <class F>
    ClassInfo& property(const char* name, F (T::*getter)() const, void (T::*setter)(F)) {
        FieldInfo f;
        f.name = name;
        f.type = fieldTypeOf<std::decay_t<F>>();
        f.set = [setter](Component& c, const Value& v) {
            std::decay_t<F> tmp{};
            std::string err = ValueTraits<std::decay_t<F>>::from(v, tmp);
            if (err.empty()) (static_cast<T&>(c).*setter)(tmp);
            return err;
        };
        f.get = [getter](const Component& c) { return ValueTraits<std::decay_t<F>>::to((static_cast<const T&>(c).*getter)()); };
        addField(std::move(f));
        return *this;
    }

    template <class C>
    ClassInfo& method(const char* name, void (C::*m)()) {
        static_assert(std::is_base_of_v<C, T>);
        MethodInfo mi;
        mi.name = name;
        mi.key = memberKey(m);
        mi.call = [m](Component& c, const Value&) { (static_cast<T&>(c).*m)(); };
        addMethod(std::move(mi));
        return *this;
    }

    template <class C, class A>
    ClassInfo& method(const char* name, void (C::*m)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using Arg = std::decay_t<A>;
        MethodInfo mi;
        mi.name = name;
        mi.arg = ArgTraits<Arg>::kind;
        mi.key = memberKey(m);
        std::string label = std::string(T::kClassName) + "." + name;
        mi.call = [m, label](Component& c, const Value& v) {
            T& self = static_cast<T&>(c);
            if constexpr (std::is_same_v<Arg, Object*>) {
                Object* o = nullptr;
                if (auto r = v.as<RefValue>()) o = detail::asObject(detail::findInstance(r->id));
                else if (v.kind() != ValueKind::None) throw ReflectionError(argMismatch(label, ArgKind::Object, v));
                (self.*m)(o);
            } else {
                Arg a{};
                std::string err = ValueTraits<Arg>::from(v, a);
                if (!err.empty()) throw ReflectionError(argMismatch(label, ArgTraits<Arg>::kind, v));
                (self.*m)(a);
            }
        };
        addMethod(std::move(mi));
        return *this;
    }

    // No factory: scene files cannot add this class themselves.
    ClassInfo& abstract() {
        d_.create = nullptr;
        return *this;
    }

private:
    void addField(FieldInfo f) {
        auto it = d_.fieldIndex.find(f.name);
        if (it != d_.fieldIndex.end()) d_.fields[it->second] = std::move(f);
        else {
            d_.fieldIndex.emplace(f.name, d_.fields.size());
            d_.fields.push_back(std::move(f));
        }
    }
    void addMethod(MethodInfo m) {
        auto it = d_.methodIndex.find(m.name);
        if (it != d_.methodIndex.end()) d_.methods[it->second] = std::move(m);
        else {
            d_.methodIndex.emplace(m.name, d_.methods.size());
            d_.methods.push_back(std::move(m));
        }
    }
    ClassDesc& d_;
};

template <class T>
struct Registrar {
    Registrar() {
        detail::noteHooks<T>();
        Registry::get().addPending(T::kClassName, [](ClassDesc& d) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                d.create = [] { return std::unique_ptr<Component>(new T()); };
            ClassInfo<T> info(d);
            T::describe(info);
        });
    }
};

}  // namespace ds

// Inside a component class body: its name and its describe() declaration.
#define DS_CLASS(Cls)                                                   \
public:                                                                 \
    static constexpr const char* kClassName = #Cls;                     \
    const char* className() const override { return kClassName; }      \
    static void describe(::ds::ClassInfo<Cls>& c);                      \
                                                                        \
public:

#define DS_CONCAT_(a, b) a##b
#define DS_CONCAT(a, b) DS_CONCAT_(a, b)
// At namespace scope of the class's source file.
#define DS_REGISTER(Cls) static const ::ds::Registrar<Cls> DS_CONCAT(dsRegistrar_, __LINE__){};
