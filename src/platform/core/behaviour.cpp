/*
 * Keeps a behaviour's enabled flag and hands its delayed calls and routines to the world, which
 * holds both lists. Templated and named forms of invoke, cancelInvoke and isInvoking both end in a
 * MethodInfo from the class description, and the private methods work on that pointer. The lists
 * are shared by all behaviours, so each search filters by instance id.
 */
#include "platform/core/behaviour.hpp"

#include "platform/core/world.hpp"

namespace ds {

void Behaviour::describe(ClassInfo<Behaviour>& c) {
    c.property("enabled", &Behaviour::enabled, &Behaviour::setEnabled).abstract();
}
DS_REGISTER(Behaviour)

bool Behaviour::isActiveAndEnabled() const { return enabled_ && object().activeInScene(); }

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    World& w = world();
    w.touch();
    if (!awoken_) return;  // the first activation will run the hooks
    // Under an inactive object only the flag is recorded.
    if (on && object().activeInScene()) w.enableBehaviour(*this);
    if (!on) w.disableBehaviour(*this);
}

const MethodInfo& Behaviour::ownMethod(const MemberKey& key) const {
    const ClassDesc& d = classDesc();
    if (auto m = d.findMethod(key)) return *m;
    throw ReflectionError(std::string("a delayed call names a method that class ") + d.name +
                          " does not declare in its describe()");
}

void Behaviour::invoke(std::string_view method, float delay, Value arg) {
    invokeMethod(classDesc().method(method), delay, std::move(arg));
}

void Behaviour::invokeMethod(const MethodInfo& m, float delay, Value arg) {
    World& w = world();
    // At game time 12 a delay of 0.5 falls due at 12.5. The rising sequence number tells apart
    // calls due at the same moment, and the handle reads as empty if the behaviour is destroyed
    // first.
    w.addCall({Handle<Behaviour>(this), &m, std::move(arg), w.time_.time + static_cast<double>(delay), w.callSeq_++});
}

void Behaviour::cancelInvokeMethod(const MethodInfo* m) {
    World& w = world();
    const InstanceId me = instanceId();
    // Methods match by address, so both lookups must yield the same MethodInfo; null matches every
    // method.
    std::erase_if(w.calls_, [&](const World::DelayedCall& c) { return c.target.id() == me && (!m || c.method == m); });
}

bool Behaviour::isInvokingMethod(const MethodInfo* m) const {
    const World& w = world();
    const InstanceId me = instanceId();
    for (const auto& c : w.calls_)
        if (c.target.id() == me && (!m || c.method == m)) return true;
    return false;
}

void Behaviour::cancelInvoke(std::string_view method) { cancelInvokeMethod(&classDesc().method(method)); }
void Behaviour::cancelInvoke() { cancelInvokeMethod(nullptr); }
bool Behaviour::isInvoking(std::string_view method) const { return isInvokingMethod(&classDesc().method(method)); }
bool Behaviour::isInvoking() const { return isInvokingMethod(nullptr); }

RoutineId Behaviour::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { world().stopRoutinesOf(*this); }

}  // namespace ds
