/*
 * Sets up a throwaway settings store, loads the level through the scene files and lets a test play
 * it by hand. The constructor fills the store, adds the services, loads the scene and runs one
 * frame; after that the test walks the father in and out of volumes, presses the two buttons and
 * lets frames pass. The query methods then read the outcome straight from the game manager, the
 * father and the guiding arrow. gm and mv are borrowed pointers into the loaded scene, so they are
 * good only while that scene stays loaded.
 */
#pragma once
// The real "Game Play" scene at a chosen level, for the chores' chain. Contacts are delivered by
// calling the father's enter and leave hooks with a level's volumes, as the physics step would;
// time runs in whole 1/60 s frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "family/arrow_look_at.hpp"
#include "family/game_manager.hpp"
#include "family/move.hpp"
#include "platform/anim/animator.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"

namespace family_test {

using namespace ds;
namespace fs = std::filesystem;

class ChainRig {
public:
    // The hook runs after both level keys are written, so it can override them, and before the
    // world exists, so the scene loads with its values.
    explicit ChainRig(int level, std::function<void(SettingsStore&)> before = {}) {
        dir_ = fs::temp_directory_path() / ("ds-chain-rig-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
        fs::remove_all(dir_);
        std::string err;
        store = SettingsStore::open(dir_, {}, &err);
        EXPECT_TRUE(store) << err;
        store->setInt("CurentLevel", level);
        store->setInt("UnlockedLevel", level);
        if (before) before(*store);
        world = std::make_unique<World>();
        world->addSystem(std::make_unique<StoreSystem>(*store));
        world->addSystem(std::make_unique<Analytics>());
        world->addSystem(std::make_unique<NavIndicatorService>());
        world->addSystem(std::make_unique<PhysicsWorld>());
        files = std::make_unique<SceneFiles>(fs::path(DS_SOURCE_DIR) / "assets");
        for (auto& e : files->registerBuildList(*world)) ADD_FAILURE() << e.text();
        EXPECT_TRUE(world->loadSceneNow("Game Play"));
        for (auto& e : files->lastLoadErrors()) ADD_FAILURE() << e.text();
        gm = GameManager::instance();
        frames(1);
        mv = Move::instance();
        EXPECT_TRUE(gm && mv);
    }
    ~ChainRig() {
        // The world goes first because its StoreSystem was built on a reference to the store; the
        // folder is removed once neither is left.
        world.reset();
        store.reset();
        fs::remove_all(dir_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    // Adding 0.5 rounds to the nearest frame: 0.99 s gives 59.9, so 59 frames.
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

    // Target n of the level, and child k of it.
    Object& target(int n) { return gm->levels->transform().child(static_cast<std::size_t>(gm->currentLevel)).child(static_cast<std::size_t>(n)).object(); }
    Object& target(int n, int k) { return target(n).transform().child(static_cast<std::size_t>(k)).object(); }
    // Takes the first trigger whether enabled or not, so enter() and leave() also deliver contacts
    // for a volume that is switched off; volumeOn() tells the two apart.
    static Collider& volume(Object& o) {
        for (Collider* c : o.getComponents<Collider>())
            if (c->isTrigger()) return *c;
        throw std::runtime_error(o.path() + " has no trigger volume");
    }
    static bool volumeOn(Object& o) {
        for (Collider* c : o.getComponents<Collider>())
            if (c->isTrigger()) return c->enabled();
        return false;
    }
    static bool marker(Object& o) { return o.getComponent<NavIndicator>()->enabled(); }
    void enter(Object& o) { mv->onTriggerEnter(volume(o)); }
    void leave(Object& o) { mv->onTriggerExit(volume(o)); }
    // The father walks into a volume and presses the action button, which must be shown.
    void pressAt(Object& o) {
        enter(o);
        // A hidden button fails the test but doesn't stop it: ActionFun still runs.
        EXPECT_TRUE(gm->ActionBtn->activeSelf()) << o.path();
        gm->ActionFun();
    }
    void use() {
        EXPECT_TRUE(gm->ActionFinalBtn->activeSelf());
        gm->ActionFinal();
    }
    bool flag(const char* f) { return gm->anim->getBool(f); }
    // Empty handles in the list are skipped; null means nothing by that name is held.
    Object* held(const std::string& name) {
        for (auto& h : mv->objects)
            if (h && h->name() == name) return h.get();
        return nullptr;
    }
    bool won() { return gm->gameWinDailog->activeSelf(); }
    bool celebrating() { return mv->winParticles->activeSelf(); }
    Object* arrow() { return ArrowLookAt::instance() ? ArrowLookAt::instance()->Target.get() : nullptr; }

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;
    GameManager* gm = nullptr;
    Move* mv = nullptr;

private:
    static inline int n_ = 0;
    fs::path dir_;
};

}  // namespace family_test
