#pragma once
// Stand-ins for the advertising networks the ad facade calls. Nothing goes over the network:
// each network has a fill setting (ready: its adverts load and can be shown; empty: nothing
// loads), every request returns at once, and showing an advert is written to the log and to an
// in-memory record, and puts up the advert card that the window build draws over the screen.
//
// Fill settings come from assets/ads.json ({"fill": {"primary": "ready", "video": "empty"}}),
// then the command line (applyFillOption), then the automation driver (setFill).
//
// What "loaded" means here: an advert that was requested (created and loaded, preloaded) is
// loaded while its network's fill is ready, and a fill that turns ready later fills the requests
// already made. Showing an interstitial uses it up: the next one must be requested again.
// Notifications (loaded, failed to load, opening, closed, ...) are queued and delivered to the
// listener at the start of the next frame, as an SDK calls back later on the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/world.hpp"

namespace ds {

enum class AdNetwork { Primary, Second, Third, Video };
inline constexpr int kAdNetworkCount = 4;
const char* adNetworkName(AdNetwork n);  // "primary", "second", "third", "video"
std::optional<AdNetwork> adNetworkFromName(std::string_view name);

enum class BannerSize { Smart, Standard, Custom };
enum class AdPosition { Top, Bottom, Center, TopLeft, TopRight, BottomLeft, BottomRight, MiddleLeft, MiddleRight };
const char* adPositionName(AdPosition p);

// What the window build draws: a full-screen advert with a countdown, then a close mark. While it
// shows, the game is suspended (no game frame, no input, no game time); the request that put it up
// has returned at once, and nothing in the game waits for it. The countdown runs on real time.
struct AdCard {
    AdNetwork network = AdNetwork::Primary;
    std::string kind;   // "interstitial", "rewarded video", "incentivised interstitial", "video"
    std::string title;  // "Primary network interstitial"
    std::string unit;   // unit identifier or placement name
    float countdown = 0;  // seconds left before the close mark takes a press
    bool closable() const { return countdown <= 0; }
};
// Seconds a card counts down before it can be closed: interstitials are short, videos longer.
float adCardCountdown(std::string_view kind);

struct Banner {
    AdNetwork network = AdNetwork::Primary;
    bool native = false;  // from the native-banner SDK
    std::string unit;
    BannerSize size = BannerSize::Standard;
    Vec2 pixels{0};  // for Custom: the size asked for
    AdPosition position = AdPosition::Top;
    std::string tag;  // native banners
};

// One advert shown (cards and banners alike).
struct AdShow {
    AdNetwork network = AdNetwork::Primary;
    std::string kind;  // as AdCard::kind, or "banner", "native banner"
    std::string unit;
    std::string tag;
};

enum class AdEventType { Loaded, FailedToLoad, Opening, Closed, Shown };
struct AdEvent {
    AdNetwork network = AdNetwork::Primary;
    std::string kind;
    AdEventType type = AdEventType::Loaded;
    std::string unit;
};
const char* adEventName(AdEventType t);

class AdServices;

// The primary network: interstitials, banners, and its native-banner SDK.
class PrimaryAdNetwork {
public:
    // Makes a new interstitial for the unit (dropping the current one) and loads it.
    void requestInterstitial(std::string unit);
    bool interstitialLoaded() const;
    // False (nothing shown) when none is loaded.
    bool showInterstitial();

    // A new banner view, loaded and shown; with the fill empty it fails to load (a FailedToLoad
    // notification) and nothing shows.
    void showBanner(std::string unit, BannerSize size, AdPosition position);
    void hideBanner();
    bool bannerShowing() const;

