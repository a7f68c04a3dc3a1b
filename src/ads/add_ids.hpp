#pragma once
// The advert units, network keys, analytics properties and store addresses of this build, by
// the role the game gives them. Every value is a build setting (cmake/Assets.cmake, read in
// platform/services/build_settings.cpp); nothing here changes at run time.
#include <string>
#include <string_view>

struct AddIds {
    // Primary network
    static std::string_view BannerId();
    static std::string_view InterstitialId();
    static std::string_view NativeBannerId();
    // Primary network, alternative-store build
    static std::string_view AltBannerId();
    static std::string_view AltInterstitialId();
    // The other networks
    static std::string_view VideoGameId();
    static std::string_view SecondAppKey();
    static std::string_view ThirdSdkKey();
    // Analytics
    static std::string_view AnalyticsId();
    static std::string_view AltAnalyticsId();
    // Stores and pages
    static std::string_view PackageName();
    static std::string_view StoreLink();        // the main store's details page, before the package
    static std::string_view AltStoreLink();  // the alternative store's app link, before the package
    static std::string_view MoreGamesLink();
    static std::string_view PrivacyLink();

    // What the build uses for the interstitial and banner units, given the alternative-store flag.
    static std::string_view interstitialFor(bool alt) { return alt ? AltInterstitialId() : InterstitialId(); }
    static std::string rateLink(bool alt);
};
