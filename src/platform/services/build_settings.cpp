/*
 * Gathers the compile-time definitions into three groups of string views, each a function-local
 * static handed out by const reference, so callers share one object and may keep the reference.
 */
#include "platform/services/build_settings.hpp"

// The build passes every value (cmake/Assets.cmake); these keep the file compiling on its own.
#ifndef DS_AD_PRIMARY_BANNER_UNIT
#define DS_AD_PRIMARY_BANNER_UNIT ""
// One check on the banner unit guards this whole block: a build that defines that name gets none
// of these fallbacks and must define all the others too.
#define DS_AD_PRIMARY_INTERSTITIAL_UNIT ""
#define DS_AD_PRIMARY_NATIVE_UNIT ""
#define DS_AD_ALT_BANNER_UNIT "test-banner-unit"
#define DS_AD_ALT_INTERSTITIAL_UNIT "test-interstitial-unit"
#define DS_AD_VIDEO_GAME_ID ""
#define DS_AD_SECOND_APP_KEY ""
#define DS_AD_THIRD_SDK_KEY ""
#define DS_ANALYTICS_PROPERTY_ID ""
#define DS_ANALYTICS_ALT_PROPERTY_ID ""
#define DS_PACKAGE_ID "com.example.dayshift"
#define DS_STORE_DETAILS_ADDRESS "https://store.example.com/details?id="
#define DS_ALT_STORE_ADDRESS "https://alt-store.example.com/apps/"
#define DS_MORE_GAMES_ADDRESS "https://store.example.com/developer/dayshift"
#define DS_PRIVACY_ADDRESS "https://example.com/dayshift/privacy"
#endif

namespace ds::build {

const AdSettings& ads() {
    // Values are matched to fields by position, and all are string views, so a swapped pair would
    // still compile. Keep this order equal to the struct's. The views point at string literals,
    // which live as long as the program.
    static const AdSettings s{DS_AD_PRIMARY_BANNER_UNIT, DS_AD_PRIMARY_INTERSTITIAL_UNIT, DS_AD_PRIMARY_NATIVE_UNIT,
                              DS_AD_ALT_BANNER_UNIT,     DS_AD_ALT_INTERSTITIAL_UNIT,     DS_AD_VIDEO_GAME_ID,
                              DS_AD_SECOND_APP_KEY,      DS_AD_THIRD_SDK_KEY};
    return s;
}

const AnalyticsSettings& analytics() {
    static const AnalyticsSettings s{DS_ANALYTICS_PROPERTY_ID, DS_ANALYTICS_ALT_PROPERTY_ID};
    return s;
}

const StoreSettings& stores() {
    static const StoreSettings s{DS_PACKAGE_ID, DS_STORE_DETAILS_ADDRESS, DS_ALT_STORE_ADDRESS, DS_MORE_GAMES_ADDRESS,
                                 DS_PRIVACY_ADDRESS};
    return s;
}

}  // namespace ds::build
