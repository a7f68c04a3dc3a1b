#include "ads/adds.hpp"

#include "ads/ad_flags.hpp"
#include "ads/add_ids.hpp"
#include "ads/tarvo_script.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/screen_sleep.hpp"
#include "state/keys.hpp"

void Adds::awake() {
    if (adflags::get(keys::adspur) == 0) adflags::set(keys::banner, SmartBanner ? 1 : TopBanner ? 2 : 0);
    auto* ads = ds::AdServices::current();
    if (ads) {
        ads->second().start(std::string(AddIds::SecondAppKey()));
        ads->second().loadInterstitial();
        ads->video().initialize(std::string(AddIds::VideoGameId()));
    }
    adflags::set(keys::AmazonAds, IsAmazon ? 1 : 0);
    adflags::set(keys::Show_Ads, 1);
    // The alternative-store build counts its screen views under its own property.
    if (auto* analytics = ds::Analytics::current())
        analytics->setPropertyId(std::string(IsAmazon ? AddIds::AltAnalyticsId() : AddIds::AnalyticsId()));
}

namespace {
ds::Handle<Adds> gKept;
}  // namespace

void Adds::start() {
    // One start-up object lasts the run: a scene met again does its start-up again but keeps no
    // second copy.
    if (!gKept.get()) {
        gKept = this;
        world().keepAcrossScenes(object());
    }
    ds::setSleepTimeout(ds::kNeverSleep);
    if (auto* ads = ds::AdServices::current()) {
        ads->third().start(std::string(AddIds::ThirdSdkKey()));
        ads->third().preloadInterstitial();
        ads->third().loadIncentivised();
    }
    TarvoScript::RequestInterstitial();
}

void Adds::describe(ds::ClassInfo<Adds>& c) {
    c.field("SmartBanner", &Adds::SmartBanner).field("TopBanner", &Adds::TopBanner).field("IsAmazon", &Adds::IsAmazon);
}

DS_REGISTER(Adds)
