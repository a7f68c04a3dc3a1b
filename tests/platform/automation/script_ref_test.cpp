// References in scripts: paths, bare names, @Class, reference fields and list elements.
#include <gtest/gtest.h>

#include "automation_fixture.hpp"
#include "platform/automation/object_ref.hpp"

namespace ds::test {
// Resolves script references against the small object tree that buildTree sets up, and checks
// which object comes back or which error text is given. The two fixture classes are registered
// here because the references name them as text, such as @ScriptLevels.levels[1]. One table covers
// references that resolve and a second covers the ones that fail. The last test looks names up
// again after a scene load.
DS_REGISTER(ScriptLabel)
DS_REGISTER(ScriptLevels)
}  // namespace ds::test

using namespace ds;
using namespace ds::test;

TEST(ScriptRef, ResolvesEveryFormInactiveObjectsIncluded) {
    World w;
    buildTree(w);
    struct Case {
        const char* ref;
        const char* path;
    };
    // A number in a path is a child index from 0: Canvas/0/1/0 takes Panel, then its child 1,
    // Buttons, then that one's child 0, Next. A double slash searches at any depth below, while a
    // single slash looks at direct children only, which is why the two CarStop cases under
    // levels/1 end at different objects.
    for (const Case& c : {
             Case{"Canvas/Panel/Title", "Canvas/Panel/Title"},
             Case{"Title", "Canvas/Panel/Title"},  // the first depth-first, not the inactive one
             Case{"Canvas/WinPanel/Title", "Canvas/WinPanel/Title"},
             Case{"Panel/Buttons/Next", "Canvas/Panel/Buttons/Next"},  // no root Panel: a bare name
             Case{"Canvas/0/1/0", "Canvas/Panel/Buttons/Next"},
             Case{"Canvas/Panel//Back", "Canvas/Panel/Buttons/Back"},
             Case{"Road", "Road"},  // a root wins over a deeper object of the same name
             Case{"Road/Sign", "Road/Sign"},
             Case{"CarStop", "Level0/Road/CarStop"},
             Case{"Keeper/Badge", "Keeper/Badge"},
             Case{"@ScriptLabel", "Canvas/Panel/Title"},
             Case{"@ScriptLevels", "Manager"},
             Case{"@ScriptLevels.title", "Canvas/Panel/Title"},  // a component reference: its object
             Case{"@ScriptLevels.levels[1]", "Level1"},
             Case{"@ScriptLevels.levels/1", "Level1"},
             Case{"@ScriptLevels.levels[1]/0", "Level1/Road"},
             Case{"@ScriptLevels.levels/1/0/1", "Level1/Road/CarStop"},
             Case{"@ScriptLevels.levels/1//CarStop",
                  "Level1/Road/CarStop"},  // depth-first, not the later child
             Case{"@ScriptLevels.levels/1/CarStop", "Level1/CarStop"},
         }) {
        std::string err;
        Object* o = resolveObjectRef(w, c.ref, &err);
        ASSERT_NE(o, nullptr) << c.ref << ": " << err;
        // Several objects share a name, so the full path is compared to show which of them was
        // picked.
        EXPECT_EQ(o->path(), c.path) << c.ref;
    }
}

TEST(ScriptRef, FailuresNameTheStepThatFailed) {
    World w;
    Tree t = buildTree(w);
    // The field is pointed at Gone before Gone is destroyed, and a frame then passes before the
    // lookup. The reference is stale by then and has to give an error of its own, not a pointer.
    Object& gone = w.createObject("Gone");
    t.levels->other = &gone;
    w.destroy(gone);
    w.runFrame(kAutomationFrameTime);
    struct Case {
        const char* ref;
        const char* error;
    };
    // The message names the last part that was reached. levels has 3 elements, so index 3 is out
    // of range, while index 2 is in range but empty and gets a different error. In levels/0/0/7
    // the first 0 picks the element Level0, the next its child Road, and only child 7 is missing.
    for (const Case& c : {
             Case{"Nobody", "no object named Nobody"},
             Case{"Canvas/Panel/Nope", "Canvas/Panel has no child named Nope"},
             Case{"Canvas/Panel/5", "child 5 of Canvas/Panel does not exist"},
             Case{"Canvas//Nope", "Canvas has no descendant named Nope"},
             Case{"@NoSuchClass", "class NoSuchClass not found in the scene"},
             Case{"@ScriptLevels.nope", "class ScriptLevels has no field nope"},
             Case{"@ScriptLevels.levels[3]", "field levels has 3 elements, asked for 3"},
             Case{"@ScriptLevels.levels/2", "element 2 of field levels is not set"},
             Case{"@ScriptLevels.levels", "field levels is a list; pick an element with [i] or /i"},
             Case{"@ScriptLevels.levels//Road", "field levels is a list; pick an element with [i] or /i"},
             Case{"@ScriptLevels.size", "field size of ScriptLevels is not a reference (int)"},
             Case{"@ScriptLevels.times[0]",
                  "field times of ScriptLevels is not a list of references (list of float)"},
             Case{"@ScriptLevels.title[0]", "field title is not a list; [0] needs one"},
             Case{"@ScriptLevels.other", "field other names something that was destroyed"},
             Case{"@ScriptLevels.levels/0/0/7", "child 7 of Level0/Road does not exist"},
         }) {
        // A fresh string for each case means that a message left by the previous one cannot pass
        // for this one.
        std::string err;
        EXPECT_EQ(resolveObjectRef(w, c.ref, &err), nullptr) << c.ref;
        EXPECT_EQ(err, c.error) << c.ref;
    }
}

TEST(ScriptRef, AfterASceneChangeOnlyTheSurvivorsRemain) {
    World w;
    // The scene's builder adds nothing, so whatever is found after the load was carried over from
    // before it.
    w.addScene("Empty", [](World&, Scene&) {});
    buildTree(w);
    w.loadSceneNow("Empty");
    std::string err;
    EXPECT_EQ(resolveObjectRef(w, "Canvas", &err), nullptr);
    EXPECT_EQ(err, "no object named Canvas");
    // Badge is not a root, so the bare name has to be found below Keeper, which lived through the
    // load together with its child.
    Object* badge = resolveObjectRef(w, "Badge", &err);
    ASSERT_NE(badge, nullptr) << err;
    EXPECT_EQ(badge->path(), "Keeper/Badge");
}
