// The lists the frame reads instead of walking the tree (World::components, uiDrawOrder) must
// say what a full walk of the tree says, after every kind of change to the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"

using namespace ds;

namespace {

// The draw order as a walk of the whole tree finds it: enabled canvases of active objects, not
// under another canvas, by sortOrder then tree order, each with its active subtree depth-first.
std::vector<Object*> walkedDrawOrder(World& w) {
    std::vector<Canvas*> canvases;
    // The lambda receives itself as self so that it can recurse. An inactive object ends the
    // descent there, so a canvas below it is never found, even if that canvas's own object is
    // switched on.
    auto find = [&](auto&& self, Object& o) -> void {
        if (!o.activeInScene()) return;
        if (auto c = o.getComponent<Canvas>()) {
            if (c->enabled()) canvases.push_back(c);
            // The search stops at a canvas whether or not it is enabled. A nested canvas therefore
            // gets no entry of its own, and a disabled outer canvas takes the canvases below it
            // out of the result too.
            return;
        }
        for (Transform* ch : o.transform().children()) self(self, ch->object());
    };
    for (Object* r : w.roots()) find(find, *r);
    // The sort has to be stable: canvases with equal sortOrder keep the order in which the walk
    // met them, which is the tree order the result is compared on. With 5, -1, 5 the -1 comes
    // first and the two fives stay in their order.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<Object*> out;
    // Parents go in before their children and siblings in child order. Unlike the search above,
    // this does not stop at a nested canvas, whose active objects are listed as part of the outer
    // one.
    auto collect = [&](auto&& self, Object& o) -> void {
        if (!o.activeInScene()) return;
        out.push_back(&o);
        for (Transform* ch : o.transform().children()) self(self, ch->object());
    };
    for (Canvas* c : canvases) collect(collect, c->object());
    return out;
}

// Active and enabled states are ignored here, so components on hidden objects count as well. The
// dynamic_cast also accepts classes derived from T, so a base class such as Control can be asked
// for.
template <class T>
std::set<Component*> walkedComponents(World& w) {
    std::set<Component*> out;
    auto walk = [&](auto&& self, Object& o) -> void {
        for (auto& c : o.components())
            if (dynamic_cast<T*>(c.get())) out.insert(c.get());
        for (Transform* ch : o.transform().children()) self(self, ch->object());
    };
    for (Object* r : w.roots()) walk(walk, *r);
    return out;
}

// Pointers are stored as Component* to be comparable with walkedComponents. Being a set, the
// result checks membership: the order of the kept list, or an entry held twice, makes no
// difference.
template <class T>
std::set<Component*> keptComponents(World& w) {
    std::set<Component*> out;
    for (T* c : w.components<T>()) out.insert(c);
    return out;
}

// Turns objects into paths so that a failed comparison prints readable text. Two objects with the
// same path look alike here.
std::vector<std::string> paths(const std::vector<Object*>& v) {
    std::vector<std::string> out;
    for (Object* o : v) out.push_back(o->path());
    return out;
}

// Two canvases with panels and buttons, one panel hidden, plus plain scene objects.
void buildUi(World& w) {
    Object& hud = w.createObject("Hud");
    hud.addComponent<Canvas>();
    Object& bar = w.createObject("Bar", &hud.transform());
    bar.addComponent<RectTransform>();
    for (const char* name : {"Pause", "Horn", "Map"}) {
        Object& b = w.createObject(name, &bar.transform());
        b.addComponent<RectTransform>();
        b.addComponent<Image>();
        b.addComponent<Button>();
    }
    Object& panel = w.createObject("Panel", &hud.transform());
    panel.addComponent<RectTransform>();
    panel.addComponent<Image>();
    w.createObject("Resume", &panel.transform()).addComponent<Button>();
    // Hidden only after Resume is in place: the panel and Resume are missing from the draw order
    // at first, yet their components still belong in the component lists.
    panel.setActive(false);
    Object& top = w.createObject("Top");
    top.addComponent<Canvas>()->sortOrder = 5;
    w.createObject("Badge", &top.transform()).addComponent<Image>();
    Object& town = w.createObject("Town");
    for (int i = 0; i < 20; ++i) w.createObject("House" + std::to_string(i), &town.transform());
}

}  // namespace

