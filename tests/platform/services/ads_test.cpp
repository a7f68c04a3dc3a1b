/*
 * Runs the ad services inside a small world and checks which network answers, what it puts on
 * screen and what it tells its listeners. A fill setting for each network, ready or empty, decides
 * whether its adverts can be shown. Requests and shows queue notifications, which reach listeners
 * on the next frame or when they are delivered by hand. A full-screen advert becomes a card that
 * counts down before it can be closed, and the game under it stands still until then. Each test
 * makes its own world and settings folder, so nothing carries over between tests.
 */
#include "platform/services/ads.hpp"

#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/services/service_test_support.hpp"

using namespace ds;
using ds::testing::logLinesWith;
using ds::testing::TempDir;

namespace {

// Services with every network ready, whatever assets/ads.json says.
struct AdWorld {
    // Declared before the world, so the folder is there when the services are created and is
    // removed after they are gone.
    TempDir dir;
    World world;
    // Not owned: the world holds the services, so this is valid as long as the world is.
    AdServices* ads;
    AdWorld() {
        // Has to be written before the services are made with its path in the next statement.
        ds::testing::writeFile(dir / "ads.json", R"({"fill": {"primary": "ready", "second": "ready", "third": "ready", "video": "ready"}})");
        ads = &world.addSystem(std::make_unique<AdServices>(AdServices::Options{dir / "ads.json"}));
    }
    // The start-up the game's ad object does, then the interstitial fallback chain of its facade.
    void startUp() {
        // The order of these calls matters to the notification test, which expects the "loaded"
        // events in the same order: second, third, third incentivised, primary.
        ads->second().start("app-key");
        ads->second().loadInterstitial();
        ads->third().start("sdk-key");
        ads->third().preloadInterstitial();
        ads->third().loadIncentivised();
        ads->primary().requestInterstitial("unit-i");
    }
    // Tries the networks in a fixed order and stops at the first that shows something. The text
    // returned is the network's name and the kind of advert, in the form the fill test rebuilds
    // from the recorded show.
    std::string interstitialChain() {
        if (ads->primary().showInterstitial()) {
            // Showing uses the advert up, so the next one is asked for straight away. The third
            // network's branch does the same.
            ads->primary().requestInterstitial("unit-i");
            return "primary interstitial";
        }
        // The start-up loads no rewarded video for this network; once started and ready it can
        // show one without a request.
        if (ads->second().showRewardedVideo()) return "second rewarded video";
        if (ads->third().showIncentivised()) {
            ads->third().loadIncentivised();
            return "third incentivised interstitial";
        }
        // Reached when the incentivised advert is not there. After startUp both are loaded under
        // one fill setting, so in the fill test the branch above answers first.
        if (ads->third().showPreloadedInterstitial()) return "third interstitial";
        if (ads->video().show("rewardedVideo")) return "video video";
        return "nothing";
    }
};

}  // namespace

TEST(Ads, FillSettingsDecideWhichNetworkAnswers) {
    struct Case {
        bool primary, second, third, video;
        const char* served;
    } cases[] = {
        {true, true, true, true, "primary interstitial"},
        {false, true, true, true, "second rewarded video"},
        {false, false, true, true, "third incentivised interstitial"},
        {false, false, false, true, "video video"},
        {false, false, false, false, "nothing"},
        {true, false, false, false, "primary interstitial"},
    };
    // A new world for each case, so adverts loaded or shown in one cannot affect the next.
    for (const auto& c : cases) {
        AdWorld w;
        w.startUp();
        // Set after startUp, when everything has loaded as ready. An advert that is already loaded
        // must therefore stop answering once its network is turned empty, or the first network
        // would win in each case.
        w.ads->setFill(AdNetwork::Primary, c.primary);
        w.ads->setFill(AdNetwork::Second, c.second);
        w.ads->setFill(AdNetwork::Third, c.third);
        w.ads->setFill(AdNetwork::Video, c.video);
        std::string served = w.interstitialChain();
        EXPECT_EQ(served, c.served);
        if (served == "nothing") {
            EXPECT_TRUE(w.ads->showsSinceMark().empty());
            EXPECT_FALSE(w.ads->card());
        } else {
            // One show and no more: the networks that were tried first and refused leave no
            // record.
            ASSERT_EQ(w.ads->showsSinceMark().size(), 1u);
            const AdShow& s = w.ads->showsSinceMark()[0];
            EXPECT_EQ(std::string(adNetworkName(s.network)) + " " + s.kind, served);
            ASSERT_TRUE(w.ads->card());
            EXPECT_EQ(w.ads->card()->network, s.network);
        }
    }
}

