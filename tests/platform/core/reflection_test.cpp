/*
 * Checks that fields and methods of registered classes can be reached by name, with the type of
 * each value checked. Each describe function lists what a class exposes, and the tests fetch the
 * resulting ClassDesc from the Registry and use it to set fields or call methods on a live
 * component. A refused field value comes back as an error text, while an unknown name or a wrong
 * method argument throws ReflectionError.
 */
#include <gtest/gtest.h>

#include "platform/core/world.hpp"

using namespace ds;

namespace {

enum class Mood { Calm, Angry };

class Target : public Behaviour {
    DS_CLASS(Target)
};
void Target::describe(ClassInfo<Target>&) {}
DS_REGISTER(Target)

class Filled : public Behaviour {
    DS_CLASS(Filled)
    int count = 0;
    float speed = 0;
    bool on = false;
    std::string text;
    Vec3 where{0};
    Color tint;
    Mood mood = Mood::Calm;
    Handle<Object> other;
    Handle<Target> target;
    std::vector<Handle<Object>> list;
    std::vector<float> times;

    // Not declared in describe: the methods write their trace here and the test reads it directly,
    // in call order.
    std::vector<std::string> calls;
    void Plain() { calls.push_back("Plain"); }
    void Level(int n) { calls.push_back("Level " + std::to_string(n)); }
    void Scale(float f) { calls.push_back("Scale " + std::to_string(f)); }
    void Show(bool b) { calls.push_back(b ? "Show on" : "Show off"); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    // The pointer may be null, which is how an empty argument arrives.
    void Pick(Object* o) { calls.push_back(o ? "Pick " + o->name() : "Pick none"); }
};
// The strings are the names used for lookup. A member left out, such as calls, cannot be reached
// through the description.
void Filled::describe(ClassInfo<Filled>& c) {
    c.field("count", &Filled::count)
        .field("speed", &Filled::speed)
        .field("on", &Filled::on)
        .field("text", &Filled::text)
        .field("where", &Filled::where)
        .field("tint", &Filled::tint)
        .field("mood", &Filled::mood)
        .field("other", &Filled::other)
        .field("target", &Filled::target)
        .field("list", &Filled::list)
        .field("times", &Filled::times)
        .method("Plain", &Filled::Plain)
        .method("Level", &Filled::Level)
        .method("Scale", &Filled::Scale)
        .method("Show", &Filled::Show)
        .method("Say", &Filled::Say)
        .method("Pick", &Filled::Pick);
}
DS_REGISTER(Filled)

class Derived : public Filled {
    DS_CLASS(Derived)
    int extra = 0;
};
// inherits<Filled>() lets the description of Derived answer for what Filled declares, so a test
// can call Plain on a Derived by name.
void Derived::describe(ClassInfo<Derived>& c) { c.inherits<Filled>().field("extra", &Derived::extra); }
DS_REGISTER(Derived)

}  // namespace

TEST(Reflection, FieldsAreFilledByNameWithTypeChecks) {
    World w;
    auto& o = w.createObject("o");
    // Adding by class name gives back a base pointer. The cast is valid because the name creates
    // exactly a Filled.
    auto* f = static_cast<Filled*>(o.addComponent("Filled"));
    auto& t = w.createObject("t");
    auto* tc = t.addComponent<Target>();
    const ClassDesc& d = Registry::get().require("Filled");

    struct Ok {
        const char* field;
        Value v;
    };
    // Conversions that are allowed: an int fills a float, and an int selects an enum value, so 1
    // becomes Angry. References travel as instance ids, and an empty Value in a list becomes an
    // empty handle. speed is set twice, so 2.5 is what remains.
    for (const Ok& c : {Ok{"count", 3}, Ok{"speed", 2}, Ok{"speed", 2.5f}, Ok{"on", true}, Ok{"text", "hi"},
                        Ok{"where", Vec3(1, 2, 3)}, Ok{"tint", Color{1, 0, 0, 1}}, Ok{"mood", 1},
                        Ok{"other", RefValue{t.instanceId()}}, Ok{"target", RefValue{tc->instanceId()}},
                        Ok{"list", Value::List{RefValue{t.instanceId()}, Value{}}}, Ok{"times", Value::List{1, 2.5f}}}) {
        // An empty string from set means the value was accepted.
        EXPECT_EQ(d.field(c.field).set(*f, c.v), "") << c.field;
    }
    EXPECT_EQ(f->count, 3);
    EXPECT_EQ(f->speed, 2.5f);
    EXPECT_EQ(f->mood, Mood::Angry);
    EXPECT_EQ(f->other.get(), &t);
    EXPECT_EQ(f->target.get(), tc);
    ASSERT_EQ(f->list.size(), 2u);
    EXPECT_FALSE(f->list[1]);
    EXPECT_EQ(f->times, (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(d.field("text").get(*f), Value("hi"));

    struct Bad {
        const char* field;
        Value v;
        const char* error;
    };
    // Conversions that are refused: 1.5 is not cut down to an int and 1 does not count as true.
    // The target case passes the id of the object, not of its Target component. List positions
    // count from 0, so element 1 is the "x".
    for (const Bad& c : {Bad{"count", 1.5f, "expected an int"}, Bad{"on", 1, "expected true or false"},
                         Bad{"text", 3, "expected a string"},
                         Bad{"target", RefValue{t.instanceId()}, "the reference does not name a live Target"},
                         Bad{"times", Value::List{1, "x"}, "element 1: expected a number"}}) {
        EXPECT_EQ(d.field(c.field).set(*f, c.v), c.error) << c.field;
    }
    EXPECT_EQ(f->count, 3);  // a refused value leaves the field as it was
    EXPECT_EQ(d.field("target").type.text(), "Target reference");
    EXPECT_EQ(d.field("list").type.text(), "list of object reference");
}

TEST(Reflection, MethodsAreCalledByNameWithOneArgument) {
    World w;
    auto& o = w.createObject("o");
    auto& other = w.createObject("other");
    auto* f = o.addComponent<Derived>();
    const ClassDesc& d = Registry::get().require("Derived");
    d.method("Plain").call(*f, {});
    d.method("Level").call(*f, 4);
    // The int 2 is widened to the float parameter, and std::to_string prints six decimals, hence
    // "2.000000" in the expected trace.
    d.method("Scale").call(*f, 2);
    d.method("Show").call(*f, false);
    d.method("Say").call(*f, "hello");
    d.method("Pick").call(*f, RefValue{other.instanceId()});
    // The same empty value serves a method without parameters and, here, a null object.
    d.method("Pick").call(*f, {});
    EXPECT_EQ(f->calls, (std::vector<std::string>{"Plain", "Level 4", "Scale 2.000000", "Show off", "Say hello",
                                                  "Pick other", "Pick none"}));
    EXPECT_EQ(d.method("Level").arg, ArgKind::Int);
    EXPECT_THROW(d.method("Level").call(*f, "four"), ReflectionError);
    EXPECT_EQ(d.field("extra").type.kind, ValueKind::Int);  // its own field besides the inherited ones
}

TEST(Reflection, UnknownNamesAreClearErrors) {
    Registry& r = Registry::get();
    EXPECT_EQ(r.find("NoSuchClass"), nullptr);
    try {
        r.require("NoSuchClass");
        // Reached only if require returns instead of throwing.
        FAIL();
    } catch (const ReflectionError& e) {
        EXPECT_STREQ(e.what(), "unknown class \"NoSuchClass\"");
    }
    EXPECT_THROW(r.require("Filled").field("nope"), ReflectionError);
    EXPECT_THROW(r.require("Filled").method("nope"), ReflectionError);
    World w;
    auto& o = w.createObject("o");
    EXPECT_THROW(o.addComponent("Transform"), ReflectionError);  // built in, never added by name
    EXPECT_THROW(o.addComponent("NoSuchClass"), ReflectionError);
}

TEST(Reflection, AMissingReferenceInGameCodeIsLoggedNotACrash) {
    World w;
    auto* f = w.createObject("o").addComponent<Filled>();
    // other was never set. Going through an empty handle throws before name() is called, so no
    // null pointer is followed.
    EXPECT_THROW(f->other->name(), MissingReference);
}
