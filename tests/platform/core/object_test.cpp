/*
 * Pins how objects, transforms, scenes and handles behave as a World changes them: the order of
 * activation hooks, poses kept on reparenting, lookup by name and path, scene changes and delayed
 * destruction. Watch appends its object's name and the hook to the vector behind gHooks, so tests
 * can compare whole sequences. A test that records must set gHooks before creating objects, clear
 * the vector between steps and reset the pointer at the end.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/world.hpp"

using namespace ds;

namespace {

// Points at a local vector of the running test, or null when nothing is recorded. Tests reset it
// before they return, so a hook that runs while the World is torn down finds null and records
// nothing.
std::vector<std::string>* gHooks = nullptr;

class Watch : public Behaviour {
    DS_CLASS(Watch)
    void awake() override { rec(".awake"); }
    void onEnable() override { rec(".on"); }
    void onDisable() override { rec(".off"); }
    void rec(const char* what) {
        if (gHooks) gHooks->push_back(object().name() + what);
    }
};
void Watch::describe(ClassInfo<Watch>&) {}
DS_REGISTER(Watch)

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f))) << a.x << "," << a.y << "," << a.z << " vs " << b.x << ","
                                                           << b.y << "," << b.z;
}

}  // namespace

TEST(Activation, PropagatesToTheSubtreeInTreeOrder) {
    std::vector<std::string> hooks;
    gHooks = &hooks;
    World w;
    // root ─ a ─ a1
    //      └ b (inactive itself) ─ b1
    auto& root = w.createObject("root");
    Object* a = nullptr;
    Object* b = nullptr;
    {
        // Hooks wait until this hold goes out of scope. By then b has been switched off, so only
        // the final state of the tree decides which objects wake.
        World::LifecycleHold hold(w);
        root.addComponent<Watch>();
        a = &w.createObject("a", &root.transform());
        a->addComponent<Watch>();
        w.createObject("a1", &a->transform()).addComponent<Watch>();
        b = &w.createObject("b", &root.transform());
        b->addComponent<Watch>();
        w.createObject("b1", &b->transform()).addComponent<Watch>();
        b->setActive(false);
        EXPECT_TRUE(hooks.empty());  // nothing runs while held
    }
    // Depth first, with awake and on run for a parent before its child. b and b1 are absent
    // because they have not been active yet.
    EXPECT_EQ(hooks, (std::vector<std::string>{"root.awake", "root.on", "a.awake", "a.on", "a1.awake", "a1.on"}));
    hooks.clear();

    root.setActive(false);
    EXPECT_EQ(hooks, (std::vector<std::string>{"root.off", "a.off", "a1.off"}));
    EXPECT_FALSE(a->activeInScene());
    // Switching off an ancestor changes activeInScene but leaves the object's own flag alone, so a
    // comes back when root does.
    EXPECT_TRUE(a->activeSelf());
    hooks.clear();

    b->setActive(true);  // its parent is still off: no hooks
    EXPECT_TRUE(hooks.empty());
    root.setActive(true);
    // awake runs once in an object's life: root, a and a1 only get on again, while b and b1 are
    // active for the first time and get both.
    EXPECT_EQ(hooks, (std::vector<std::string>{"root.on", "a.on", "a1.on", "b.awake", "b.on", "b1.awake", "b1.on"}));
    hooks.clear();

    // Moving a subtree under an inactive parent deactivates it.
    b->setActive(false);
    // Drops the off hooks of b and b1, so the next check sees only what the move causes.
    hooks.clear();
    a->transform().setParent(&b->transform());
    EXPECT_EQ(hooks, (std::vector<std::string>{"a.off", "a1.off"}));
    gHooks = nullptr;
}

TEST(Transform, ReparentingKeepsTheWorldPoseWhenAsked) {
    World w;
    auto& p = w.createObject("parent");
    p.transform().setPosition({10, 0, 0});
    p.transform().setEulerAngles({0, 90, 0});
    p.transform().setLocalScale({2, 2, 2});
    auto& c = w.createObject("child");
    c.transform().setPosition({1, 2, 3});
    c.transform().setEulerAngles({0, 45, 0});

    ASSERT_TRUE(c.transform().setParent(&p.transform(), true));
    expectNear(c.transform().position(), {1, 2, 3});
    expectNear(c.transform().eulerAngles(), {0, 45, 0});
    // Under a parent scaled by 2 the child's local scale has to become 0.5 for its world scale to
    // stay 1.
    expectNear(c.transform().lossyScale(), {1, 1, 1});
    p.transform().translate({0, 5, 0}, Space::World);
    expectNear(c.transform().position(), {1, 7, 3});  // follows the parent

    auto& d = w.createObject("other");
    d.transform().setLocalPosition({1, 0, 0});
    d.transform().setParent(&p.transform(), false);  // keeps its local pose instead
    expectNear(d.transform().localPosition(), {1, 0, 0});
    // Worked through: (1, 0, 0) scaled by 2 is (2, 0, 0), the turn takes +X to -Z and gives (0, 0,
    // -2), and adding the parent's (10, 5, 0) gives this position.
    expectNear(d.transform().position(), {10, 5, -2});  // parent turned 90° about Y, scaled 2

    // A parent inside its own subtree is refused.
    EXPECT_FALSE(p.transform().setParent(&c.transform()));
    EXPECT_EQ(c.transform().parent(), &p.transform());
}

TEST(Transform, LookAtAndDirections) {
    World w;
    auto& o = w.createObject("o");
    expectNear(o.transform().forward(), {0, 0, 1});
    o.transform().setPosition({0, 0, 0});
    o.transform().lookAt(Vec3(10, 0, 0));
    expectNear(o.transform().forward(), {1, 0, 0});
    expectNear(o.transform().up(), {0, 1, 0});
    // Without a Space argument the move follows the object's own axes. Its forward is now +X, so 2
    // along Z ends at (2, 0, 0).
    o.transform().translate({0, 0, 2});  // own forward
    expectNear(o.transform().position(), {2, 0, 0});
}

TEST(Hierarchy, FindsChildrenByPositionNameAndPath) {
    World w;
    auto& canvas = w.createObject("Canvas");
    auto& panel = w.createObject("Panel", &canvas.transform());
    w.createObject("Title", &panel.transform());
    auto& next = w.createObject("Next", &panel.transform());
    next.setActive(false);

    EXPECT_EQ(&canvas.transform().child(0).child(1).object(), &next);
    // Canvas has a single child, so index 3 is out of range and throws, whereas find reports a
    // missing path with null.
    EXPECT_THROW(canvas.transform().child(3), std::out_of_range);
    EXPECT_EQ(canvas.transform().find("Panel/Next"), &next.transform());  // inactive ones too
    EXPECT_EQ(canvas.transform().find("Panel/None"), nullptr);
    EXPECT_EQ(next.path(), "Canvas/Panel/Next");
    // The world's find sees active objects only.
    EXPECT_EQ(w.find("Title"), &panel.transform().child(0).object());
    EXPECT_EQ(w.find("Canvas/Panel/Next"), nullptr);
    EXPECT_EQ(w.find("Next"), nullptr);
    next.setActive(true);
    EXPECT_EQ(w.find("Canvas/Panel/Next"), &next);

    // Next was created after Title and sat at index 1; index 0 moves it in front.
    next.transform().setSiblingIndex(0);
    EXPECT_EQ(panel.transform().child(0).object().name(), "Next");
}

TEST(Scenes, ASceneChangeEndsEverythingButTheSurvivors) {
    std::vector<std::string> hooks;
    gHooks = &hooks;
    World w;
    w.addScene("One", [](World& w, Scene&) { w.createObject("in one").addComponent<Watch>(); });
    w.addScene("Two", [](World& w, Scene&) { w.createObject("in two"); });
    ASSERT_TRUE(w.loadSceneNow("One"));
    auto& keeper = w.createObject("keeper");
    keeper.addComponent<Watch>();
    w.createObject("kept child", &keeper.transform());
    w.keepAcrossScenes(keeper);
    // A handle, not a raw pointer, because the object is gone after the scene change and the
    // handle can still be tested then.
    Handle<Object> inOne(w.find("in one"));
    ASSERT_TRUE(inOne);
    hooks.clear();

    w.loadScene("Two");
    EXPECT_EQ(w.activeScene().name(), "One");  // takes effect at the end of the frame
    w.runFrame(1.f / 60.f);
    EXPECT_EQ(w.activeScene().name(), "Two");
    // Build indices count from 0 in the order of addScene, so the second scene has 1.
    EXPECT_EQ(w.activeScene().buildIndex(), 1);
    EXPECT_FALSE(inOne);
    // The keeper also carries a Watch, yet adds no line: surviving a scene change does not switch
    // it off and on again.
    EXPECT_EQ(hooks, (std::vector<std::string>{"in one.off"}));
    EXPECT_NE(w.find("keeper/kept child"), nullptr);
    EXPECT_NE(w.find("in two"), nullptr);

    w.loadScene("Nowhere");  // unknown: logged, nothing changes
    w.runFrame(1.f / 60.f);
    EXPECT_EQ(w.activeScene().name(), "Two");
    gHooks = nullptr;
}

TEST(Scenes, AsyncLoadReportsRawProgressOncePerFrame) {
    World w;
    w.addScene("A", [](World&, Scene&) {});
    w.addScene("B", [](World& w, Scene&) { w.createObject("b"); });
    w.loadSceneNow("A");
    auto op = w.loadSceneAsync("B");
    std::vector<float> seen;
    // The bound of 20 frames makes a load that never completes fail the assertion below instead of
    // hanging the test.
    while (!op->done() && seen.size() < 20) {
        seen.push_back(op->progress());
        w.runFrame(1.f / 60.f);
    }
    ASSERT_TRUE(op->done());
    EXPECT_EQ(w.activeScene().name(), "B");
    EXPECT_EQ(seen.front(), 0.f);
    // Progress is read before each frame, so the last value seen while the load is still
    // unfinished is 0.9, not 1.
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(Destroy, DelayedDestroyAndHandlesReadEmptyAfterwards) {
    World w;
    auto& o = w.createObject("o");
    auto& child = w.createObject("c", &o.transform());
    Handle<Object> ho(&o), hc(&child);
    w.destroy(o, 1.f);
    // 58 frames are about 0.967 s, still short of the 1 s delay. The three frames further down
    // bring it to about 1.017 s.
    for (int i = 0; i < 58; ++i) w.runFrame(1.f / 60.f);
    EXPECT_TRUE(ho);
    for (int i = 0; i < 3; ++i) w.runFrame(1.f / 60.f);
    EXPECT_FALSE(ho);
    // The child was never destroyed by name; it goes with its parent.
    EXPECT_FALSE(hc);
    EXPECT_THROW(ho->name(), MissingReference);
    EXPECT_EQ(w.objectCount(), 0u);
}
