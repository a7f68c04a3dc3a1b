/*
 * Ties each advert, analytics and store role to one field of the build settings, read again on
 * every call. The plain getters return views and build no text; rateLink alone joins two settings,
 * and so returns a string of its own.
 */
#include "ads/add_ids.hpp"

#include "platform/services/build_settings.hpp"

std::string_view AddIds::BannerId() { return ds::build::ads().primaryBannerUnit; }
std::string_view AddIds::InterstitialId() { return ds::build::ads().primaryInterstitialUnit; }
std::string_view AddIds::NativeBannerId() { return ds::build::ads().primaryNativeUnit; }
std::string_view AddIds::AltBannerId() { return ds::build::ads().altBannerUnit; }
std::string_view AddIds::AltInterstitialId() { return ds::build::ads().altInterstitialUnit; }
std::string_view AddIds::VideoGameId() { return ds::build::ads().videoGameId; }
std::string_view AddIds::SecondAppKey() { return ds::build::ads().secondAppKey; }
std::string_view AddIds::ThirdSdkKey() { return ds::build::ads().thirdSdkKey; }
std::string_view AddIds::AnalyticsId() { return ds::build::analytics().propertyId; }
std::string_view AddIds::AltAnalyticsId() { return ds::build::analytics().altPropertyId; }
std::string_view AddIds::PackageName() { return ds::build::stores().packageId; }
std::string_view AddIds::StoreLink() { return ds::build::stores().detailsAddress; }
std::string_view AddIds::AltStoreLink() { return ds::build::stores().altStoreAddress; }
std::string_view AddIds::MoreGamesLink() { return ds::build::stores().moreGamesAddress; }
std::string_view AddIds::PrivacyLink() { return ds::build::stores().privacyAddress; }

// Nothing is put between the two parts, so the store address must already end where the package
// name begins: an address ending in "id=" with package "a.b" ends in "id=a.b".
std::string AddIds::rateLink(bool alt) {
    std::string link(alt ? AltStoreLink() : StoreLink());
    link += PackageName();
    return link;
}
