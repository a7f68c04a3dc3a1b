#pragma once
// The primary advert network's wrapper: one for the whole run. It holds the primary interstitial
// and the top banner view, answers the facade's interstitial chain and hears the network's
// notifications (log lines only; a banner that fails to load takes the banners down).
//
// The operations are static and also work before the wrapper exists (a scene started on its own
// by a developer or a test): the network stand-in keeps what was requested, only the
// notifications go unheard.
#include "platform/core/behaviour.hpp"

class TarvoScript : public ds::Behaviour {
    DS_CLASS(TarvoScript)

    static TarvoScript* instance();

    void awake() override;
    void start() override;
    void onDestroy() override;

    // A new primary interstitial for the unit of this build ("AmazonAds"), loaded.
    static void RequestInterstitial();
    // The primary interstitial if loaded; else, once "POP" is 1, the fallbacks in order: the
    // second network's rewarded video, the third's incentivised interstitial, its preloaded one,
    // the video network's "rewardedVideo" placement. Returns at once.
    static void showInterstitial();
    // The top banner of the style in "banner" (1 smart, 2 standard); "PAK" 1 while it shows.
    static void BannerTC();
    // Takes the primary banner down and stores 0 in "PAK".
    static void hideBanner();
    // Forgets the banner view made so far, as a new run starts with none (tests).
    static void forgetBannerView();

private:
    int listener_ = 0;
};
