#pragma once
// Identifiers and addresses fixed when the game is built (CMake cache variables of the same names
// in cmake/Assets.cmake). Empty where the game ships without one.
#include <string_view>

namespace ds::build {

struct AdSettings {
    std::string_view primaryBannerUnit;
    std::string_view primaryInterstitialUnit;
    std::string_view primaryNativeUnit;
    std::string_view altBannerUnit;        // alternative-store build
    std::string_view altInterstitialUnit;  // alternative-store build
    std::string_view videoGameId;
    std::string_view secondAppKey;
    std::string_view thirdSdkKey;
};

struct AnalyticsSettings {
    std::string_view propertyId;
    std::string_view altPropertyId;  // alternative-store build
};

struct StoreSettings {
    std::string_view packageId;
    std::string_view detailsAddress;  // followed by packageId
    std::string_view altStoreAddress;  // followed by packageId
    std::string_view moreGamesAddress;
    std::string_view privacyAddress;
};

const AdSettings& ads();
const AnalyticsSettings& analytics();
const StoreSettings& stores();

}  // namespace ds::build
