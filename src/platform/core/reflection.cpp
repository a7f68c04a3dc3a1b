/*
 * Builds class descriptions on first use and looks up fields and methods in them. DS_REGISTER only
 * files a builder through addPending(); the first lookup of the class runs it, and a builder that
 * inherits from a base calls back into the registry, which builds that base first. The result is
 * kept in built_, and later lookups return the same description.
 */
#include "platform/core/reflection.hpp"

#include <algorithm>

#include "platform/core/object.hpp"

namespace ds {

std::string FieldType::text() const {
    auto one = [&](ValueKind k) -> std::string {
        if (k == ValueKind::Ref) return refClass.empty() ? "object reference" : refClass + " reference";
        return kindName(k);
    };
    if (kind == ValueKind::List) return "list of " + one(element);
    return one(kind);
}

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "no argument";
        case ArgKind::Int: return "an int";
        case ArgKind::Float: return "a float";
        case ArgKind::Bool: return "a bool";
        case ArgKind::String: return "a string";
        case ArgKind::Object: return "an object";
    }
    return "?";
}

std::string argMismatch(const std::string& method, ArgKind want, const Value& got) {
    return method + " takes " + argKindName(want) + ", got " + kindName(got.kind()) + " " + describe(got);
}

const FieldInfo* ClassDesc::findField(std::string_view n) const {
    auto it = fieldIndex.find(n);
    return it == fieldIndex.end() ? nullptr : &fields[it->second];
}
const MethodInfo* ClassDesc::findMethod(std::string_view n) const {
    auto it = methodIndex.find(n);
    return it == methodIndex.end() ? nullptr : &methods[it->second];
}
// Inherited methods keep the key they had in the base class, so a pointer to the base member still
// matches. If one function has two names, the first registered is returned.
const MethodInfo* ClassDesc::findMethod(const MemberKey& k) const {
    for (const auto& m : methods)
        if (m.key == k) return &m;
    return nullptr;
}
const FieldInfo& ClassDesc::field(std::string_view n) const {
    if (auto f = findField(n)) return *f;
    throw ReflectionError("class " + name + " has no field \"" + std::string(n) + "\"");
}
const MethodInfo& ClassDesc::method(std::string_view n) const {
    if (auto m = findMethod(n)) return *m;
    throw ReflectionError("class " + name + " has no method \"" + std::string(n) + "\"");
}

Registry& Registry::get() {
    // Created on the first call, because registrars in different source files run during static
    // initialisation in no fixed order.
    static Registry r;
    return r;
}

void Registry::addPending(std::string name, std::function<void(ClassDesc&)> build) {
    pending_[std::move(name)] = std::move(build);
}

ClassDesc& Registry::build(const std::string& name) {
    if (auto it = built_.find(name); it != built_.end()) return *it->second;
    auto p = pending_.find(name);
    if (p == pending_.end()) throw ReflectionError("unknown class \"" + name + "\"");
    // building_ holds the classes now being built, outermost first; meeting a name again means its
    // chain of bases leads back to it.
    if (std::find(building_.begin(), building_.end(), name) != building_.end())
        throw ReflectionError("class " + name + " inherits from itself");
    building_.push_back(name);
    auto d = std::make_unique<ClassDesc>();
    d->name = name;
    try {
        p->second(*d);
    } catch (...) {
        // Without this, a retry after a failed build would be mistaken for a cycle.
        building_.pop_back();
        throw;
    }
    building_.pop_back();
    // Entered only once complete. The map holds pointers, so references to a description stay
    // valid as more classes are added.
    return *built_.emplace(name, std::move(d)).first->second;
}

void Registry::buildAll() {
    // Each built name comes from pending_, so equal sizes mean nothing is left to build.
    if (built_.size() == pending_.size()) return;
    for (auto& [name, fn] : pending_) build(name);
}

const ClassDesc* Registry::find(std::string_view name) {
    if (auto it = built_.find(name); it != built_.end()) return it->second.get();
    auto p = pending_.find(name);
    if (p == pending_.end()) return nullptr;
    return &build(p->first);
}

const ClassDesc& Registry::require(std::string_view name) {
    if (auto d = find(name)) return *d;
    throw ReflectionError("unknown class \"" + std::string(name) + "\"");
}

std::vector<std::string> Registry::classNames() {
    buildAll();
    std::vector<std::string> out;
    for (auto& [n, d] : built_) out.push_back(n);
    return out;
}

std::unique_ptr<Component> Registry::create(std::string_view name) {
    const ClassDesc& d = require(name);
    // The factory is empty for classes marked abstract() and for those that cannot be default
    // constructed.
    if (!d.create) throw ReflectionError("class " + d.name + " cannot be added by name");
    return d.create();
}

namespace detail {
Object* objectOf(Component& c) { return &c.object(); }
Instance* findInstance(InstanceId id) { return instances::find(id); }
// Gives null for an instance that is not an Object, such as a component.
Object* asObject(Instance* i) { return dynamic_cast<Object*>(i); }
}  // namespace detail

}  // namespace ds
