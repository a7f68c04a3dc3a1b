/*
 * Checks which advert, banner or page the AddsCalling requests lead to under given flags and
 * network fill. The tests boot a rig, set flags in its store and fill on its networks, make a
 * request and read back what was shown, with a bare world as the one exception. Flags are set
 * after boot, because the start-up component writes several of them; the start-up tests seed the
 * store beforehand to observe just that. The tables hold one situation per row and build a new rig
 * for it, so no flag or loaded advert carries over.
 */
#include "ads/adds_calling.hpp"

#include "ads/ad_rig.hpp"
#include "ads/add_ids.hpp"
#include "platform/services/screen_sleep.hpp"

using namespace ads_test;

namespace {

// The four booleans say whether that network has an advert to give, and pop is the value of the
// "POP" flag.
struct ChainCase {
    const char* name;
    bool primary, second, third, video;
    int pop;
    const char* answers;  // "network kind", or "none"
};

}  // namespace

// The primary interstitial chain over the networks' fill and "POP": which network answers.
TEST(AdChain, TheFirstReadyServiceAnswersAndTheFallbacksWaitForPop) {
    // The order is primary, second, third, video. With primary and second empty and "POP" 1 the
    // request reaches the third network; with primary empty and "POP" 0 it stops at once, although
    // the other three are ready.
    const std::vector<ChainCase> cases = {
        {"everything ready", true, true, true, true, 0, "primary interstitial"},
        {"everything ready, POP set", true, true, true, true, 1, "primary interstitial"},
        {"primary empty, no POP: no fallback", false, true, true, true, 0, "none"},
        {"primary empty", false, true, true, true, 1, "second rewarded video"},
        {"primary and second empty", false, false, true, true, 1, "third incentivised interstitial"},
        {"only the video network", false, false, false, true, 1, "video video"},
        {"nothing ready", false, false, false, false, 1, "none"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdRig rig;
        rig.boot();
        rig.fill({{AdNetwork::Primary, c.primary}, {AdNetwork::Second, c.second}, {AdNetwork::Third, c.third}, {AdNetwork::Video, c.video}});
        rig.setFlag("POP", c.pop);
        // Marked just before the request, so that only its own log lines are counted below.
        ds::log::mark();
        AddsCalling::Show_Ads();
        EXPECT_EQ(rig.lastShown(), c.answers);
        EXPECT_LE(rig.shown().size(), 1u) << "one advert per request";
        // The video network serves two placements. As the chain's last resort it must use
        // "rewardedVideo", not the "video" one that Show_Ads uses when its flag is 0.
        if (std::string(c.answers) == "video video") {
            EXPECT_EQ(rig.ads->showsSinceMark().back().unit, "rewardedVideo");
        }
        // Only with "POP" set does the chain get as far as the video network and log that it is
        // not ready. The "none" row with "POP" 0 ends earlier, so it is left out.
        if (std::string(c.answers) == "none" && c.pop == 1) {
            EXPECT_EQ(ds::testing::logLinesWith({"rewardedVideo", "not ready"}).size(), 1u);
        }
    }
}

// A second request in a row can be answered only if a new advert was loaded after the first was
// shown, so both calls are expected to show one.
TEST(AdChain, AShownPrimaryInterstitialIsReplacedAndTheThirdNetworkReloadsItsIncentivisedOne) {
    AdRig rig;
    rig.boot();
    AddsCalling::Show_Ads();
    AddsCalling::Show_Ads();
    EXPECT_EQ(rig.shown(), (std::vector<std::string>{"primary interstitial", "primary interstitial"}));
    // The replacement must come from the same interstitial unit.
    EXPECT_EQ(rig.ads->showsSinceMark().back().unit, std::string(AddIds::InterstitialId()));

    // With the first two networks empty and "POP" set, the same double request now falls to the
    // third network.
    rig.fill({{AdNetwork::Primary, false}, {AdNetwork::Second, false}});
    rig.setFlag("POP", 1);
    rig.ads->mark();
    AddsCalling::Show_Ads();
    AddsCalling::Show_Ads();
    EXPECT_EQ(rig.shown(), (std::vector<std::string>{"third incentivised interstitial", "third incentivised interstitial"}));
}

// One set of flags with two expectations, because the two requests are made one after the other on
// the same rig.
struct ShowAdsCase {
    const char* name;
    int adspur, amazon, showAds;
    bool primaryReady;
    const char* interstitial;  // what Show_Ads shows
    const char* rewarded;      // what Show_Rewarded_Ads shows
};

// Show_Ads and Show_Rewarded_Ads over the flags; POP is set so every fallback is open.
TEST(AdFacade, ShowAdsFollowsTheFlagsAndTheRewardedRequestIgnoresAdspur) {
    // With "adspur" 1 and primary empty, Show_Ads shows nothing while the rewarded request still
    // reaches the second network. On the alternative store an empty primary ends both requests
    // with nothing, even with "POP" set.
    const std::vector<ShowAdsCase> cases = {
        {"Show_Ads 1", 0, 0, 1, true, "primary interstitial", "primary interstitial"},
        {"Show_Ads 0: the video placement", 0, 0, 0, true, "video video", "primary interstitial"},
        {"Show_Ads 2: nothing", 0, 0, 2, true, "none", "primary interstitial"},
        {"adspur set", 1, 0, 1, true, "none", "primary interstitial"},
        {"adspur set, primary empty", 1, 0, 1, false, "none", "second rewarded video"},
        {"alternative store", 0, 1, 1, true, "primary interstitial", "primary interstitial"},
        {"alternative store, primary empty: no fallback", 0, 1, 1, false, "none", "none"},
        {"alternative store with adspur", 1, 1, 1, true, "none", "primary interstitial"},
    };
    for (const ShowAdsCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdRig rig;
        rig.boot({false, false, c.amazon == 1});
        // Written after boot because the start-up sets "Show_Ads" to 1, which would undo the rows
        // that need 0 or 2.
        rig.setFlag("adspur", c.adspur);
        rig.setFlag("Show_Ads", c.showAds);
        rig.setFlag("POP", 1);
        rig.fill({{AdNetwork::Primary, c.primaryReady}});
        AddsCalling::Show_Ads();
        EXPECT_EQ(rig.lastShown(), c.interstitial);
        // The alternative store has its own interstitial unit; rows that show nothing have no unit
        // to compare.
        if (c.amazon && std::string(c.interstitial) != "none") {
            EXPECT_EQ(rig.ads->showsSinceMark().back().unit, std::string(AddIds::AltInterstitialId()));
        }
        // Forgets the first advert, so that lastShown below can only report the rewarded request,
        // or "none".
        rig.ads->mark();
        rig.ads->closeCard();
        AddsCalling::Show_Rewarded_Ads();
        EXPECT_EQ(rig.lastShown(), c.rewarded);
    }
}

// Showing the "video" placement turns "POP" from 0 to 1 and "Show_Ads" from 0 to 1, so the next
// Show_Ads goes through the ordinary chain with its fallbacks open.
TEST(AdFacade, TheVideoPlacementOpensTheFallbacksForGood) {
    AdRig rig;
    rig.boot();
    rig.setFlag("Show_Ads", 0);
    rig.setFlag("POP", 0);
    AddsCalling::Show_Ads();
    EXPECT_EQ(rig.lastShown(), "video video");
    EXPECT_EQ(rig.ads->showsSinceMark().back().unit, "video");
    EXPECT_EQ(rig.flag("POP"), 1);
    EXPECT_EQ(rig.flag("Show_Ads"), 1);

    // Not ready: a warning naming the placement, no flag changes.
    AdRig empty;
    empty.boot();
    empty.setFlag("Show_Ads", 0);
    // Only the video network is emptied. The primary stays ready, so "none" below also shows that
    // this path does not move on to another network.
    empty.fill({{AdNetwork::Video, false}});
    ds::log::mark();
    AddsCalling::Show_Ads();
    EXPECT_EQ(empty.lastShown(), "none");
    EXPECT_EQ(empty.flag("POP"), 0);
    EXPECT_EQ(empty.flag("Show_Ads"), 0);
    // The quotation marks are part of the search text, so a line about "rewardedVideo" would not
    // match.
    EXPECT_EQ(ds::testing::logLinesWith({"\"video\"", "not ready"}).size(), 1u);
}

TEST(AdFacade, EveryRequestReturnsAtOnceWithNothingToServeIt) {
    // No store, no networks: a bare world. Nothing throws, nothing shows.
    World bare;
    // Clears the record of calls, which is shared between tests and not held by a world.
    AddsCalling::mark();
    for (auto op : {&AddsCalling::Show_Ads, &AddsCalling::Show_Rewarded_Ads, &AddsCalling::Amazon_Show_Ads, &AddsCalling::Top_Banner,
                    &AddsCalling::Pannels_Banner, &AddsCalling::Remove_Banner, &AddsCalling::Tarvo_Banner_Failed})
        EXPECT_NO_THROW(op());
    // Seven operations leave seven names, so a request is recorded even when nothing can serve it.
    EXPECT_EQ(AddsCalling::calls().size(), 7u);
}

// What the start-up reads on the left, and the flags it should leave in the store on the right.
struct BootCase {
    BootFlags flags;
    int adspur;
    int banner;  // "banner" after start-up (-1: left as it was, 7)
    int amazon;
};

// The start-up's flags for each scene-flag combination.
TEST(AdStartUp, SetsTheFlagsFromItsSceneFieldsAndStartsTheNetworks) {
    // Smart wins over top: both set give 1, top alone gives 2, neither gives 0. With "adspur" 1
    // the start-up leaves "banner" alone, so the seeded 7 survives.
    const std::vector<BootCase> cases = {
        {{false, false, false}, 0, 0, 0}, {{true, false, false}, 0, 1, 0}, {{false, true, false}, 0, 2, 0},
        {{true, true, false}, 0, 1, 0},   {{false, false, true}, 0, 0, 1}, {{true, false, true}, 0, 1, 1},
        {{true, false, false}, 1, 7, 0},  {{false, true, true}, 1, 7, 1},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "smart " << c.flags.smart << " top " << c.flags.top << " amazon " << c.flags.amazon
                                          << " adspur " << c.adspur);
        // Seeded before the world is built, so the start-up finds these values. 7 is no banner
        // style and "Show_Ads" starts at 0, so a change to either must come from the start-up.
        AdRig rig([&](SettingsStore& s) {
            s.setInt("adspur", c.adspur);
            s.setInt("banner", 7);
            s.setInt("Show_Ads", 0);
        });
        rig.boot(c.flags);
        EXPECT_EQ(rig.flag("banner"), c.banner);
        EXPECT_EQ(rig.flag("AmazonAds"), c.amazon);
        EXPECT_EQ(rig.flag("Show_Ads"), 1);
        // Booting chooses a banner style but puts no primary banner up yet.
        EXPECT_EQ(rig.flag("PAK"), 0);
        EXPECT_TRUE(rig.ads->second().started());
        EXPECT_TRUE(rig.ads->third().started());
        EXPECT_TRUE(rig.ads->third().incentivisedReady());
        EXPECT_TRUE(rig.ads->third().hasPreloadedInterstitial());
        EXPECT_TRUE(rig.ads->primary().interstitialLoaded());
        EXPECT_EQ(rig.analytics->propertyId(), std::string(c.amazon ? AddIds::AltAnalyticsId() : AddIds::AnalyticsId()));
        EXPECT_EQ(sleepTimeout(), kNeverSleep);
    }
}

