/*
 * Writes small JSON scenes and prefabs into a temporary folder, has SceneFiles build or check
 * them, and compares the resulting objects, field values, event bindings and error texts. Two
 * small components carry the test: one holds a text, the other has a field of each kind the scenes
 * set, plus methods for events to call. Their hooks and methods append a line to a shared call
 * list, so the tests can see the order in which game code ran, or that none ran. Building fills
 * the fields first, then runs the awake hooks; checking reports the same faults without running
 * hooks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/event.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/scene_files.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

// Points at a vector local to the running test, which sets it back to null at its end so that
// later tests do not write into a dead vector. While it is null the hooks record nothing.
std::vector<std::string>* gCalls = nullptr;

class Label : public Behaviour {
    DS_CLASS(Label)
    std::string text;
    void awake() override {
        if (gCalls) gCalls->push_back("awake " + object().name() + " text=" + text);
    }
};
// The string is the key a scene file uses for this field, so the JSON in the tests depends on it.
void Label::describe(ClassInfo<Label>& c) { c.field("text", &Label::text); }
DS_REGISTER(Label)

class Door : public Behaviour {
    // A field type for each kind of value the scenes set: number, integer, colour, object
    // reference, component reference, list of references and event.
    DS_CLASS(Door)
    float speed = 0;
    int count = 0;
    Color tint;
    Handle<Object> target;
    Handle<Label> label;
    std::vector<Handle<Object>> stops;
    Event onOpen;
    void Open() {
        if (gCalls) gCalls->push_back("Open");
    }
    // Takes an int so that a binding can pass a number, and so that a binding with a string can be
    // refused by the "wrong argument" case.
    void Level(int n) {
        if (gCalls) gCalls->push_back("Level " + std::to_string(n));
    }
    // Accepts null and records "none", so a binding without an object would show in the list
    // instead of crashing.
    void Focus(Object* o) {
        if (gCalls) gCalls->push_back("Focus " + (o ? o->name() : std::string("none")));
    }
    void awake() override {
        // Fields are filled before any hook runs.
        if (gCalls) gCalls->push_back("awake door, label " + (label ? label->text : std::string("unset")));
    }
};
// Scene files reach fields and methods by the names given here. The faults "has no field" and "no
// component of A has a method" come from names that are not in this list, such as "sped" and
// "Opne".
void Door::describe(ClassInfo<Door>& c) {
    c.field("speed", &Door::speed)
        .field("count", &Door::count)
        .field("tint", &Door::tint)
        .field("target", &Door::target)
        .field("label", &Door::label)
        .field("stops", &Door::stops)
        .field("onOpen", &Door::onOpen)
        .method("Open", &Door::Open)
        .method("Level", &Door::Level)
        .method("Focus", &Door::Focus);
}
DS_REGISTER(Door)

class Assets {
public:
    // The process id keeps test programs running at the same time apart, and the counter keeps
    // folders within one process apart, since the fault test makes a new one for each case.
    Assets() : dir_(fs::temp_directory_path() / ("ds-scenes-" + std::to_string(::getpid()) + "-" + std::to_string(n_++))) {
        fs::create_directories(dir_ / "scenes");
        fs::create_directories(dir_ / "prefabs");
    }
    ~Assets() { fs::remove_all(dir_); }
    // The stream is a temporary, so the file is closed and complete when the statement ends and
    // can be read on the next line. The path is relative to the folder and its parent must be
    // there already: "scenes" or "prefabs".
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel) << text;
    }
    const fs::path& dir() const { return dir_; }

private:
    static inline int n_ = 0;
    fs::path dir_;
};

// Both "Sign" references count from the prefab's own root, Booth, and not from the scene it is
// placed in, so the prefab works wherever a scene puts it.
const char* kPrefab = R"({ "object": { "name": "Booth", "components": [ { "class": "Door", "target": "Sign", "label": "Sign" } ],
  "children": [ { "name": "Sign", "components": [ { "class": "Label", "text": "booth" } ] } ] } })";

}  // namespace

// Gate starts inactive and comes before the prefab it refers to, so this covers forward
// references, an override inside a prefab and a hook that is put off until activation, all in one
// scene.
TEST(SceneFiles, BuildsObjectsComponentsReferencesPrefabsAndBindings) {
    Assets a;
    a.write("prefabs/booth.json", kPrefab);
    a.write("scenes/town.json", R"({ "objects": [
      { "name": "Town", "position": [1, 2, 3], "children": [
          { "name": "Gate", "tag": "Trigger", "layer": 4, "active": false,
            "components": [ { "class": "Door", "speed": 2, "count": 3, "tint": "#ff000080",
                              "target": "Town/Booth", "label": "Town/Booth/Sign",
                              "stops": ["Town/Booth", null, {"ref": "Town"}],
                              "onOpen": [ { "target": "Town/Booth", "method": "Open" },
                                          { "target": "Town/Booth", "class": "Door", "method": "Level", "arg": 4 },
                                          { "target": "Town/Booth", "method": "Focus", "arg": "Town/Gate" },
                                          { "target": "Town/Gate", "method": "SetActive", "arg": true } ] } ] },
          { "prefab": "prefabs/booth.json", "position": [5, 0, 0],
            "overrides": [ { "path": "Sign", "components": { "Label": { "text": "station" } } } ] } ] } ] })");
    std::vector<std::string> calls;
    gCalls = &calls;
    World w;
    SceneFiles files(a.dir());
    auto errors = files.build(w, "scenes/town.json");
    for (auto& e : errors) ADD_FAILURE() << e.text();

    // Hooks ran after every field was set: the booth's label already holds the override.
    EXPECT_EQ(calls, (std::vector<std::string>{"awake door, label station", "awake Sign text=station"}));
    ASSERT_NE(w.find("Town"), nullptr);
    Transform* gateT = w.find("Town")->transform().find("Gate");  // inactive: the world's find skips it
    ASSERT_NE(gateT, nullptr);
    Object* gate = &gateT->object();
    EXPECT_FALSE(gate->activeSelf());
    EXPECT_EQ(gate->tag(), "Trigger");
    EXPECT_EQ(gate->layer(), 4);
    Door* d = gate->getComponent<Door>();
    EXPECT_EQ(d->speed, 2.f);
    EXPECT_EQ(d->count, 3);
    // The last two digits of "#ff000080" are the alpha: hex 80 is 128, giving 128/255.
    EXPECT_NEAR(d->tint.a, 128.f / 255.f, 1e-6);
    EXPECT_EQ(d->target->name(), "Booth");
    EXPECT_EQ(d->label->text, "station");
    ASSERT_EQ(d->stops.size(), 3u);
    // A null in the list keeps its place as an empty handle, which is why the size is 3 and Town
    // stays at index 2.
    EXPECT_FALSE(d->stops[1]);
    // The {"ref": ...} form resolves to an object just as a plain path string does.
    EXPECT_EQ(d->stops[2]->name(), "Town");
    // The prefab's position is local to its parent: Town at (1, 2, 3) plus (5, 0, 0) gives (6, 2,
    // 3).
    EXPECT_EQ(w.find("Town/Booth")->transform().position(), Vec3(6, 2, 3));

    // Drops the lines from the build, so what follows comes from the event alone.
    calls.clear();
    d->onOpen.invoke();
    // Bindings run in file order. The first three call Booth's door. The last activates Gate,
    // whose own awake was held back while it was inactive and runs now, which is why the build
    // recorded just two lines.
    EXPECT_EQ(calls, (std::vector<std::string>{"Open", "Level 4", "Focus Gate", "awake door, label station"}));
    EXPECT_TRUE(gate->activeSelf());
    gCalls = nullptr;
}

TEST(SceneFiles, APieceOfASceneInItsOwnFileNamesObjectsByTheScenesPaths) {
    Assets a;
    // The group refers to an object before it and one after it in the scene, and to its own child.
    a.write("prefabs/group.json", R"({ "scenePaths": true, "object": { "name": "Group", "children": [
      { "name": "Gate", "components": [ { "class": "Door", "target": "Manager", "label": "Later/Sign",
                                          "stops": ["Levels/Group/Gate"] } ] } ] } })");
    // The group sits under Levels, between Manager and Later, so its paths can resolve only from
    // the scene's root and only once the whole scene is known.
    a.write("scenes/s.json", R"({ "objects": [ { "name": "Manager" },
      { "name": "Levels", "children": [ { "prefab": "prefabs/group.json" } ] },
      { "name": "Later", "children": [ { "name": "Sign", "components": [ { "class": "Label", "text": "x" } ] } ] } ] })");
    World w;
    SceneFiles files(a.dir());
    auto errors = files.build(w, "scenes/s.json");
    for (auto& e : errors) ADD_FAILURE() << e.text();
    Door* d = w.find("Levels/Group/Gate")->getComponent<Door>();
    EXPECT_EQ(d->target->name(), "Manager");
    EXPECT_EQ(d->label->object().path(), "Later/Sign");
    ASSERT_EQ(d->stops.size(), 1u);
    // The group's own child also needs the full scene path here, not one counted from Group.
    EXPECT_EQ(d->stops[0]->path(), "Levels/Group/Gate");

    // A plain prefab still counts from its root, and a misspelt file key is an error.
    a.write("prefabs/plain.json", R"({ "object": { "name": "P", "components": [ { "class": "Door", "target": "Manager" } ] } })");
    // Differs from the real key by one capital letter, so keys are compared exactly.
    a.write("prefabs/typo.json", R"({ "scenepaths": true, "object": { "name": "T" } })");
    a.write("scenes/t.json", R"({ "objects": [ { "name": "Manager" }, { "prefab": "prefabs/plain.json" }, { "prefab": "prefabs/typo.json" } ] })");
    errors = files.check("scenes/t.json");
    // The misspelt key is listed first although plain.json is placed earlier in the scene; the
    // reference that cannot be resolved comes after it.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text(), "prefabs/typo.json: unknown key \"scenepaths\"");
    EXPECT_EQ(errors[1].text(), "prefabs/plain.json: P: Door.target: no object at \"Manager\" inside the prefab");
}

// Each case holds one faulty scene and the exact text of the first error it must give: file,
// object path, then component and field where there is one. A fault inside a prefab names the
// prefab's file, not the scene's.
TEST(SceneFiles, EveryKindOfFaultIsReportedWithFileObjectAndField) {
    struct Case {
        const char* name;
        // A std::string and not a literal, because the nesting case puts its text together at run
        // time.
        std::string scene;
        const char* error;
    };
    const Case cases[] = {
        {"unknown class", R"({"objects":[{"name":"A","components":[{"class":"Nope"}]}]})",
         "scenes/s.json: A: Nope: unknown class \"Nope\""},
        {"unknown field", R"({"objects":[{"name":"A","components":[{"class":"Door","sped":1}]}]})",
         "scenes/s.json: A: Door.sped: class Door has no field \"sped\""},
        {"wrong type", R"({"objects":[{"name":"A","components":[{"class":"Door","count":1.5}]}]})",
         "scenes/s.json: A: Door.count: expected an integer, got a number"},
        {"unresolved path", R"({"objects":[{"name":"A","components":[{"class":"Door","target":"A/Missing"}]}]})",
         "scenes/s.json: A: Door.target: no object at \"A/Missing\""},
        {"component missing", R"({"objects":[{"name":"A","components":[{"class":"Door","label":"A"}]}]})",
         "scenes/s.json: A: Door.label: object A has no Label"},
        {"unknown method",
         R"({"objects":[{"name":"A","components":[{"class":"Door","onOpen":[{"target":"A","method":"Opne"}]}]}]})",
         "scenes/s.json: A: Door.onOpen: element 0: no component of A has a method \"Opne\""},
        {"wrong argument",
         R"({"objects":[{"name":"A","components":[{"class":"Door","onOpen":[{"target":"A","method":"Level","arg":"x"}]}]}]})",
         "scenes/s.json: A: Door.onOpen: element 0: Door.Level takes an int, got \"x\""},
        {"unknown key", R"({"objects":[{"name":"A","actve":false}]})", "scenes/s.json: A: unknown key \"actve\""},
        {"bad json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
         "scenes/s.json: not valid JSON at line 2, column 16: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"missing prefab", R"({"objects":[{"prefab":"prefabs/none.json"}]})", "prefabs/none.json: cannot read the file"},
        {"prefab in itself", R"({"objects":[{"prefab":"prefabs/loop.json"}]})",
         "prefabs/loop.json: Loop: prefab: prefab prefabs/loop.json contains itself"},
        {"prefab outside the assets", R"({"objects":[{"prefab":"../../etc/passwd"}]})",
         "scenes/s.json: prefab: prefab ../../etc/passwd: a path inside the asset folder, without \"..\""},
        {"prefab by absolute path", R"({"objects":[{"prefab":"/etc/passwd"}]})",
         "scenes/s.json: prefab: prefab /etc/passwd: a path inside the asset folder, without \"..\""},
        {"nested past the limit", "{\"objects\":" + std::string(80, '[') + std::string(80, ']') + "}",
         "scenes/s.json: not valid JSON: nested deeper than 64 levels"},
        {"number out of range", R"({"objects":[{"name":"A","position":[1e999,0,0]}]})",
         "scenes/s.json: not valid JSON: a number out of range (number overflow parsing '1e999')"},
        // The parser would keep the second "Button" and drop the first one's key binding.
        {"key named twice in a scene",
         R"({"objects":[{"name":"A"},{"name":"B","components":[{"class":"Door","count":1,"count":2}]}]})",
         "scenes/s.json: not valid JSON: the key \"count\" appears twice in objects[1].components[0]"},
        {"key named twice in a prefab", R"({"objects":[{"prefab":"prefabs/twice.json"}]})",
         "prefabs/twice.json: not valid JSON: the key \"Button\" appears twice in "
         "object.overrides[0].components"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets a;
        a.write("scenes/s.json", c.scene);
        // Written for each case though few use them. Loop names itself as its child, which would
        // expand without end if the build did not notice it.
        a.write("prefabs/loop.json", R"({"object":{"name":"Loop","children":[{"prefab":"prefabs/loop.json"}]}})");
        a.write("prefabs/twice.json", R"({"object":{"name":"T","overrides":[{"path":".","components":{
            "Button":{"key":"E"},"Image":{},"Button":{"onClick":[]}}}]}})");
        SceneFiles files(a.dir());
        auto errors = files.check("scenes/s.json");
        ASSERT_FALSE(errors.empty());
        // Later errors are not compared, so a case may give more than one.
        EXPECT_EQ(errors[0].text(), c.error);

        // The real build refuses as well and leaves nothing behind.
        World w;
        // A build with faults must make no objects at all, not even the parts of the scene that
        // are correct.
        EXPECT_FALSE(files.build(w, "scenes/s.json").empty());
        EXPECT_EQ(w.objectCount(), 0u);
    }
}

// Loading is by the names in build.json, while the files it lists are named relative to the scenes
// folder.
TEST(SceneFiles, CheckingRunsNoGameCodeAndTheBuildListLoadsByExactName) {
    Assets a;
    a.write("prefabs/booth.json", kPrefab);
    a.write("scenes/one.json", R"({"objects":[{"prefab":"prefabs/booth.json","keep":true}]})");
    a.write("scenes/two.json", R"({"objects":[{"name":"Second"}]})");
    a.write("scenes/build.json", R"({"scenes":[{"name":"Main Menu","file":"one.json"},{"name":"Game Play","file":"two.json"}]})");
    std::vector<std::string> calls;
    gCalls = &calls;
    SceneFiles files(a.dir());
    World w;
    EXPECT_TRUE(files.registerBuildList(w).empty());
    EXPECT_TRUE(files.checkAll().empty());
    // Both calls above went through the booth prefab's scene without running a single awake hook.
    EXPECT_TRUE(calls.empty());

    // One letter of the case differs, and that is enough for the name not to match.
    EXPECT_FALSE(w.hasScene("Main menu"));
    ASSERT_TRUE(w.loadSceneNow("Main Menu"));
    // The door and the sign in the booth have both woken by the time loadSceneNow returns.
    EXPECT_EQ(calls.size(), 2u);
    w.loadScene("Game Play");
    // loadScene asks for the change, so a frame is run before the new scene is looked at.
    w.runFrame(1.f / 60.f);
    // The index is the place in build.json counted from 0, so Game Play is 1.
    EXPECT_EQ(w.activeScene().buildIndex(), 1);
    EXPECT_NE(w.find("Second"), nullptr);
    EXPECT_NE(w.find("Booth"), nullptr);  // kept across the change
    gCalls = nullptr;
}
