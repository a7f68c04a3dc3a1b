/*
 * Boots a complete game world for one test. The constructor opens a settings store in a folder of
 * its own, seeds it, registers the systems, loads the gameplay scene and runs one frame, so a test
 * starts with the level already set up. Tests then call the controller directly, advance time in
 * fixed steps of 1/60 s and read the outcome from scene objects or the store. The destructor takes
 * all of it down again, including the process-wide network override.
 */
#pragma once
// The small rig scene the Warden tests run on: every field of the level controller filled, ten
// level groups with their poses, the vehicles and mission objects, the cutscene director with
// eighteen tiny cutscenes (cutscene n switches Shots/Shot<n> on while it plays).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/anim/cutscene.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/reachability.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/text.hpp"
#include "warden/traffic_game_manager.hpp"

namespace warden_test {

using namespace ds;
namespace fs = std::filesystem;

class Rig {
public:
    explicit Rig(int level, std::function<void(SettingsStore&)> before = {}) {
        // The process id keeps parallel test runs apart, and the counter keeps apart rigs of one
        // process, of which two may be alive at once.
        dir_ = fs::temp_directory_path() / ("ds-warden-rig-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
        fs::remove_all(dir_);
        std::string err;
        store = SettingsStore::open(dir_, {}, &err);
        EXPECT_TRUE(store) << err;
        store->setInt("TCurentLevel", level);
        // Runs after the level is stored and before the scene loads, so it can override any key
        // that start-up reads.
        if (before) before(*store);
        world = std::make_unique<World>();
        world->addSystem(std::make_unique<Input>());
        world->addSystem(std::make_unique<EventSystem>(*world));  // after Input, as in the game
        world->addSystem(std::make_unique<StoreSystem>(*store));
        world->addSystem(std::make_unique<Analytics>());
        world->addSystem(std::make_unique<PhysicsWorld>());
        files = std::make_unique<SceneFiles>(fs::path(DS_TEST_FIXTURES) / "warden" / "rig");
        setCutsceneRoot(files->assetsDir());
        for (auto& e : files->registerBuildList(*world)) ADD_FAILURE() << e.text();
        EXPECT_TRUE(world->loadSceneNow("TrafficGamePlayMain"));
        for (auto& e : files->lastLoadErrors()) ADD_FAILURE() << e.text();
        gm = TrafficGameManager::instance();
        frames(1);
    }
    ~Rig() {
        // The world goes first because its StoreSystem was given a reference to the store; the
        // folder can go only once the store is closed.
        world.reset();
        store.reset();
        fs::remove_all(dir_);
        Reachability::setOverride(std::nullopt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    // Rounds to whole frames: 2.6 s is 156 frames, even if the float product falls just short of
    // 156.
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    // Matches the first path segment against the roots and the rest below them. A root of the
    // right name without the rest does not end the search, and a path found nowhere throws instead
    // of giving a null reference.
    Object& obj(const char* path) {
        Transform* t = nullptr;
        for (Object* r : world->roots()) {
            std::string p = path;
            auto slash = p.find('/');
            if (r->name() != p.substr(0, slash)) continue;
            t = slash == std::string::npos ? &r->transform() : r->transform().find(p.substr(slash + 1));
            if (t) break;
        }
        if (!t) throw std::runtime_error(std::string("no ") + path);
        return t->object();
    }
    const std::string& text(const char* path) { return obj(path).getComponent<Text>()->text(); }
    std::vector<std::string> views() { return Analytics::current()->viewsSinceMark(); }

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;
    // Set once after the first load and not refreshed when a test makes the scene load again.
    TrafficGameManager* gm = nullptr;

private:
    static inline int n_ = 0;
    fs::path dir_;
};

}  // namespace warden_test
