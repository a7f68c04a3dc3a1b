/*
 * Runs the front end's real scenes in a test world. The Rig opens a settings store, adds the
 * services to the world, registers the build list and loads the named scene, then runs one frame
 * so the screen has started. Tests find objects by path, click buttons through their own bindings
 * and read back texts, views and advert calls. The store must be opened before the world's
 * services, which refer to it, and outlive them.
 */
#pragma once
// The front end's real scene files, loaded into a world with the services the screens use. Presses
// go through the buttons' own bindings, as the scenes wire them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ads/adds_calling.hpp"
#include "platform/anim/cutscene.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/services/url_opener.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/text.hpp"

namespace frontend_test {

using namespace ds;
namespace fs = std::filesystem;

class Rig {
public:
    // A data folder of its own; `keep` names one to reuse (a restart of the game).
    explicit Rig(const std::string& scene, std::function<void(SettingsStore&)> before = {}, fs::path keep = {}) {
        // The process id and a counter keep the folders of parallel runs and of several rigs in
        // one test apart.
        dir = keep.empty() ? fs::temp_directory_path() / ("ds-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(n_++))
                           : keep;
        // Only a folder of its own is emptied. One passed in as keep holds the settings of the
        // earlier run and must survive.
        if (keep.empty()) fs::remove_all(dir);
        std::string err;
        store = SettingsStore::open(dir, {}, &err);
        EXPECT_TRUE(store) << err;
        if (before) before(*store);
        world = std::make_unique<World>();
        input = &world->addSystem(std::make_unique<Input>());
        world->addSystem(std::make_unique<StoreSystem>(*store));
        world->addSystem(std::make_unique<Analytics>());
        world->addSystem(std::make_unique<AudioSystem>());
        world->addSystem(std::make_unique<PhysicsWorld>());  // the gameplay scenes a level button reaches
        // Takes the store when it is created, so anything the callback wrote is already there.
        loc = &world->addSystem(std::make_unique<Localization>(Localization::Options{{}, store.get()}));
        files = std::make_unique<SceneFiles>(fs::path(DS_SOURCE_DIR) / "assets");
        setCutsceneRoot(files->assetsDir());
        // The scenes must be registered before one can be loaded by name; each error is reported
        // as a failure of the test.
        for (auto& e : files->registerBuildList(*world)) ADD_FAILURE() << e.text();
        AddsCalling::mark();
        EXPECT_TRUE(world->loadSceneNow(scene));
        for (auto& e : files->lastLoadErrors()) ADD_FAILURE() << e.text();
        frames(1);
    }
    // The world goes first because its systems refer to the store. The folder is deleted even when
    // it was passed in as keep, so a test that wants it for a restart must set keepDir on the
    // first rig.
    ~Rig() {
        world.reset();
        store.reset();
        if (!keepDir) fs::remove_all(dir);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    // Rounds to the nearest frame: 1.6 s gives 96 frames even if the product falls slightly below
    // 96, where plain truncation would give 95.
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    std::string scene() const { return world->activeScene().name(); }

    // The part before the first slash names a root, the rest is looked up beneath it. Roots can
    // share a name, so the search goes on to the next one when the path isn't found under the
    // first.
    Object& obj(const std::string& path) {
        Object* o = nullptr;
        for (Object* r : world->roots()) {
            auto slash = path.find('/');
            if (r->name() != path.substr(0, slash)) continue;
            Transform* t = slash == std::string::npos ? &r->transform() : r->transform().find(path.substr(slash + 1));
            if (t) o = &t->object();
            if (o) break;
        }
        // Throws, so a mistyped path stops the test with its name and the returned reference is
        // never null.
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    bool active(const std::string& path) { return obj(path).activeInScene(); }
    Button& button(const std::string& path) {
        auto* b = obj(path).getComponent<Button>();
        if (!b) throw std::runtime_error("no button on " + path);
        return *b;
    }
    // A click on the button, as the event system delivers it (its bindings run), then a frame.
    void click(const std::string& path) {
        Button& b = button(path);
        // Fails the test when the button can't be pressed, but doesn't stop it: the bindings below
        // still run.
        EXPECT_TRUE(b.acceptsPointer()) << path << " cannot be pressed";
        b.onClick.invoke();
        frames(1);
    }
    const std::string& text(const std::string& path) { return obj(path).getComponent<Text>()->text(); }
    std::vector<std::string> views() const { return Analytics::current()->viewsSinceMark(); }
    int adCalls(const char* op) const {
        auto it = AddsCalling::calls().find(op);
        // An operation that was never called has no entry and counts as 0.
        return it == AddsCalling::calls().end() ? 0 : it->second;
    }

    fs::path dir;
    // Read only by the destructor, so it can be set at any time in the rig's life.
    bool keepDir = false;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    Input* input = nullptr;
    Localization* loc = nullptr;
    std::unique_ptr<SceneFiles> files;

private:
    static inline int n_ = 0;
};

}  // namespace frontend_test