// Pointers are compared, not just presence, so a wrapper destroyed and made again would not pass
// for the first one.
TEST(AdStartUp, TheStartUpObjectAndOneWrapperSurviveSceneChanges) {
    AdRig rig;
    rig.boot();
    TarvoScript* wrapper = TarvoScript::instance();
    ASSERT_TRUE(wrapper);
    rig.world->loadScene("Menu");
    // Frames have to run here, as loadScene does not complete the change by itself the way
    // loadSceneNow does.
    rig.frames(2);
    EXPECT_EQ(TarvoScript::instance(), wrapper);
    EXPECT_TRUE(rig.world->find("AdStartUp"));
    // The first scene again: its copy of the wrapper goes, the start-up object is not kept twice.
    rig.world->loadScene("Boot");
    rig.frames(2);
    // Leaving the first scene again removes what belongs to it alone, so what is counted below is
    // what was kept across scenes.
    rig.world->loadScene("Menu");
    rig.frames(2);
    EXPECT_EQ(TarvoScript::instance(), wrapper);
    int kept = 0;
    // The comparison adds 1 for a root with that name and 0 otherwise.
    for (Object* o : rig.world->roots()) kept += o->name() == "AdStartUp";
    EXPECT_EQ(kept, 1);
}

// The three flags the top-banner rule depends on, and the banner expected in the words of
// describeBanners.
struct BannerCase {
    int banner, adspur, amazon;
    const char* shows;  // "none", "primary banner smart top", ...
};

