/*
 * Gives a test a running game world with settings in a temporary directory of its own. The
 * constructor saves the level, adds the game systems and loads the scene, turning load errors into
 * test failures. The test then finds objects by path and moves time on itself, through frames or
 * seconds. The destructor takes down the world, the store and the directory.
 */
#pragma once
// The real Warden scene of assets/, built headless the way the game builds it, at a saved level:
// for checks that need the town itself (its traffic, its edges, its HUD).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/game_systems.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/anim/cutscene.hpp"

namespace warden_test {

class Town {
public:
    explicit Town(int level, const std::string& language = "en", const std::string& scene = "TrafficGamePlayMain") {
        namespace fs = std::filesystem;
        // The process id keeps test processes apart, the counter keeps towns within one process
        // apart.
        dir_ = fs::temp_directory_path() / ("ds-town-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
        fs::remove_all(dir_);
        std::string err;
        store = ds::SettingsStore::open(dir_, {}, &err);
        EXPECT_TRUE(store) << err;
        store->setInt("TCurentLevel", level);
        store->setInt("TUnlockedLevel", level);
        world = std::make_unique<ds::World>();
        auto& loc = ds::addGameSystems(*world, *store, dir_).localization;
        if (language != "en") loc.setLanguage(language);
        files = std::make_unique<ds::SceneFiles>(fs::path(DS_SOURCE_DIR) / "assets");
        ds::setCutsceneRoot(files->assetsDir());
        for (auto& e : files->registerBuildList(*world)) ADD_FAILURE() << e.text();
        EXPECT_TRUE(world->loadSceneNow(scene));
        for (auto& e : files->lastLoadErrors()) ADD_FAILURE() << e.text();
        frames(1);
    }
    ~Town() {
        // The systems were given the store by reference, so the world goes before the store, and
        // the directory last.
        world.reset();
        store.reset();
        std::filesystem::remove_all(dir_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    // A root whose name matches but lacks the rest of the path does not end the search: a later
    // root of the same name is tried too. Throws when nothing is found, so callers need no null
    // check.
    ds::Object& obj(const std::string& path) {
        auto slash = path.find('/');
        for (ds::Object* r : world->roots()) {
            if (r->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return *r;
            if (ds::Transform* t = r->transform().find(path.substr(slash + 1))) return t->object();
        }
        throw std::runtime_error("no " + path);
    }

    std::unique_ptr<ds::SettingsStore> store;
    std::unique_ptr<ds::World> world;
    std::unique_ptr<ds::SceneFiles> files;

private:
    static inline int n_ = 0;
    std::filesystem::path dir_;
};

}  // namespace warden_test
