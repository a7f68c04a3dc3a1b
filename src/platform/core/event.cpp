/*
 * Checks, runs and converts the bindings that tie an event to methods of scene objects.
 * checkBinding() and invoke() both resolve a method through findTarget(), so they agree on which
 * component is meant. The ValueTraits functions carry the bindings to and from a generic list;
 * handlers added at run time are left out of it.
 */
#include "platform/core/event.hpp"

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

namespace {

bool argFits(ArgKind want, const Value& v) {
    switch (want) {
        case ArgKind::None: return v.kind() == ValueKind::None;
        case ArgKind::Int: return v.kind() == ValueKind::Int;
        // A whole number is accepted where a float is wanted, but not the reverse.
        case ArgKind::Float: return v.kind() == ValueKind::Float || v.kind() == ValueKind::Int;
        case ArgKind::Bool: return v.kind() == ValueKind::Bool;
        case ArgKind::String: return v.kind() == ValueKind::String;
        // None stands for an empty reference.
        case ArgKind::Object: return v.kind() == ValueKind::Ref || v.kind() == ValueKind::None;
    }
    return false;
}

// The component a binding calls, and its method; null when none fits.
std::pair<Component*, const MethodInfo*> findTarget(Object& o, const std::string& component, const std::string& method) {
    for (auto& c : o.components()) {
        // An empty name lets every component through. The search then goes on past those without
        // the method, so the first one that has it wins.
        if (!component.empty() && component != c->className()) continue;
        const ClassDesc* d = Registry::get().find(c->className());
        if (!d) continue;
        if (auto m = d->findMethod(method)) return {c.get(), m};
    }
    return {nullptr, nullptr};
}

}  // namespace

std::string checkBinding(Object& target, const std::string& component, const std::string& method, const Value& arg) {
    // Tested before the components, so without a component name SetActive means the object itself
    // even if a component has a method of that name.
    if (component.empty() && method == "SetActive") {
        if (arg.kind() != ValueKind::Bool) return "SetActive takes true or false";
        return "";
    }
    if (!component.empty()) {
        // Looked up separately so the message can tell a missing component from a missing method.
        bool has = false;
        for (auto& c : target.components()) has = has || component == c->className();
        if (!has) return "object " + target.path() + " has no component " + component;
    }
    auto [c, m] = findTarget(target, component, method);
    if (!m)
        return "no component of " + target.path() + (component.empty() ? "" : " of class " + component) +
               " has a method \"" + method + "\"";
    if (!argFits(m->arg, arg))
        return (component.empty() ? std::string(c->className()) : component) + "." + method + " takes " +
               argKindName(m->arg) + ", got " + (arg.kind() == ValueKind::None ? "no argument" : describe(arg));
    return "";
}

void Event::invoke() const {
    for (const Binding& b : bindings) {
        Object* o = b.target.get();
        if (!o) {
            log::error("an event binding to {} has lost its target", b.method);
            continue;
        }
        if (b.component.empty() && b.method == "SetActive") {
            if (auto on = b.arg.as<bool>()) o->setActive(*on);
            continue;
        }
        // Resolved anew on each call, so components added or removed since the last one are taken
        // into account.
        auto [c, m] = findTarget(*o, b.component, b.method);
        if (!m) {
            log::error("{}: no method \"{}\" to call", o->path(), b.method);
            continue;
        }
        // The init captures give the lambda ordinary variables, since not every compiler lets it
        // capture structured bindings directly.
        o->world().guarded(*c, m->name.c_str(), [&, c = c, m = m] { m->call(*c, b.arg); });
    }
    // Copy: a handler may add or remove handlers.
    auto handlers = runtime_;
    for (auto& f : handlers) {
        try {
            f();
        } catch (const std::exception& e) {
            log::error("event handler: {}", e.what());
        }
    }
}

std::string ValueTraits<Event>::from(const Value& v, Event& out) {
    auto list = v.as<Value::List>();
    if (!list) return "expected a list of bindings";
    // Filled aside and moved over at the end, so an error in any element leaves the event's old
    // bindings as they were.
    std::vector<Binding> bs;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto b = (*list)[i].as<BindingValue>();
        if (!b) return "element " + std::to_string(i) + ": expected a binding";
        Binding nb;
        // fromId() checks the type as well, so the id of a component is refused just like that of
        // a destroyed object.
        nb.target = Handle<Object>::fromId(b->target);
        if (!nb.target) return "element " + std::to_string(i) + ": the binding's target is not a live object";
        nb.component = b->component;
        nb.method = b->method;
        if (!b->arg.empty()) nb.arg = b->arg[0];
        bs.push_back(std::move(nb));
    }
    out.bindings = std::move(bs);
    return "";
}

Value ValueTraits<Event>::to(const Event& e) {
    Value::List l;
    for (const Binding& b : e.bindings) {
        BindingValue bv{b.target.id(), b.component, b.method, {}};
        // None is written as an empty list, which from() reads back as None.
        if (b.arg.kind() != ValueKind::None) bv.arg.push_back(b.arg);
        l.emplace_back(std::move(bv));
    }
    return l;
}

}  // namespace ds
