#pragma once
// The small rig the Family tests run on: the game's own father, HUD and panels prefabs, with a
// test floor (a wall ahead of the start and a flight of stairs to a landing 3 m up) and ten level
// roots whose targets T1..T3 each have two children. Level 6's T1 carries a renderer with the
// dirty material; level 4's T1 a disabled CarMove.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "ads/adds_calling.hpp"
#include "family/game_manager.hpp"
#include "family/move.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/text.hpp"

namespace family_test {

using namespace ds;
namespace fs = std::filesystem;

class Rig {
public:
    // level < 0 leaves "CurentLevel" out of the store.
    explicit Rig(int level, std::function<void(SettingsStore&)> before = {}) {
        dir_ = fs::temp_directory_path() / ("ds-family-rig-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
        fs::remove_all(dir_);
        std::string err;
        store = SettingsStore::open(dir_, {}, &err);
        EXPECT_TRUE(store) << err;
        if (level >= 0) store->setInt("CurentLevel", level);
        if (before) before(*store);
        world = std::make_unique<World>();
        world->addSystem(std::make_unique<StoreSystem>(*store));
        world->addSystem(std::make_unique<Analytics>());
        input = &world->addSystem(std::make_unique<Input>());
        world->addSystem(std::make_unique<EventSystem>(*world));
        world->addSystem(std::make_unique<PhysicsWorld>());
        files = std::make_unique<SceneFiles>(fs::path(DS_SOURCE_DIR) / "assets");
        const fs::path scene = fs::path(DS_TEST_FIXTURES) / "family" / "game_play.json";
        world->addScene("Game Play", [this, scene](World& w, Scene&) {
            for (auto& e : files->build(w, scene)) ADD_FAILURE() << e.text();
        });
        world->addScene("Main Menu", [](World&, Scene&) {});
        AddsCalling::mark();
        EXPECT_TRUE(world->loadSceneNow("Game Play"));
        gm = GameManager::instance();
        frames(1);
        move = Move::instance();
    }
    ~Rig() {
        world.reset();
        store.reset();
        fs::remove_all(dir_);
        Reachability::setOverride(std::nullopt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    Object& obj(const std::string& path) {
        Object* o = nullptr;
        for (Object* r : world->roots()) {
            auto slash = path.find('/');
            if (r->name() != path.substr(0, slash)) continue;
            Transform* t = slash == std::string::npos ? &r->transform() : r->transform().find(path.substr(slash + 1));
            if (t) o = &t->object();
            if (o) break;
        }
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    const std::string& text(Object& o) { return o.transform().child(0).object().getComponent<Text>()->text(); }
    const std::string& timer() { return gm->timerText->text(); }
    std::vector<std::string> views() { return Analytics::current()->viewsSinceMark(); }
    int adCalls(const char* name) {
        auto it = AddsCalling::calls().find(name);
        return it == AddsCalling::calls().end() ? 0 : it->second;
    }
    int getInt(const char* key) { return Prefs::getInt(key); }

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;
    Input* input = nullptr;
    GameManager* gm = nullptr;
    Move* move = nullptr;

private:
    static inline int n_ = 0;
    fs::path dir_;
};

}  // namespace family_test
