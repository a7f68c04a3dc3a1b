#pragma once
// Developer test panel: the facade's three interstitial requests and the native-ad scene.
#include "platform/core/behaviour.hpp"

class ShowGameAds : public ds::Behaviour {
    DS_CLASS(ShowGameAds)

    void ShowAds();
    void ShowRewardedAds();
    void AmazonShowAds();
    void LoadNativeAdScene();
};

// Loads "NativeAdScene" and logs its name as a screen view (both test panels do).
void loadNativeAdScene();