// Describes the banner made last as network, kind, size, position and tag. A size that is neither
// smart nor standard is written in pixels, as in "primary native banner 400x70 top defaultBanner";
// an empty tag adds no trailing space.
std::string describeBanners(const AdServices& ads) {
    if (ads.banners().empty()) return "none";
    const Banner& b = ads.banners().back();
    std::string size = b.size == BannerSize::Smart ? "smart" : b.size == BannerSize::Standard ? "standard"
                                                                                             : fmt::format("{}x{}", b.pixels.x, b.pixels.y);
    return fmt::format("{} {} {} {}{}", adNetworkName(b.network), b.native ? "native banner" : "banner", size, adPositionName(b.position),
                       b.tag.empty() ? "" : " " + b.tag);
}

// The top-banner rule for "banner" 0, 1 and 2, with and without "adspur", in both builds.
TEST(AdBanners, TheTopBannerRule) {
    // Style 1 is a smart banner and style 2 a standard one, which becomes a 400x70 native banner
    // on the alternative store. Style 0 shows nothing, and neither does any style once "adspur" is
    // 1.
    const std::vector<BannerCase> cases = {
        {0, 0, 0, "none"},
        {1, 0, 0, "primary banner smart top"},
        {2, 0, 0, "primary banner standard top"},
        {0, 1, 0, "none"},
        {1, 1, 0, "none"},
        {2, 1, 0, "none"},
        {1, 0, 1, "primary native banner smart top defaultBanner"},
        {2, 0, 1, "primary native banner 400x70 top defaultBanner"},
        {2, 1, 1, "none"},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "banner " << c.banner << " adspur " << c.adspur << " amazon " << c.amazon);
        AdRig rig;
        rig.boot({false, false, c.amazon == 1});
        // The rig boots with neither smart nor top, which leaves style 0, so the row's own style
        // has to be written afterwards.
        rig.setFlag("banner", c.banner);
        rig.setFlag("adspur", c.adspur);
        applyTopBannerRule();
        EXPECT_EQ(describeBanners(*rig.ads), c.shows);
        // The prefix leaves out "primary native banner", because "PAK" records only an ordinary
        // primary banner. The alternative store's rows therefore expect 0.
        const bool primaryTop = std::string(c.shows).starts_with("primary banner");
        EXPECT_EQ(rig.flag("PAK"), primaryTop ? 1 : 0);
        if (primaryTop) {
            EXPECT_EQ(rig.ads->banners().back().unit, std::string(AddIds::BannerId()));
        }
        if (c.amazon && c.banner && !c.adspur) {
            EXPECT_EQ(rig.ads->banners().back().unit, std::string(AddIds::AltBannerId()));
        }
    }
}

