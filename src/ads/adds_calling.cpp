/*
 * Turns advert and store requests into calls on an ad network or the URL opener, chosen from the
 * saved flags at the moment of each call. The named operations record themselves before testing
 * anything, so a request counts even when nothing is shown. ShowVideoPlacement keeps no record,
 * but the flags it writes change what later requests do.
 */
#include "ads/adds_calling.hpp"

#include "ads/ad_flags.hpp"
#include "ads/add_ids.hpp"
#include "ads/tarvo_script.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/url_opener.hpp"
#include "state/keys.hpp"

namespace {
// calls() returns a reference to this same map, so mark() also empties what an earlier caller
// still holds.
std::map<std::string, int, std::less<>>& record() {
    static std::map<std::string, int, std::less<>> r;
    return r;
}
void called(const char* name) {
    ++record()[name];
    ds::log::debug("ads: {}", name);
}
bool on(std::string_view key) { return adflags::get(key) != 0; }
constexpr const char* kDefaultBannerTag = "defaultBanner";
}  // namespace

void AddsCalling::Show_Ads() {
    called("Show_Ads");
    if (on(keys::adspur)) return;
    if (on(keys::AmazonAds)) {
        Amazon_Show_Ads();
        return;
    }
    // Values other than 0 and 1 show nothing.
    const int which = adflags::get(keys::Show_Ads);
    if (which == 1) TarvoScript::showInterstitial();
    else if (which == 0) ShowVideoPlacement("video");
}

void AddsCalling::Show_Rewarded_Ads() {
    called("Show_Rewarded_Ads");
    if (on(keys::AmazonAds)) Amazon_Show_Ads();
    else TarvoScript::showInterstitial();
}

void AddsCalling::Amazon_Show_Ads() {
    called("Amazon_Show_Ads");
    auto* ads = ds::AdServices::current();
    // Without a loaded interstitial this ends here and asks for no new one; the request below only
    // replaces an advert just shown.
    if (!ads || !ads->primary().interstitialLoaded()) return;
    ads->primary().showInterstitial();
    TarvoScript::RequestInterstitial();
}

void AddsCalling::Show_Rating() {
    called("Show_Rating");
    ds::UrlOpener::open(AddIds::rateLink(adflags::get(keys::AmazonAds) == 1));
    ds::Analytics::logScreenView("RU");
}

void AddsCalling::More_Games() {
    called("More_Games");
    // The alternative-store build goes through Show_Rating, so one request records both names and
    // logs the "RU" screen view too.
    if (on(keys::AmazonAds)) Show_Rating();
    else ds::UrlOpener::open(AddIds::MoreGamesLink());
}

void AddsCalling::Open_PrivacyPolicy() {
    called("Open_PrivacyPolicy");
    // The alternative-store build has no privacy page: it asks for an empty address.
    ds::UrlOpener::open(on(keys::AmazonAds) ? std::string_view{} : AddIds::PrivacyLink());
}

void AddsCalling::Top_Banner() {
    called("Top_Banner");
    if (on(keys::adspur)) return;
    TarvoScript::BannerTC();
}

void AddsCalling::Pannels_Banner() {
    called("Pannels_Banner");
    // ShowVideoPlacement writes the 1 needed here once a placement was ready.
    if (adflags::get(keys::POP) != 1 || on(keys::adspur)) return;
    if (auto* ads = ds::AdServices::current())
        ads->primary().showNativeBanner(std::string(AddIds::NativeBannerId()), ds::Vec2(290, 240), ds::AdPosition::MiddleLeft,
                                        kDefaultBannerTag);
}

void AddsCalling::Remove_Banner() {
    called("Remove_Banner");
    if (adflags::get(keys::PAK) == 1) TarvoScript::hideBanner();
    if (auto* ads = ds::AdServices::current()) ads->second().hideBanner();
    // Banners stay removed until the next start of the game: the start-up object writes the style
    // again, and until then the top-banner rule (the Family level's, 5 s in) has nothing to show.
    adflags::set(keys::banner, 0);
}

void AddsCalling::Tarvo_Banner_Failed() {
    called("Tarvo_Banner_Failed");
    if (!on(keys::banner) || on(keys::adspur)) return;
    TarvoScript::hideBanner();
    if (auto* ads = ds::AdServices::current()) ads->second().hideBanner();
}

void AddsCalling::ShowVideoPlacement(std::string_view placement) {
    auto* ads = ds::AdServices::current();
    if (!ads || !ads->video().isReady(placement)) {
        ds::log::warn("video network: placement \"{}\" is not ready; nothing shown", placement);
        return;
    }
    // With Show_Ads at 0, the first ready video stores 1, so the next Show_Ads() takes the primary
    // chain instead of the video.
    adflags::set(keys::POP, 1);
    adflags::set(keys::Show_Ads, 1);
    ads->video().show(placement);
}

const std::map<std::string, int, std::less<>>& AddsCalling::calls() { return record(); }
void AddsCalling::mark() { record().clear(); }

void applyTopBannerRule() {
    const int style = adflags::get(keys::banner);
    if ((style != 1 && style != 2) || on(keys::adspur)) return;
    if (!on(keys::AmazonAds)) {
        // This path is recorded as "Top_Banner"; the alternative-store path below calls the
        // network directly and records nothing.
        AddsCalling::Top_Banner();
        return;
    }
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    const std::string unit(AddIds::AltBannerId());
    if (style == 2) ads->primary().showNativeBanner(unit, ds::Vec2(400, 70), ds::AdPosition::Top, kDefaultBannerTag);
    else ads->primary().showNativeBanner(unit, ds::BannerSize::Smart, ds::AdPosition::Top, kDefaultBannerTag);
}
