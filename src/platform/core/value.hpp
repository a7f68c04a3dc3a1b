#pragma once
// A field or argument value as scene files, bindings and the automation driver see it.
#include <string>
#include <variant>
#include <vector>

#include "platform/core/instance.hpp"
#include "platform/core/math.hpp"

namespace ds {

enum class ValueKind { None, Int, Float, Bool, String, Vec2, Vec3, Color, Ref, List, Binding };

// A reference names an object or one of its components; the field decides which it wants.
struct RefValue {
    InstanceId id;
    friend bool operator==(const RefValue&, const RefValue&) = default;
};

struct Value;

// One entry of an event list: call `method` on `target` (its component of class `component`, or
// the first component that declares the method), with at most one argument.
struct BindingValue {
    InstanceId target;
    std::string component;
    std::string method;
    std::vector<Value> arg;  // empty or one value
    friend bool operator==(const BindingValue&, const BindingValue&) = default;
};

struct Value {
    using List = std::vector<Value>;
    std::variant<std::monostate, int, float, bool, std::string, Vec2, Vec3, Color, RefValue, List, BindingValue> data;

    Value() = default;
    Value(int v) : data(v) {}
    Value(float v) : data(v) {}
    Value(bool v) : data(v) {}
    Value(std::string v) : data(std::move(v)) {}
    Value(const char* v) : data(std::string(v)) {}
    Value(Vec2 v) : data(v) {}
    Value(Vec3 v) : data(v) {}
    Value(Color v) : data(v) {}
    Value(RefValue v) : data(v) {}
    Value(List v) : data(std::move(v)) {}
    Value(BindingValue v) : data(std::move(v)) {}

    ValueKind kind() const { return static_cast<ValueKind>(data.index()); }
    template <class T>
    const T* as() const { return std::get_if<T>(&data); }
    friend bool operator==(const Value&, const Value&) = default;
};

const char* kindName(ValueKind k);
std::string describe(const Value& v);

}  // namespace ds
