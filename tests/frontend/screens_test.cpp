// The layering rule and the modal panels on the real scenes of assets/, at the window shapes a
// player may have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "family/game_manager.hpp"
#include "family/move.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/game_systems.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/localized_text.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/image.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/modal_panel.hpp"
#include "platform/ui/text.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

// A scene of the build list, loaded headless the way the game loads it.
struct Screen {
    fs::path dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;

    explicit Screen(const std::string& scene) {
        static int n = 0;
        dir = fs::temp_directory_path() / ("ds-screens-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(dir);
        std::string err;
        store = SettingsStore::open(dir, {}, &err);
        EXPECT_TRUE(store) << err;
        store->setInt("epv", 1);
        world = std::make_unique<World>();
        addGameSystems(*world, *store, dir);
        files = std::make_unique<SceneFiles>(fs::path(DS_SOURCE_DIR) / "assets");
        setCutsceneRoot(files->assetsDir());
        for (auto& e : files->registerBuildList(*world)) ADD_FAILURE() << e.text();
        EXPECT_TRUE(world->loadSceneNow(scene));
        for (auto& e : files->lastLoadErrors()) ADD_FAILURE() << e.text();
        frames(1);
    }
    ~Screen() {
        world.reset();
        store.reset();
        fs::remove_all(dir);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    void key(Key k) {
        world->system<Input>()->injectKey(k, true);
        frames(1);
        world->system<Input>()->injectKey(k, false);
        frames(2);
    }
    std::vector<Object*> all() {
        std::vector<Object*> out;
        auto walk = [&](auto&& self, Object& o) -> void {
            out.push_back(&o);
            for (Transform* c : o.transform().children()) self(self, c->object());
        };
        for (Object* r : world->roots()) walk(walk, *r);
        return out;
    }
    std::vector<ModalPanel*> modals() {
        std::vector<ModalPanel*> out;
        for (Object* o : all())
            if (auto* m = o->getComponent<ModalPanel>()) out.push_back(m);
        return out;
    }
    // Shows m with every parent, and nothing else that is a modal (nor an advert card).
    void showOnly(ModalPanel& m) {
        world->system<AdServices>()->closeCard();
        for (ModalPanel* other : modals()) other->object().setActive(false);
        for (Transform* t = &m.transform(); t; t = t->parent()) t->object().setActive(true);
        frames(1);
    }
};

const char* const kScenes[] = {"Main Menu", "TrafficMainMenu", "ModeSelection", "TrafficLevelSelection",
                               "Customization", "LevelSelection", "Game Play", "TrafficGamePlayMain"};

// The shown, interactable buttons under a modal (its own, not a nested modal's).
std::vector<Button*> buttonsOf(ModalPanel& m) {
    std::vector<Button*> out;
    auto walk = [&](auto&& self, Object& o) -> void {
        for (Transform* c : o.transform().children()) {
            Object& ch = c->object();
            if (!ch.activeInScene() || ch.getComponent<ModalPanel>()) continue;
            if (auto* b = ch.getComponent<Button>(); b && b->acceptsPointer()) out.push_back(b);
            self(self, ch);
        }
    };
    walk(walk, m.object());
    return out;
}

std::string termOf(Button& b) {
    for (Transform* c : b.transform().children())
        if (auto* lt = c->object().getComponent<LocalizedText>()) return lt->term();
    return "";
}

}  // namespace

// Every modal that offers a way out (Close, No, OK, Back, Done, Resume) takes the back key for it:
// the key presses that control and the panel goes.
TEST(ScreenModals, EveryModalWithAWayOutClosesWithTheBackKey) {
    const std::set<std::string> wayOut = {"Close", "No", "OK", "Back", "Done", "Resume"};
    int checked = 0;
    for (const char* scene : kScenes) {
        Screen s(scene);
        for (ModalPanel* m : s.modals()) {
            const std::string path = m->object().path();
            SCOPED_TRACE(std::string(scene) + ": " + path);
            s.showOnly(*m);
            bool offersOne = false;
            for (Button* b : buttonsOf(*m)) offersOne = offersOne || wayOut.count(termOf(*b));
            if (!offersOne) continue;
            ASSERT_NE(m->backControl(), nullptr) << "no back control";
            s.key(Key::Escape);
            EXPECT_FALSE(m->object().activeInScene()) << "still shown after the back key";
            EXPECT_EQ(s.world->activeScene().name(), scene);
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
}

// With any one modal up, over the HUD, the banners and the main menu's in-house pieces, each of its
// controls lies on the screen and is what a finger on it reaches, at six window shapes.
TEST(ScreenModals, AModalsControlsAreOnScreenAndOnTopAtSixShapes) {
    const Vec2 shapes[] = {{1280, 720}, {1024, 768}, {800, 600}, {2520, 1080}, {720, 1280}, {1080, 1920}};
    for (const char* scene : kScenes) {
        Screen s(scene);
        if (std::string(scene) == "Main Menu") {
            for (const char* r : {"Big", "Inhouse_Ads"}) ASSERT_NE(Resources::instantiate(r), nullptr) << r;
        }
        auto* es = s.world->system<EventSystem>();
        for (ModalPanel* m : s.modals()) {
            s.showOnly(*m);
            for (Vec2 shape : shapes) {
                s.world->system<Input>()->setScreenSize(shape);
                for (Button* b : buttonsOf(*m)) {
                    auto r = b->object().getComponent<RectTransform>()->screenRect();
                    ASSERT_TRUE(r);
                    const std::string where = std::string(scene) + ": " + b->object().path() + " at " +
                                              std::to_string(int(shape.x)) + "x" + std::to_string(int(shape.y));
                    EXPECT_TRUE(r->min.x >= -0.5f && r->min.y >= -0.5f && r->max().x <= shape.x + 0.5f &&
                                r->max().y <= shape.y + 0.5f)
                        << where << " leaves the screen";
                    Object* hit = es->hitTest(r->center());
                    bool mine = false;
                    for (Transform* t = hit ? &hit->transform() : nullptr; t && !mine; t = t->parent())
                        mine = &t->object() == &b->object();
                    EXPECT_TRUE(mine) << where << " is covered by " << (hit ? hit->path() : "nothing");
                }
            }
            s.world->system<Input>()->setScreenSize({1280, 720});
        }
    }
}

// The Family markers count metres from the father, not from the camera behind him; the objective
// folded away takes its text with it; the hint bubble waiting for its words is not drawn.
TEST(ScreenMarkers, TheFamilyMeasuresFromTheFatherAndFoldsItsTextAway) {
    Screen s("Game Play");
    s.frames(2);
    Move* father = Move::instance();
    ASSERT_NE(father, nullptr);
    EXPECT_EQ(s.world->system<NavIndicatorService>()->origin(), &father->object());

    auto* objective = s.world->find("Objective");
    ASSERT_NE(objective, nullptr);
    auto* rt = objective->getComponent<RectTransform>();
    EXPECT_FLOAT_EQ(rt->drawScale(), 1.f);
    objective->transform().parent()->setLocalScale(Vec3(0, 0, 1));  // the fold's end
    EXPECT_FLOAT_EQ(rt->drawScale(), 0.f);

    ds::Object* bubble = s.world->find("GameManager")->getComponent<GameManager>()->Baloon2.get();
    ASSERT_NE(bubble, nullptr);
    auto* image = bubble->getComponent<Image>();
    EXPECT_TRUE(image->onlyWithText);
    EXPECT_FALSE(image->hasShownText());
    GameManager::writeBubble(*bubble, "Press Button to pick");
    EXPECT_TRUE(image->hasShownText());
}

// The top banner's strip is kept clear on the front end, as a real banner's safe area: no shown
// control and no text of any screen lies under a top banner, and nothing covers part of a
// control, at six window shapes.
TEST(ScreenLayers, NoControlOrTitleOfTheFrontEndUnderTheTopBanner) {
    const Vec2 shapes[] = {{1280, 720}, {1024, 768}, {800, 600}, {2520, 1080}, {720, 1280}, {1080, 1920}};
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
    };
    for (const char* scene : {"Main Menu", "TrafficMainMenu", "ModeSelection", "TrafficLevelSelection", "Customization",
                              "LevelSelection"}) {
        Screen s(scene);
        for (ModalPanel* m : s.modals()) m->object().setActive(false);
        s.frames(1);
        for (Vec2 shape : shapes) {
            s.world->system<Input>()->setScreenSize(shape);
            const float k = shape.y / 720.f;  // banners grow with the screen's height
            const Vec2 size = glm::min(Vec2(320, kBannerStripHeight) * k, shape);
            const Rect banner{{(shape.x - size.x) / 2, 0}, size};
            for (Object* o : s.all()) {
                if (!o->activeInScene()) continue;
                const bool shown = o->getComponent<Control>() || (o->getComponent<Text>() && !o->getComponent<Text>()->text().empty());
                auto* rt = o->getComponent<RectTransform>();
                if (!shown || !rt) continue;
                auto r = rt->screenRect();
                if (r && r->size.x > 0 && r->size.y > 0) {
                    EXPECT_FALSE(overlap(*r, banner)) << scene << ": " << o->path() << " under the top banner at "
                                                      << shape.x << "x" << shape.y;
                }
                // Nothing lies over a part of a control: its upper and lower halves both take presses.
                auto* c = o->getComponent<Control>();
                if (!c || !c->acceptsPointer() || !r) continue;
                for (float f : {0.2f, 0.8f}) {
                    Object* hit = s.world->system<EventSystem>()->hitTest(r->min + r->size * Vec2(0.5f, f));
                    bool mine = false;
                    for (Transform* t = hit ? &hit->transform() : nullptr; t && !mine; t = t->parent()) mine = &t->object() == o;
                    EXPECT_TRUE(mine) << scene << ": " << o->path() << " is partly under " << (hit ? hit->path() : "nothing")
                                      << " at " << shape.x << "x" << shape.y;
                }
            }
        }
    }
}

// On the menus nothing drawn lies over another piece of the screen: the main menu's column of
// settings and the title banner, the rate button and the level selection's title stay apart on
// 4:3 as on 16:9 and wider screens, and the in-house cards keep off the buttons. A piece is the first thing drawn down from the canvas (a
// group that draws nothing itself gives its children); modal panels and full-screen backdrops
// are left out.
TEST(ScreenLayers, TheMenusPiecesLieApartAtEveryLandscapeShape) {
    const Vec2 shapes[] = {{1280, 720}, {720, 405}, {1024, 768}, {800, 600}, {2520, 1080}};
    auto overlap = [](const Rect& a, const Rect& b) {
        const float e = 0.5f;
        return a.min.x + e < b.max().x && b.min.x + e < a.max().x && a.min.y + e < b.max().y && b.min.y + e < a.max().y;
    };
    for (const char* scene : {"Main Menu", "TrafficMainMenu", "ModeSelection", "TrafficLevelSelection", "LevelSelection"}) {
        Screen s(scene);
        if (std::string(scene) == "Main Menu") {
            // The in-house cards the main menu puts up beside its own buttons.
            for (const char* r : {"Big", "Inhouse_Ads"}) ASSERT_NE(Resources::instantiate(r), nullptr) << r;
        }
        for (ModalPanel* m : s.modals()) m->object().setActive(false);
        s.frames(1);
        for (Vec2 shape : shapes) {
            s.world->system<Input>()->setScreenSize(shape);
            std::vector<std::pair<Object*, Rect>> pieces;
            std::function<void(Object&)> gather = [&](Object& o) {
                if (!o.activeInScene()) return;
                const Text* text = o.getComponent<Text>();
                if (!o.getComponent<Image>() && !o.getComponent<Control>() && !(text && !text->text().empty())) {
                    for (std::size_t i = 0; i < o.transform().childCount(); ++i) gather(o.transform().child(i).object());
                    return;
                }
                auto* rt = o.getComponent<RectTransform>();
                auto r = rt ? rt->screenRect() : std::nullopt;
                if (!r || r->size.x <= 0 || r->size.y <= 0) return;
                if (r->size.x >= shape.x - 1 && r->size.y >= shape.y - 1) return;  // a backdrop
                pieces.emplace_back(&o, *r);
            };
            for (Object* o : s.all())
                if (o->getComponent<Canvas>())
                    for (std::size_t i = 0; i < o->transform().childCount(); ++i) gather(o->transform().child(i).object());
            for (std::size_t i = 0; i < pieces.size(); ++i)
                for (std::size_t j = i + 1; j < pieces.size(); ++j)
                    EXPECT_FALSE(overlap(pieces[i].second, pieces[j].second))
                        << scene << ": " << pieces[i].first->path() << " over " << pieces[j].first->path() << " at " << shape.x
                        << "x" << shape.y;
        }
    }
}