TEST(Ads, RequestsMadeWhileEmptyFillOnceReadyAndShowingUsesThemUp) {
    AdWorld w;
    w.ads->setFill(AdNetwork::Primary, false);
    // The request is remembered while the network is empty. It fills when the setting changes,
    // with no second request.
    w.ads->primary().requestInterstitial("unit-i");
    EXPECT_FALSE(w.ads->primary().interstitialLoaded());
    // The driver's `ads primary ready`.
    EXPECT_EQ(w.ads->setFill("primary", true), "");
    EXPECT_TRUE(w.ads->primary().interstitialLoaded());
    EXPECT_TRUE(w.ads->primary().showInterstitial());
    // There was one advert and the line above showed it, so this must fail although the network is
    // still ready.
    EXPECT_FALSE(w.ads->primary().showInterstitial());
    EXPECT_EQ(w.ads->showsSinceMark().at(0).unit, "unit-i");

    // The third network answers nothing before it is started.
    w.ads->third().preloadInterstitial();
    // The preload is not lost: starting the network below makes the advert available without
    // asking again.
    EXPECT_FALSE(w.ads->third().hasPreloadedInterstitial());
    w.ads->third().start("");
    EXPECT_TRUE(w.ads->third().hasPreloadedInterstitial());
    // Ready by its fill setting, but never started in this test, so it has nothing to offer.
    EXPECT_FALSE(w.ads->second().rewardedVideoAvailable());
    EXPECT_TRUE(w.ads->video().isReady("video"));
    EXPECT_FALSE(w.ads->video().isReady(""));
}

TEST(Ads, FillSettingsComeFromTheFileTheOptionAndTheDriver) {
    AdWorld w;
    ds::testing::writeFile(w.dir / "partial.json", R"({"fill": {"primary": "empty", "video": "empty"}})");
    // The file names two of the four networks. Second is not mentioned and keeps its earlier
    // setting, ready.
    EXPECT_TRUE(w.ads->loadFillFile(w.dir / "partial.json"));
    EXPECT_FALSE(w.ads->ready(AdNetwork::Primary));
    EXPECT_TRUE(w.ads->ready(AdNetwork::Second));
    EXPECT_FALSE(w.ads->ready(AdNetwork::Video));

    // Parts apply from left to right, so "all" empties the four and "third" is then set back to
    // ready. A space after the comma is allowed.
    EXPECT_EQ(w.ads->applyFillOption("all=empty, third=ready"), "");
    EXPECT_FALSE(w.ads->ready(AdNetwork::Second));
    EXPECT_TRUE(w.ads->ready(AdNetwork::Third));

    // A bad option changes nothing, even in its good parts.
    for (const char* bad : {"primary", "primary=full", "fourth=ready", "primary=ready,,", "=ready", ""}) {
        std::string err = w.ads->applyFillOption(bad);
        EXPECT_NE(err, "") << bad;
        // Primary is empty since the option above. "primary=ready,," would make it ready if its
        // good part were applied before the fault was found.
        EXPECT_FALSE(w.ads->ready(AdNetwork::Primary)) << bad;
    }
    EXPECT_NE(w.ads->setFill("nope", true), "");

    // Bad files: one line each naming the file, the good entries kept.
    struct Case {
        const char* name;
        const char* text;
        // A word the log line must hold beside the file's name, so the message points at the
        // actual fault.
        const char* says;
    } files[] = {
        {"broken.json", R"({"fill": {"primary": )", "parse error"},
        {"shape.json", R"(["ready"])", "expected"},
        {"network.json", R"({"fill": {"fourth": "ready", "primary": "ready"}})", "fourth"},
        {"value.json", R"({"fill": {"second": true}})", "second"},
    };
    for (const auto& f : files) {
        ds::testing::writeFile(w.dir / f.name, f.text);
        log::mark();
        // The result is false even when part of the file was used, as with network.json, so false
        // does not mean that nothing changed.
        EXPECT_FALSE(w.ads->loadFillFile(w.dir / f.name)) << f.name;
        EXPECT_EQ(logLinesWith({f.name, f.says}).size(), 1u) << f.name;
    }
    EXPECT_TRUE(w.ads->ready(AdNetwork::Primary));  // from network.json's good entry
    // value.json gives true where "ready" or "empty" is expected, so Second stays empty from the
    // option string.
    EXPECT_FALSE(w.ads->ready(AdNetwork::Second));
    log::mark();
    EXPECT_FALSE(w.ads->loadFillFile(w.dir / "missing.json"));
    EXPECT_EQ(logLinesWith({"missing.json"}).size(), 1u);
}

