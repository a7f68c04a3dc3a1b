#pragma once
// The one door to adverts and store pages. Every operation returns at once and reports nothing
// back; callers grant their rewards before asking. Which service answers is decided from the
// advert flags of the saved settings ("adspur", "AmazonAds", "Show_Ads", "POP", "PAK",
// "banner"). Each call is also recorded by name (the driver's `expect adcall`).
#include <map>
#include <string>
#include <string_view>

class AddsCalling {
public:
    // Interstitial: nothing with "adspur" set; the alternative-store build's primary
    // interstitial; else "Show_Ads" 1 the primary chain, 0 the video placement "video".
    static void Show_Ads();
    // The rewarded-advert request: an interstitial (the chain, or the alternative-store one),
    // whatever "adspur" says. The reward is the caller's, granted before.
    static void Show_Rewarded_Ads();
    static void Show_Rating();
    static void More_Games();
    static void Open_PrivacyPolicy();
    static void Top_Banner();
    static void Pannels_Banner();
    // Takes the primary and the second network's banners down; the banner style stays.
    static void Remove_Banner();
    static void Amazon_Show_Ads();
    // The primary network's banner failed to load: the banners go.
    static void Tarvo_Banner_Failed();

    // A video network placement: when ready it opens the fallbacks for good ("POP" 1,
    // "Show_Ads" 1) and shows; else one warning naming it.
    static void ShowVideoPlacement(std::string_view placement);

    // Calls by operation name since the last mark.
    static const std::map<std::string, int, std::less<>>& calls();
    static void mark();
};

// The top-banner rule that the main menu's in-house panel and the Family level apply themselves:
// with "adspur" 0, "banner" 2 gives a standard banner at the top and 1 a smart one (the
// alternative-store build's through the native-banner SDK, tagged "defaultBanner"); else nothing.
void applyTopBannerRule();
