#pragma once
// A small world for the advert code: a store, analytics, the advert network stand-ins (every
// network ready unless a test empties it), the game's scene files (for the in-house resources),
// and two scenes: "Boot" with the start-up object and the primary wrapper, "Menu" with nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/adds.hpp"
#include "ads/adds_calling.hpp"
#include "ads/tarvo_script.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/services/url_opener.hpp"
#include "platform/services/service_test_support.hpp"

namespace ads_test {

using namespace ds;

struct BootFlags {
    bool smart = false, top = false, amazon = false;
};

class AdRig {
public:
    explicit AdRig(std::function<void(SettingsStore&)> before = {}) {
        std::string err;
        store = SettingsStore::open(dir.path(), {}, &err);
        EXPECT_TRUE(store) << err;
        if (before) before(*store);
        ds::testing::writeFile(dir / "ads.json",
                               R"({"fill": {"primary": "ready", "second": "ready", "third": "ready", "video": "ready"}})");
        world = std::make_unique<World>();
        world->addSystem(std::make_unique<StoreSystem>(*store));
        analytics = &world->addSystem(std::make_unique<Analytics>());
        ads = &world->addSystem(std::make_unique<AdServices>(AdServices::Options{dir / "ads.json"}));
        files = std::make_unique<SceneFiles>(std::filesystem::path(DS_SOURCE_DIR) / "assets");
        world->addScene("Boot", [this](World& w, Scene&) {
            Object& o = w.createObject("AdStartUp");
            o.addComponent<TarvoScript>();
            auto* a = o.addComponent<Adds>();
            a->SmartBanner = flags.smart;
            a->TopBanner = flags.top;
            a->IsAmazon = flags.amazon;
        });
        world->addScene("Menu", [](World& w, Scene&) { w.createObject("MenuRoot"); });
        TarvoScript::forgetBannerView();
        AddsCalling::mark();
        UrlOpener::mark();
    }
    ~AdRig() {
        world.reset();
        store.reset();
    }

    // The game's first scene with the start-up object, its start run.
    void boot(BootFlags f = {}) {
        flags = f;
        EXPECT_TRUE(world->loadSceneNow("Boot"));
        frames(1);
        ads->deliverEvents();
        ads->mark();
        analytics->mark();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(1.f / 60.f);
    }
    int flag(const char* key) const { return store->getInt(key, 0); }
    void setFlag(const char* key, int v) { store->setInt(key, v); }

    // What was shown since the last mark, "network kind" each.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& s : ads->showsSinceMark()) out.push_back(std::string(adNetworkName(s.network)) + " " + s.kind);
        return out;
    }
    std::string lastShown() const {
        auto s = shown();
        return s.empty() ? "none" : s.back();
    }
    void fill(std::initializer_list<std::pair<AdNetwork, bool>> f) {
        for (auto [n, ready] : f) ads->setFill(n, ready);
    }
    void fillAll(bool ready) {
        for (int i = 0; i < kAdNetworkCount; ++i) ads->setFill(static_cast<AdNetwork>(i), ready);
    }

    ds::testing::TempDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneFiles> files;
    Analytics* analytics = nullptr;
    AdServices* ads = nullptr;
    BootFlags flags;
};

}  // namespace ads_test