TEST(Ads, CardsAndBannersShowAndNotificationsArriveNextFrame) {
    AdWorld w;
    std::vector<std::string> heard;
    // Turns each notification into one line of network, kind and event, so that order and content
    // can be compared together.
    w.ads->addListener([&](const AdEvent& e) {
        heard.push_back(std::string(adNetworkName(e.network)) + " " + e.kind + " " + adEventName(e.type));
    });
    // A listener that leaves at its first notification hears nothing more.
    int once = 0, onceId = 0;
    // The id is declared beforehand and captured by reference, because the lambda needs it when it
    // is called, after addListener has returned it. Removing a listener while notifications are
    // being handed out has to work.
    onceId = w.ads->addListener([&](const AdEvent&) {
        ++once;
        w.ads->removeListener(onceId);
    });
    w.startUp();
    EXPECT_TRUE(heard.empty()) << "SDK notifications come later, never inside the request";
    w.world.runFrame(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"second interstitial loaded", "third interstitial loaded",
                                               "third incentivised interstitial loaded",
                                               "primary interstitial loaded"}));
    // Four notifications arrived in that frame; this listener heard the first and was gone for the
    // other three.
    EXPECT_EQ(once, 1);
    heard.clear();

    // A second full-screen advert covers the first, which closes.
    w.ads->primary().showInterstitial();
    ASSERT_TRUE(w.ads->card());
    EXPECT_EQ(w.ads->card()->title, "Primary network interstitial");
    // The card for the first advert is replaced, and its "closed" comes before the new advert's
    // "opening" in the list below.
    w.ads->video().show("video");
    EXPECT_EQ(w.ads->card()->title, "Video network video");
    // Closes at once, without waiting for the countdown as pressClose does. The video network
    // reports "shown" at this point where the primary one reports "closed".
    w.ads->closeCard();
    EXPECT_FALSE(w.ads->card());
    w.world.runFrame(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"primary interstitial opening", "primary interstitial closed",
                                               "video video opening", "video video shown"}));
    heard.clear();

    // Banners: a failed load is a notification and shows nothing.
    w.ads->setFill(AdNetwork::Primary, false);
    w.ads->primary().showBanner("unit-b", BannerSize::Smart, AdPosition::Top);
    EXPECT_FALSE(w.ads->primary().bannerShowing());
    // Hands out the waiting notifications without running a frame.
    w.ads->deliverEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"primary banner failed to load"});
    w.ads->setFill(AdNetwork::Primary, true);
    w.ads->primary().showBanner("unit-b", BannerSize::Standard, AdPosition::Top);
    w.ads->primary().showNativeBanner("unit-n", Vec2(290, 240), AdPosition::MiddleLeft, "defaultBanner");
    w.ads->primary().showNativeBanner("unit-n", Vec2(400, 70), AdPosition::Top, "defaultBanner");
    w.ads->second().showBanner(BannerSize::Standard, AdPosition::Top);
    // Four banners were asked for but three remain: the primary one, the native one, whose second
    // call took the place of the first, and the second network's.
    ASSERT_EQ(w.ads->banners().size(), 3u);
    EXPECT_EQ(w.ads->banners()[1].pixels, Vec2(400, 70)) << "same tag replaces";
    // Takes away the primary network's ordinary banner and leaves its native one, which is the one
    // left below.
    w.ads->primary().hideBanner();
    w.ads->second().hideBanner();
    ASSERT_EQ(w.ads->banners().size(), 1u);
    EXPECT_TRUE(w.ads->banners()[0].native);

    log::mark();
    // A width of zero is refused with one log line, and the banner already showing is not touched.
    w.ads->primary().showNativeBanner("unit-n", Vec2(0, 70), AdPosition::Top, "zero");
    EXPECT_EQ(logLinesWith({"zero", "refused"}).size(), 1u);
    EXPECT_EQ(w.ads->banners().size(), 1u);
}