TEST(AdBanners, TopBannerReplacesItsViewAndRemoveBannerTakesEveryBannerDown) {
    AdRig rig;
    // Booting with smart gives style 1, so the first banner is a smart one and the switch to style
    // 2 shows in its size.
    rig.boot({true, false, false});
    AddsCalling::Top_Banner();
    rig.setFlag("banner", 2);
    AddsCalling::Top_Banner();
    ASSERT_EQ(rig.ads->banners().size(), 1u) << "the old view is hidden first";
    EXPECT_EQ(rig.ads->banners()[0].size, BannerSize::Standard);
    // Another style keeps the view made last.
    rig.setFlag("banner", 0);
    // Style 0 makes no new view, and it does not take down the one already there either.
    AddsCalling::Top_Banner();
    ASSERT_EQ(rig.ads->banners().size(), 1u);
    EXPECT_EQ(rig.ads->banners()[0].size, BannerSize::Standard);
    // A banner from another network, so that the removal below has two networks to clear.
    rig.ads->second().showBanner(BannerSize::Standard, AdPosition::Top);
    ASSERT_EQ(rig.ads->banners().size(), 2u);
    // Back to a style that shows a banner; otherwise finding "banner" at 0 after the removal would
    // prove nothing.
    rig.setFlag("banner", 2);

    AddsCalling::Remove_Banner();
    EXPECT_TRUE(rig.ads->banners().empty());
    EXPECT_EQ(rig.flag("PAK"), 0);
    // Removed for the rest of the run: the Family level's top banner 5 s after its start has no
    // style left to show.
    EXPECT_EQ(rig.flag("banner"), 0);
    // The rule runs again as a later caller would run it, and finds style 0.
    applyTopBannerRule();
    EXPECT_TRUE(rig.ads->banners().empty());
    EXPECT_EQ(rig.flag("PAK"), 0);
    // With no primary banner up ("PAK" 0) only the second network's goes.
    rig.ads->second().showBanner(BannerSize::Standard, AdPosition::Top);
    AddsCalling::Remove_Banner();
    EXPECT_TRUE(rig.ads->banners().empty());
}

