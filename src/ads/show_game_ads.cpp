/*
 * Passes test requests straight on to the advert facade, keeping no state of its own. The scene
 * load is a free function rather than a method so that ShowIndieAds can share it.
 */
#include "ads/show_game_ads.hpp"

#include "ads/adds_calling.hpp"
#include "platform/core/world.hpp"
#include "platform/services/analytics.hpp"

void loadNativeAdScene() {
    // One constant feeds both calls below, so the logged screen name cannot drift from the scene
    // loaded.
    constexpr const char* kScene = "NativeAdScene";
    ds::World::current()->loadScene(kScene);
    ds::Analytics::logScreenView(kScene);
}

void ShowGameAds::ShowAds() { AddsCalling::Show_Ads(); }
void ShowGameAds::ShowRewardedAds() { AddsCalling::Show_Rewarded_Ads(); }
void ShowGameAds::AmazonShowAds() { AddsCalling::Amazon_Show_Ads(); }
void ShowGameAds::LoadNativeAdScene() { loadNativeAdScene(); }

void ShowGameAds::describe(ds::ClassInfo<ShowGameAds>& c) {
    c.method("ShowAds", &ShowGameAds::ShowAds)
        .method("ShowRewardedAds", &ShowGameAds::ShowRewardedAds)
        .method("AmazonShowAds", &ShowGameAds::AmazonShowAds)
        .method("LoadNativeAdScene", &ShowGameAds::LoadNativeAdScene);
}

DS_REGISTER(ShowGameAds)