TEST(AdServicesTest, ACardCountsDownOnUnscaledTimeBeforeItsCloseMarkTakesAPress) {
    AdWorld w;
    w.startUp();
    w.world.setTimeScale(0);  // a paused game still counts the advert down
    ASSERT_TRUE(w.ads->primary().showInterstitial());
    ASSERT_TRUE(w.ads->card());
    EXPECT_FLOAT_EQ(w.ads->card()->countdown, adCardCountdown("interstitial"));
    // A press during the countdown does nothing and says so by returning false.
    EXPECT_FALSE(w.ads->pressClose());
    // Sixty frames of 1/60 s make one second, so the countdown must be one second lower, within
    // rounding.
    for (int i = 0; i < 60; ++i) w.world.runFrame(1.0f / 60);
    EXPECT_NEAR(w.ads->card()->countdown, adCardCountdown("interstitial") - 1.f, 1e-3);
    EXPECT_FALSE(w.ads->pressClose());
    // Another 200 frames, about 3.3 s, are enough to finish an interstitial's countdown.
    for (int i = 0; i < 200; ++i) w.world.runFrame(1.0f / 60);
    EXPECT_TRUE(w.ads->card()->closable());
    EXPECT_TRUE(w.ads->pressClose());
    EXPECT_FALSE(w.ads->card());
    // Videos count longer than interstitials.
    EXPECT_GT(adCardCountdown("rewarded video"), adCardCountdown("interstitial"));
}

namespace {

// What a level does every frame: counts its frames, walks while W is held, counts a 1 s delay.
class Level : public Behaviour {
    DS_CLASS(Level)
    int frames = 0;
    // Stays 0 for the whole test: it would count if a key held under the card reached the game.
    int walkFrames = 0;
    int ticks = 0;
    void update() override {
        ++frames;
        // Needs an Input system in the world, which the test adds before it creates the level.
        if (Input::current()->key(Key::W)) ++walkFrames;
    }
    void Tick() { ++ticks; }
};
void Level::describe(ClassInfo<Level>& c) { c.method("Tick", &Level::Tick); }
DS_REGISTER(Level)

}  // namespace

TEST(Ads, AFullScreenCardSuspendsTheGameUntilItIsClosed) {
    // A card put up from inside the game (a pause's interstitial) takes the device: no game frame,
    // no game time, no key reaches the game under it, the time scale is left alone; the game runs
    // again as it was once the card is closed, whatever was held under it let go.
    AdWorld a;
    Input& in = a.world.addSystem(std::make_unique<Input>());
    auto& level = a.world.createWith<Level>("level");
    level.invoke(&Level::Tick, 1.f);
    // Half a second of the one-second delay passes here, and the other half must still be left
    // after the card closes.
    for (int i = 0; i < 30; ++i) a.world.runFrame(1.f / 60);
    a.ads->primary().requestInterstitial("unit");
    ASSERT_TRUE(a.ads->primary().showInterstitial());  // the request returns at once
    const int framesBefore = level.frames;
    // Both clocks are noted, because a suspended game must stop its unscaled time too, unlike one
    // paused by time scale 0.
    const double timeBefore = a.world.time().time, realBefore = a.world.time().unscaledTime;
    // Pressed while the card is up and never released by the test, so letting it go is up to the
    // services and the input.
    in.injectKey(Key::W, true);
    // Four seconds: longer than the card's countdown and far longer than the half second left on
    // the delay, so a delay still running would show up in ticks.
    for (int i = 0; i < 60 * 4; ++i) a.world.runFrame(1.f / 60);
    EXPECT_TRUE(a.world.suspended());
    EXPECT_EQ(level.frames, framesBefore);
    EXPECT_EQ(level.walkFrames, 0);
    EXPECT_EQ(level.ticks, 0) << "half a second of the delay was left when the card went up";
    EXPECT_DOUBLE_EQ(a.world.time().time, timeBefore);
    EXPECT_DOUBLE_EQ(a.world.time().unscaledTime, realBefore);
    EXPECT_FLOAT_EQ(a.world.timeScale(), 1.f);
    ASSERT_TRUE(a.ads->card()->closable()) << "the card counts down while the game is suspended";
    ASSERT_TRUE(a.ads->pressClose());
    in.injectKey(Key::E, true);  // pressed just after the close: that one is the game's
    // The first frame after the close. It must drop W, which was held under the card, and still
    // deliver E, which was pressed after it closed.
    a.world.runFrame(1.f / 60);
    EXPECT_TRUE(in.keyDown(Key::E));
    EXPECT_FALSE(a.world.suspended());
    EXPECT_EQ(level.frames, framesBefore + 1);
    EXPECT_FALSE(in.key(Key::W)) << "a key held under the card is let go";
    // The game sees an ordinary release of W on this frame, though it never saw the press.
    EXPECT_TRUE(in.keyUp(Key::W));
    // With the frame above this makes 33 frames, 0.55 s, just past the half second that was left,
    // so the delay ends once.
    for (int i = 0; i < 32; ++i) a.world.runFrame(1.f / 60);
    EXPECT_EQ(level.ticks, 1);
    EXPECT_EQ(level.walkFrames, 0);
}
