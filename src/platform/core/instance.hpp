#pragma once
// Generation-checked handles. Anything that runs later (a delayed call, a routine, a contact
// report, a scene reference) holds a Handle, never a raw pointer: once the object is gone the
// handle reads as empty instead of pointing into freed memory.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ds {

struct InstanceId {
    std::uint32_t index = 0;  // 0 is never used: a default id is empty
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const InstanceId&, const InstanceId&) = default;
};

class Instance;

namespace instances {
InstanceId add(Instance* p);
void remove(InstanceId id);
Instance* find(InstanceId id);
std::size_t liveCount();
}  // namespace instances

// Base of everything a handle can name: objects and components.
class Instance {
public:
    Instance() : id_(instances::add(this)) {}
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance() { instances::remove(id_); }
    InstanceId instanceId() const { return id_; }

private:
    InstanceId id_;
};

// Thrown when game code goes through a reference whose target is gone or was never set. The
// engine catches it at the boundary of each call into game code and logs it.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : id_(p ? static_cast<const Instance*>(p)->instanceId() : InstanceId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(o.get()) {}

    static Handle fromId(InstanceId id) {
        Handle h;
        if (dynamic_cast<T*>(instances::find(id))) h.id_ = id;
        return h;
    }

    T* get() const { return static_cast<T*>(instances::find(id_)); }
    T* operator->() const {
        T* p = get();
        if (!p) throw MissingReference(id_ ? "the referenced object was destroyed" : "reference not set");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    InstanceId id() const { return id_; }
    void reset() { id_ = {}; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }
    friend bool operator==(const Handle& a, std::nullptr_t) { return !a; }

private:
    InstanceId id_;
};

}  // namespace ds
