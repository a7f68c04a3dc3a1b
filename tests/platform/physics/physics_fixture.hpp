#pragma once
// A world with physics and a recorder of contact reports, for the physics tests.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics_world.hpp"

namespace ds::test {

// Writes "enter A<-B" / "leave A<-B" / "hit A<-B" for the object it sits on (A) and the other (B).
class ContactLog : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;
    std::vector<Collision> hits;
    void onTriggerEnter(Collider& o) override { rec("enter", o); }
    void onTriggerExit(Collider& o) override { rec("leave", o); }
    void onCollisionEnter(const Collision& c) override {
        hits.push_back(c);
        rec("hit", *c.collider);
    }
    void rec(const char* what, Collider& o) {
        if (out) out->push_back(std::string(what) + " " + object().name() + "<-" + o.object().name());
    }
};

struct PhysicsFixture {
    World w;
    PhysicsWorld& physics = w.addSystem(std::make_unique<PhysicsWorld>());
    std::vector<std::string> log;

    // One frame holds exactly one physics step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) w.runFrame(w.time().fixedDeltaTime);
    }
    Object& box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        Object& o = w.createObject(name);
        o.transform().setPosition(pos);
        auto* c = o.addComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return o;
    }
    Object& kinematicBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1)) {
        Object& o = box(name, pos, size);
        auto* rb = o.addComponent<Rigidbody>();
        rb->setIsKinematic(true);
        return o;
    }
    Object& dynamicBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), float mass = 1) {
        Object& o = box(name, pos, size);
        o.addComponent<Rigidbody>()->setMass(mass);
        return o;
    }
    ContactLog& record(Object& o) {
        auto* l = o.addComponent<ContactLog>();
        l->out = &log;
        return *l;
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

}  // namespace ds::test