    void startNative();
    bool nativeStarted() const { return nativeStarted_; }
    // A native banner of a size in pixels, or a smart (full-width) one; a new one with the same
    // tag replaces it.
    void showNativeBanner(std::string unit, Vec2 pixels, AdPosition position, std::string tag);
    void showNativeBanner(std::string unit, BannerSize size, AdPosition position, std::string tag);
    void hideNativeBanner(std::string_view tag);

private:
    friend class AdServices;
    explicit PrimaryAdNetwork(AdServices& s) : s_(s) {}
    void placeNative(Banner b, std::string unit, AdPosition position, std::string tag);
    AdServices& s_;
    bool interstitialRequested_ = false;
    std::string interstitialUnit_;
    bool nativeStarted_ = false;
};

// The second network: rewarded videos (loaded by the SDK itself once started), interstitials,
// banners.
class SecondAdNetwork {
public:
    void start(std::string appKey);
    bool started() const { return started_; }
    void loadInterstitial();
    bool interstitialReady() const;
    bool showInterstitial();
    bool rewardedVideoAvailable() const;
    bool showRewardedVideo();
    void showBanner(BannerSize size, AdPosition position);
    void hideBanner();
    bool bannerShowing() const;

private:
    friend class AdServices;
    explicit SecondAdNetwork(AdServices& s) : s_(s) {}
    AdServices& s_;
    bool started_ = false;
    bool interstitialRequested_ = false;
};

// The third network: a preloaded interstitial and an incentivised one. Both need start() first.
class ThirdAdNetwork {
public:
    void start(std::string sdkKey);
    bool started() const { return started_; }
    void preloadInterstitial();
    bool hasPreloadedInterstitial() const;
    bool showPreloadedInterstitial();
    void loadIncentivised();
    bool incentivisedReady() const;
    bool showIncentivised();

private:
    friend class AdServices;
    explicit ThirdAdNetwork(AdServices& s) : s_(s) {}
    AdServices& s_;
    bool started_ = false;
    bool preloaded_ = false;
    bool incentivised_ = false;
};

// The video network: placements by name, each ready while the fill is.
class VideoAdNetwork {
public:
    static constexpr const char* kDefaultPlacement = "video";
    void initialize(std::string gameId);
    bool initialized() const { return initialized_; }
    bool isReady(std::string_view placement = kDefaultPlacement) const;
    // False (nothing shown) when the placement is not ready.
    bool show(std::string_view placement = kDefaultPlacement);

private:
    friend class AdServices;
    explicit VideoAdNetwork(AdServices& s) : s_(s) {}
    AdServices& s_;
    bool initialized_ = false;
};

class AdServices : public System {
public:
    struct Options {
        // The fill settings file; nullopt: ads.json in the asset folders (every network ready
        // when there is none).
        std::optional<std::filesystem::path> fillFile;
    };
    AdServices();
    explicit AdServices(Options options);
    AdServices(const AdServices&) = delete;
    AdServices& operator=(const AdServices&) = delete;

    // The current world's, or null.
    static AdServices* current();

    PrimaryAdNetwork& primary() { return primary_; }
    SecondAdNetwork& second() { return second_; }
    ThirdAdNetwork& third() { return third_; }
    VideoAdNetwork& video() { return video_; }

    // --- fill settings ---------------------------------------------------------------------------
    void setFill(AdNetwork n, bool ready);
    // By name, for the driver's `ads NETWORK ready|empty`: empty on success, else what is wrong.
    std::string setFill(std::string_view network, bool ready);
    bool ready(AdNetwork n) const { return fill_[static_cast<int>(n)]; }
    // "primary=empty,video=ready" or "all=empty" (the app's command-line option). Empty on
    // success; on an error nothing is changed.
    std::string applyFillOption(std::string_view option);
    // The same error applyFillOption would give, without changing anything (empty when good).
    static std::string checkFillOption(std::string_view option);
    // Reads {"fill": {...}}; a bad file or entry is logged (naming the file) and the rest kept.
    bool loadFillFile(const std::filesystem::path& file);

    // --- what shows ------------------------------------------------------------------------------
    const std::optional<AdCard>& card() const { return card_; }
    // The close mark of the card, once its countdown is over; false (the card stays) before.
    bool pressClose();
    // Takes the card down at once, countdown or not (a Closed notification follows).
    void closeCard();
    const std::vector<Banner>& banners() const { return banners_; }

    const std::vector<AdShow>& showsSinceMark() const { return shows_; }
    void mark() { shows_.clear(); }

    // --- notifications ---------------------------------------------------------------------------
    // Returns an id for removeListener; a listener must be removed before what it captures goes.
    int addListener(std::function<void(const AdEvent&)> listener);
    void removeListener(int id);
    // Delivers what is queued (also done at the start of every frame).
    void deliverEvents();
    // Counts the card down by the frame's unscaled time and delivers what is queued.
    void input(World& w) override;
    // The card takes the screen as a real full-screen advert does: the game is suspended under it
    // (its notifications wait for the game to run again), and only the card counts down.
    bool suspendsGame() const override { return card_.has_value(); }
    void whileSuspended(World& w, float unscaledDt) override;

private:
    friend class PrimaryAdNetwork;
    friend class SecondAdNetwork;
    friend class ThirdAdNetwork;
    friend class VideoAdNetwork;
    void showCard(AdNetwork n, std::string kind, std::string unit);
    void putBanner(Banner b);
    void removeBanners(AdNetwork n, bool native, std::string_view tag);
    void record(AdNetwork n, std::string kind, std::string unit, std::string tag = {}, std::string_view detail = {});
    void notify(AdNetwork n, std::string kind, AdEventType type, std::string unit);

    PrimaryAdNetwork primary_{*this};
    SecondAdNetwork second_{*this};
    ThirdAdNetwork third_{*this};
    VideoAdNetwork video_{*this};
    bool fill_[kAdNetworkCount] = {true, true, true, true};
    std::optional<AdCard> card_;
    std::vector<Banner> banners_;
    std::vector<AdShow> shows_;
    std::vector<AdEvent> events_;
    std::vector<std::pair<int, std::function<void(const AdEvent&)>>> listeners_;
    int lastListener_ = 0;
};

}  // namespace ds
