#include "ads/tarvo_script.hpp"

#include <optional>

#include "ads/ad_flags.hpp"
#include "ads/add_ids.hpp"
#include "ads/adds_calling.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "state/keys.hpp"

namespace {
ds::Handle<TarvoScript> gInstance;
// The size of the current banner view, once one was made (it lasts the run, like the view).
std::optional<ds::BannerSize> gBannerView;
}  // namespace

TarvoScript* TarvoScript::instance() { return gInstance.get(); }

void TarvoScript::awake() {
    if (TarvoScript* other = instance(); other && other != this) {
        // The one from an earlier scene carries on; this copy goes.
        world().destroy(object());
        return;
    }
    gInstance = this;
    world().keepAcrossScenes(object());
    if (auto* ads = ds::AdServices::current()) {
        listener_ = ads->addListener([](const ds::AdEvent& e) {
            if (e.network != ds::AdNetwork::Primary || e.kind == "native banner") return;
            ds::log::info("primary network: {} {}{}", e.kind, ds::adEventName(e.type),
                          e.unit.empty() ? "" : " (" + e.unit + ")");
            if (e.kind == "banner" && e.type == ds::AdEventType::FailedToLoad) AddsCalling::Tarvo_Banner_Failed();
            // Our engine frees nothing between adverts: no garbage collection or asset unloading
            // to ask for after one opens or closes.
        });
    }
}

void TarvoScript::start() {
    if (instance() != this) return;
    RequestInterstitial();
    adflags::set(keys::PAK, 0);
}

void TarvoScript::onDestroy() {
    if (listener_)
        if (auto* ads = ds::AdServices::current()) ads->removeListener(listener_);
    listener_ = 0;
    if (gInstance.get() == this) gInstance.reset();
}

void TarvoScript::RequestInterstitial() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    ads->primary().requestInterstitial(std::string(AddIds::interstitialFor(adflags::get(keys::AmazonAds) != 0)));
}

void TarvoScript::showInterstitial() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    if (ads->primary().interstitialLoaded()) {
        ads->primary().showInterstitial();
        RequestInterstitial();
        return;
    }
    if (adflags::get(keys::POP) != 1) return;
    if (ads->second().rewardedVideoAvailable()) {
        ads->second().showRewardedVideo();
        return;
    }
    if (ads->third().incentivisedReady()) {
        ads->third().showIncentivised();
        ads->third().loadIncentivised();
        return;
    }
    if (ads->third().hasPreloadedInterstitial()) {
        ads->third().showPreloadedInterstitial();
        return;
    }
    AddsCalling::ShowVideoPlacement("rewardedVideo");
}

void TarvoScript::BannerTC() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    if (adflags::get(keys::PAK) == 1) hideBanner();
    const int style = adflags::get(keys::banner);
    if (style == 1) gBannerView = ds::BannerSize::Smart;
    else if (style == 2) gBannerView = ds::BannerSize::Standard;
    // Any other style keeps the banner view made before; with none made yet there is nothing to show.
    if (!gBannerView) return;
    ads->primary().showBanner(std::string(AddIds::BannerId()), *gBannerView, ds::AdPosition::Top);
    adflags::set(keys::PAK, 1);
}

void TarvoScript::hideBanner() {
    if (auto* ads = ds::AdServices::current()) ads->primary().hideBanner();
    adflags::set(keys::PAK, 0);
}

void TarvoScript::forgetBannerView() { gBannerView.reset(); }

void TarvoScript::describe(ds::ClassInfo<TarvoScript>&) {}

DS_REGISTER(TarvoScript)
