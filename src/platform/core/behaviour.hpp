#pragma once
// Behaviours: components with lifecycle hooks, delayed calls and routines.
#include <string_view>

#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace ds {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    static constexpr const char* kClassName = "Behaviour";
    const char* className() const override { return kClassName; }
    static void describe(ClassInfo<Behaviour>& c);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the frame loop (see World). awake runs once, the first time the object
    // is active in the scene; onEnable/onDisable each time the behaviour starts or stops being
    // active and enabled; start once before its first fixedUpdate or update.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDestroy() {}
    // Physics reports: the other collider, for both objects of a contact.
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onTriggerExit(Collider& other) { (void)other; }
    virtual void onCollisionEnter(const Collision& collision) { (void)collision; }

    // Delayed calls of this object's own declared methods, in seconds of scaled game time.
    template <class C>
    void invoke(void (C::*method)(), float delay) {
        static_assert(std::is_base_of_v<Behaviour, C>, "invoke names a method of a behaviour");
        invokeMethod(ownMethod(memberKey(method)), delay, {});
    }
    void invoke(std::string_view method, float delay, Value arg = {});
    template <class C>
    void cancelInvoke(void (C::*method)()) {
        cancelInvokeMethod(&ownMethod(memberKey(method)));
    }
    void cancelInvoke(std::string_view method);
    void cancelInvoke();  // every pending call of this behaviour
    template <class C>
    bool isInvoking(void (C::*method)()) const {
        return isInvokingMethod(&ownMethod(memberKey(method)));
    }
    bool isInvoking(std::string_view method) const;
    bool isInvoking() const;

    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

private:
    friend class World;
    const MethodInfo& ownMethod(const MemberKey& key) const;  // throws ReflectionError
    void invokeMethod(const MethodInfo& m, float delay, Value arg);
    void cancelInvokeMethod(const MethodInfo* m);
    bool isInvokingMethod(const MethodInfo* m) const;

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableHookOn_ = false;  // onEnable ran and onDisable has not yet
    std::uint8_t hooks_ = detail::kHookAll;  // the frame hooks its class overrides
    std::size_t slot_ = static_cast<std::size_t>(-1);  // index in the world's dispatch list
};

}  // namespace ds
