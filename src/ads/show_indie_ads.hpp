#pragma once
// Developer test panel: each advert service on its own, in a column of seven buttons.
#include "platform/core/behaviour.hpp"

class ShowIndieAds : public ds::Behaviour {
    DS_CLASS(ShowIndieAds)

    void PrimaryInterstitial();  // the primary interstitial chain
    void VideoAd();              // the video network's default placement
    void ThirdNetworkAd();       // incentivised interstitial (then the next), else the preloaded one
    void Banners();              // the primary bottom-centre banner, then the panel banner
    void SecondNetworkAd();      // rewarded video if available, then a standard top banner
    void AmazonShowAds();
    void LoadNativeAdScene();
};
