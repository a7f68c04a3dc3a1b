#pragma once
// Event lists filled by scene files: button presses, cutscene signals, animation events.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.hpp"

namespace ds {

struct Binding {
    Handle<Object> target;
    std::string component;  // empty: the first component that declares the method
    std::string method;     // "SetActive" with a bool also works on the object itself
    Value arg;              // None when the method takes nothing
};

// Checks a binding against its target: empty when it can be called, else what is wrong.
std::string checkBinding(Object& target, const std::string& component, const std::string& method, const Value& arg);

class Event {
public:
    std::vector<Binding> bindings;  // from the scene; they stay

    // Handlers added by code at run time; removeRuntimeHandlers() drops them and keeps the scene's.
    void addHandler(std::function<void()> f) { runtime_.push_back(std::move(f)); }
    void removeRuntimeHandlers() { runtime_.clear(); }
    std::size_t runtimeHandlerCount() const { return runtime_.size(); }

    // Calls every binding in order, then the run-time handlers. A binding whose target is gone, or
    // whose call throws, is logged and the rest still run.
    void invoke() const;

private:
    std::vector<std::function<void()>> runtime_;
};

template <>
struct ValueTraits<Event> {
    static constexpr ValueKind kind = ValueKind::List;
    static std::string from(const Value& v, Event& out);
    static Value to(const Event& e);
};
template <>
struct ElementOf<Event> {
    using type = BindingValue;
};
template <>
struct ValueTraits<BindingValue> {
    static constexpr ValueKind kind = ValueKind::Binding;
};

}  // namespace ds