TEST(KeptLists, AgreeWithAFullWalkAfterEveryKindOfChange) {
    log::setEcho(false);
    World w;
    w.addScene("A", [](World& w, Scene&) { buildUi(w); });
    w.addScene("B", [](World& w, Scene&) {
        Object& menu = w.createObject("Menu");
        menu.addComponent<Canvas>();
        w.createObject("Play", &menu.transform()).addComponent<Button>();
    });
    ASSERT_TRUE(w.loadSceneNow("A"));
    // Looks an object up by path at the moment of the call. "Hud/Bar/Map" matches the root "Hud"
    // and then searches it for "Bar/Map"; a path without a slash is the root itself. If roots
    // share a name, the last match wins. The callers use the result without a null check, so a
    // path must exist when its row runs.
    auto obj = [&](const char* path) {
        Object* o = nullptr;
        for (Object* r : w.roots())
            if (r->name() == std::string_view(path).substr(0, std::string_view(path).find('/'))) {
                const std::string_view p(path);
                const auto slash = p.find('/');
                if (slash == std::string_view::npos) o = r;
                else if (Transform* t = r->transform().find(p.substr(slash + 1))) o = &t->object();
            }
        EXPECT_NE(o, nullptr) << path;
        return o;
    };
    // The rows run in order on one world and build on each other: "Hud/Top" exists only between
    // the two re-parenting rows, and "Hud/Bar/New" only once the button has been created. Rows
    // that call destroy also run a frame before the comparison, while destroyImmediate needs none.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"activate a hidden panel", [&] { obj("Hud/Panel")->setActive(true); }},
        {"deactivate a bar", [&] { obj("Hud/Bar")->setActive(false); }},
        {"activate it again", [&] { obj("Hud/Bar")->setActive(true); }},
        {"deactivate a whole canvas", [&] { obj("Top")->setActive(false); }},
        {"activate the canvas again", [&] { obj("Top")->setActive(true); }},
        {"re-parent a button to the other canvas", [&] { obj("Hud/Bar/Horn")->transform().setParent(&obj("Top")->transform()); }},
        {"re-parent a canvas under another canvas", [&] { obj("Top")->transform().setParent(&obj("Hud")->transform()); }},
        {"re-parent it back to the root", [&] { obj("Hud/Top")->transform().setParent(nullptr); }},
        {"move a button among its siblings", [&] { obj("Hud/Bar/Map")->transform().setSiblingIndex(0); }},
        {"move a canvas's root among the roots", [&] { obj("Top")->transform().setSiblingIndex(0); }},
        {"create a button", [&] { w.createObject("New", &obj("Hud/Bar")->transform()).addComponent<Button>(); }},
        {"create a canvas", [&] { w.createObject("Late").addComponent<Canvas>()->sortOrder = -1; }},
        {"create an object in the town", [&] { w.createObject("Shed", &obj("Town")->transform()); }},
        {"destroy a button", [&] { w.destroy(*obj("Hud/Bar/Pause")); w.runFrame(1.f / 60); }},
        {"destroy a canvas", [&] { w.destroyImmediate(*obj("Late")); }},
        {"add a canvas to a plain object", [&] { obj("Town/House3")->addComponent<Canvas>(); }},
        {"add an image", [&] { obj("Hud/Bar/New")->addComponent<Image>(); }},
        {"remove a canvas component", [&] { w.destroy(*obj("Town/House3")->getComponent<Canvas>()); w.runFrame(1.f / 60); }},
        {"remove an image", [&] { w.destroy(*obj("Top/Badge")->getComponent<Image>()); w.runFrame(1.f / 60); }},
        {"disable a canvas", [&] { obj("Top")->getComponent<Canvas>()->setEnabled(false); }},
        {"enable it again", [&] { obj("Top")->getComponent<Canvas>()->setEnabled(true); }},
        {"change a canvas's sort order", [&] { obj("Top")->getComponent<Canvas>()->sortOrder = -3; }},
        {"keep a canvas across scenes", [&] { w.keepAcrossScenes(*obj("Top")); }},
        {"change the scene", [&] { ASSERT_TRUE(w.loadSceneNow("B")); }},
        {"change it back", [&] { ASSERT_TRUE(w.loadSceneNow("A")); }},
    };
    // Ask before the first change too, so every later answer could come from a stale list.
    ASSERT_EQ(paths(uiDrawOrder(w)), paths(walkedDrawOrder(w)));
    ASSERT_EQ(keptComponents<Canvas>(w), walkedComponents<Canvas>(w));
    ASSERT_EQ(keptComponents<Control>(w), walkedComponents<Control>(w));
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        (void)uiDrawOrder(w);
        // Each path is looked up now, not when the table was built, so it sees the tree as the
        // earlier rows left it.
        c.apply();
        EXPECT_EQ(paths(uiDrawOrder(w)), paths(walkedDrawOrder(w)));
        // Deactivating or disabling must leave these sets unchanged. Switching off "Top" takes it
        // and its Badge out of the draw order, but its Canvas has to stay in the kept list.
        EXPECT_EQ(keptComponents<Canvas>(w), walkedComponents<Canvas>(w));
        EXPECT_EQ(keptComponents<Control>(w), walkedComponents<Control>(w));
        // Image was not requested before the loop, so this list is first asked for after the first
        // change and can be stale from the second row on.
        EXPECT_EQ(keptComponents<Image>(w), walkedComponents<Image>(w));
    }
    // Something actually happened along the way: the survivor canvas and scene A's are drawn.
    EXPECT_FALSE(uiDrawOrder(w).empty());
    // A kept list asked for only now, after all this, is made right too.
    EXPECT_EQ(keptComponents<Transform>(w).size(), walkedComponents<Transform>(w).size());
}

// Asking for the lists of a before b exists means that lists shared between worlds would show up
// as wrong counts: a has one canvas, b has two.
TEST(KeptLists, ASecondWorldKeepsItsOwnLists) {
    log::setEcho(false);
    World a;
    a.createObject("Hud").addComponent<Canvas>();
    ASSERT_EQ(uiDrawOrder(a).size(), 1u);
    {
        World b;
        b.createObject("One").addComponent<Canvas>();
        b.createObject("Two").addComponent<Canvas>();
        EXPECT_EQ(uiDrawOrder(b).size(), 2u);
        EXPECT_EQ(b.components<Canvas>().size(), 2u);
    }
    // By now b has been destroyed at the end of its block, and a must still report its single
    // canvas, with nothing left over from b.
    EXPECT_EQ(uiDrawOrder(a).size(), 1u);
    EXPECT_EQ(a.components<Canvas>().size(), 1u);
}