// A failed primary banner clears the second network's banner as well, which is why one is put up
// before the request.
TEST(AdBanners, ABannerThatFailsToLoadTakesTheBannersDown) {
    AdRig rig;
    rig.boot({false, true, false});
    rig.ads->second().showBanner(BannerSize::Standard, AdPosition::Top);
    // Emptied before the banner is asked for, so the load itself fails.
    rig.fill({{AdNetwork::Primary, false}});
    AddsCalling::mark();
    AddsCalling::Top_Banner();
    EXPECT_EQ(rig.flag("PAK"), 1) << "asked for, not yet failed";
    rig.frames(1);  // the network's notification comes in the next frame
    // The test did not call the failure handler; the network's notification did.
    EXPECT_EQ(AddsCalling::calls().count("Tarvo_Banner_Failed"), 1u);
    EXPECT_TRUE(rig.ads->banners().empty());
    EXPECT_EQ(rig.flag("PAK"), 0);

    // With "banner" 0 (or ads off) a failure leaves the other banners alone.
    rig.setFlag("banner", 0);
    // A new banner is needed as a witness, since the failure above removed the earlier one.
    rig.ads->second().showBanner(BannerSize::Standard, AdPosition::Top);
    AddsCalling::Tarvo_Banner_Failed();
    EXPECT_EQ(rig.ads->banners().size(), 1u);
    rig.setFlag("banner", 2);
    // The style is 2 again, so it is "adspur" alone that keeps the failure from clearing the
    // banner.
    rig.setFlag("adspur", 1);
    AddsCalling::Tarvo_Banner_Failed();
    EXPECT_EQ(rig.ads->banners().size(), 1u);
}

// Three requests: with "POP" 0, then with "POP" 1 but "adspur" 1, then with "POP" 1 and "adspur"
// 0. Only the last one puts a banner up.
TEST(AdBanners, ThePanelBannerWaitsForPopAndStaysOffWithAdspur) {
    AdRig rig;
    rig.boot();
    AddsCalling::Pannels_Banner();
    EXPECT_TRUE(rig.ads->banners().empty());
    rig.setFlag("POP", 1);
    // Set together with "POP", so the refusal below can only come from "adspur".
    rig.setFlag("adspur", 1);
    AddsCalling::Pannels_Banner();
    EXPECT_TRUE(rig.ads->banners().empty());
    rig.setFlag("adspur", 0);
    AddsCalling::Pannels_Banner();
    EXPECT_EQ(describeBanners(*rig.ads), "primary native banner 290x240 middle-left defaultBanner");
    EXPECT_EQ(rig.ads->banners().back().unit, std::string(AddIds::NativeBannerId()));
}

TEST(AdFacade, StorePagesAndThePrivacyPageInBothBuilds) {
    for (int amazon : {0, 1}) {
        SCOPED_TRACE(amazon);
        AdRig rig;
        rig.boot({false, false, amazon == 1});
        // The rating page is the build's store link followed by the package name.
        const std::string rate = std::string(amazon ? AddIds::AltStoreLink() : AddIds::StoreLink()) + std::string(AddIds::PackageName());
        AddsCalling::Show_Rating();
        EXPECT_EQ(UrlOpener::openedSinceMark(), std::vector<std::string>{rate});
        EXPECT_EQ(rig.analytics->viewsSinceMark(), std::vector<std::string>{"RU"});
        // Both records are marked again, so the next request is judged on its own page and view.
        UrlOpener::mark();
        rig.analytics->mark();
        AddsCalling::More_Games();
        // On the alternative store More_Games opens the same page as the rating request and
        // records the same "RU" view. On the main one it opens its own link and records no view.
        EXPECT_EQ(UrlOpener::openedSinceMark(), std::vector<std::string>{amazon ? rate : std::string(AddIds::MoreGamesLink())});
        EXPECT_EQ(rig.analytics->viewsSinceMark(), amazon ? std::vector<std::string>{"RU"} : std::vector<std::string>{});
        UrlOpener::mark();
        AddsCalling::Open_PrivacyPolicy();
        EXPECT_EQ(UrlOpener::openedSinceMark(), std::vector<std::string>{amazon ? std::string() : std::string(AddIds::PrivacyLink())});
        UrlOpener::mark();
    }
}
