/*
 * Drives the advert services one at a time, mostly bypassing the facade so that a single network
 * can be tried alone. Methods that talk to a network directly do nothing while no AdServices
 * exists.
 */
#include "ads/show_indie_ads.hpp"

#include "ads/add_ids.hpp"
#include "ads/adds_calling.hpp"
#include "ads/show_game_ads.hpp"
#include "ads/tarvo_script.hpp"
#include "platform/services/ads.hpp"

void ShowIndieAds::PrimaryInterstitial() { TarvoScript::showInterstitial(); }

void ShowIndieAds::VideoAd() { AddsCalling::ShowVideoPlacement(ds::VideoAdNetwork::kDefaultPlacement); }

void ShowIndieAds::ThirdNetworkAd() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    if (ads->third().incentivisedReady()) {
        // Showing uses up the ready advert, so the next one is requested at once for the following
        // press.
        ads->third().showIncentivised();
        ads->third().loadIncentivised();
    } else {
        // Asked for without testing hasPreloadedInterstitial first, unlike the fallback chain in
        // TarvoScript.
        ads->third().showPreloadedInterstitial();
    }
}

void ShowIndieAds::Banners() {
    if (auto* ads = ds::AdServices::current())
        ads->primary().showBanner(std::string(AddIds::BannerId()), ds::BannerSize::Standard, ds::AdPosition::Bottom);
    // Outside the check above: the panel banner is requested even when there are no advert
    // services.
    AddsCalling::Pannels_Banner();
}

void ShowIndieAds::SecondNetworkAd() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    if (ads->second().rewardedVideoAvailable()) ads->second().showRewardedVideo();
    // Not an else branch: the banner is requested whether or not a video was shown.
    ads->second().showBanner(ds::BannerSize::Standard, ds::AdPosition::Top);
}

void ShowIndieAds::AmazonShowAds() { AddsCalling::Amazon_Show_Ads(); }
void ShowIndieAds::LoadNativeAdScene() { loadNativeAdScene(); }

void ShowIndieAds::describe(ds::ClassInfo<ShowIndieAds>& c) {
    c.method("PrimaryInterstitial", &ShowIndieAds::PrimaryInterstitial)
        .method("VideoAd", &ShowIndieAds::VideoAd)
        .method("ThirdNetworkAd", &ShowIndieAds::ThirdNetworkAd)
        .method("Banners", &ShowIndieAds::Banners)
        .method("SecondNetworkAd", &ShowIndieAds::SecondNetworkAd)
        .method("AmazonShowAds", &ShowIndieAds::AmazonShowAds)
        .method("LoadNativeAdScene", &ShowIndieAds::LoadNativeAdScene);
}

DS_REGISTER(ShowIndieAds)
