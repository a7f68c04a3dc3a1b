/*
 * Keeps the pretend state behind the four advertising networks and turns their calls into a card,
 * banners, log lines and queued events. Each network object holds only its own request flags and
 * works through the shared AdServices, which owns the fill settings, the one full-screen card, the
 * banner list, the record of shows and the event queue. A request sets a flag and queues an event;
 * showing checks that flag against the current fill, then goes through showCard or putBanner,
 * which also write the record. Listeners hear nothing during a request: events wait in the queue
 * until deliverEvents runs, which input does after counting the card down.
 */
#include "platform/services/ads.hpp"

#include <sstream>

#include "platform/core/detail/bounded_json.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "platform/core/log.hpp"
#include "platform/services/asset_paths.hpp"

namespace ds {
namespace {

// Upper bound on the shows held in memory; record drops the oldest half when the list reaches it.
constexpr std::size_t kMaxShowsKept = 10000;
// Indexed by the AdNetwork value, so the order here and in the titles below must follow the enum.
// These names are also what the fill file and the fill option are matched against.
constexpr const char* kNetworkNames[kAdNetworkCount] = {"primary", "second", "third", "video"};
constexpr const char* kNetworkTitles[kAdNetworkCount] = {"Primary network", "Second network", "Third network",
                                                          "Video network"};

// Strips spaces and tabs only, and returns a view into the caller's text. Testing for empty first
// lets a blank item shrink to an empty view instead of reading past its end.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The match is exact and case-sensitive. The empty optional lets callers tell a misspelt word from
// a valid "empty", which gives false.
std::optional<bool> fillFromWord(std::string_view w) {
    if (w == "ready") return true;
    if (w == "empty") return false;
    return std::nullopt;
}

const char* sizeName(BannerSize s) {
    switch (s) {
        case BannerSize::Smart: return "smart";
        case BannerSize::Standard: return "standard";
        case BannerSize::Custom: return "custom";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a new enumerator is not handled.
    return "?";
}

}  // namespace

const char* adNetworkName(AdNetwork n) { return kNetworkNames[static_cast<int>(n)]; }

// Case-sensitive lookup over the same table adNetworkName reads. "all" is not a network name and
// gives nullopt; parseFillOption handles that word itself.
std::optional<AdNetwork> adNetworkFromName(std::string_view name) {
    for (int i = 0; i < kAdNetworkCount; ++i)
        if (name == kNetworkNames[i]) return static_cast<AdNetwork>(i);
    return std::nullopt;
}

const char* adPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::Center: return "center";
        case AdPosition::TopLeft: return "top-left";
        case AdPosition::TopRight: return "top-right";
        case AdPosition::BottomLeft: return "bottom-left";
        case AdPosition::BottomRight: return "bottom-right";
        case AdPosition::MiddleLeft: return "middle-left";
        case AdPosition::MiddleRight: return "middle-right";
    }
    return "?";
}

const char* adEventName(AdEventType t) {
    switch (t) {
        case AdEventType::Loaded: return "loaded";
        case AdEventType::FailedToLoad: return "failed to load";
        case AdEventType::Opening: return "opening";
        case AdEventType::Closed: return "closed";
        case AdEventType::Shown: return "shown";
    }
    return "?";
}

// --- primary -------------------------------------------------------------------------------------

void PrimaryAdNetwork::requestInterstitial(std::string unit) {
    // The request is remembered even when the fill is empty. If the fill turns ready later,
    // interstitialLoaded becomes true without a new request, though no second Loaded event is
    // queued for it.
    interstitialRequested_ = true;
    interstitialUnit_ = std::move(unit);
    s_.notify(AdNetwork::Primary, "interstitial", s_.ready(AdNetwork::Primary) ? AdEventType::Loaded : AdEventType::FailedToLoad,
              interstitialUnit_);
}

// Worked out on each call instead of stored, so a change of fill takes effect at once in both
// directions.
bool PrimaryAdNetwork::interstitialLoaded() const { return interstitialRequested_ && s_.ready(AdNetwork::Primary); }

bool PrimaryAdNetwork::showInterstitial() {
    if (!interstitialLoaded()) return false;
    // Uses up the request, so a second show returns false until requestInterstitial is called
    // again.
    interstitialRequested_ = false;
    s_.showCard(AdNetwork::Primary, "interstitial", interstitialUnit_);
    return true;
}

void PrimaryAdNetwork::showBanner(std::string unit, BannerSize size, AdPosition position) {
    // The old banner goes before the fill is checked, so a failed load leaves no plain banner of
    // this network up. Native banners are not touched.
    s_.removeBanners(AdNetwork::Primary, false, {});
    if (!s_.ready(AdNetwork::Primary)) {
        s_.notify(AdNetwork::Primary, "banner", AdEventType::FailedToLoad, unit);
        return;
    }
    Banner b;
    b.network = AdNetwork::Primary;
    b.unit = std::move(unit);
    b.size = size;
    b.position = position;
    // Must come before the move below, which would leave b.unit without its text.
    s_.notify(AdNetwork::Primary, "banner", AdEventType::Loaded, b.unit);
    s_.putBanner(std::move(b));
}

void PrimaryAdNetwork::hideBanner() { s_.removeBanners(AdNetwork::Primary, false, {}); }

bool PrimaryAdNetwork::bannerShowing() const {
    return std::any_of(s_.banners_.begin(), s_.banners_.end(),
                       [](const Banner& b) { return b.network == AdNetwork::Primary && !b.native; });
}

void PrimaryAdNetwork::startNative() {
    if (!nativeStarted_) log::info("ads: primary native-banner SDK started");
    nativeStarted_ = true;
}

void PrimaryAdNetwork::showNativeBanner(std::string unit, Vec2 pixels, AdPosition position, std::string tag) {
    // Written as a negated test so that NaN sizes are refused too, since every comparison with NaN
    // is false. Returning here leaves a banner already shown under the same tag in place and
    // queues no event.
    if (!(pixels.x > 0 && pixels.y > 0)) {
        log::error("ads: native banner \"{}\" of size {} x {} refused: the size must be positive", tag, pixels.x, pixels.y);
        return;
    }
    Banner b;
    b.size = BannerSize::Custom;
    b.pixels = pixels;
    placeNative(std::move(b), std::move(unit), position, std::move(tag));
}

void PrimaryAdNetwork::showNativeBanner(std::string unit, BannerSize size, AdPosition position, std::string tag) {
    Banner b;
    b.size = size;
    placeNative(std::move(b), std::move(unit), position, std::move(tag));
}

// Common end of both showNativeBanner overloads, which fill in only the size. A banner with the
// same tag is removed first, even if the new one then fails to load; banners with other tags stay.
void PrimaryAdNetwork::placeNative(Banner b, std::string unit, AdPosition position, std::string tag) {
    s_.removeBanners(AdNetwork::Primary, true, tag);
    if (!s_.ready(AdNetwork::Primary)) {
        s_.notify(AdNetwork::Primary, "native banner", AdEventType::FailedToLoad, unit);
        return;
    }
    b.network = AdNetwork::Primary;
    b.native = true;
    b.unit = std::move(unit);
    b.position = position;
    b.tag = std::move(tag);
    s_.notify(AdNetwork::Primary, "native banner", AdEventType::Loaded, b.unit);
    s_.putBanner(std::move(b));
}

void PrimaryAdNetwork::hideNativeBanner(std::string_view tag) { s_.removeBanners(AdNetwork::Primary, true, tag); }

// --- second --------------------------------------------------------------------------------------

void SecondAdNetwork::start(std::string appKey) {
    // An empty key does not stop the network from starting; it is only mentioned in the log.
    started_ = true;
    log::info("ads: second network started{}", appKey.empty() ? " (no application key set)" : "");
}

void SecondAdNetwork::loadInterstitial() {
    // Remembered even before start(). Loading first queues FailedToLoad, yet once start() has been
    // called and the fill is ready, interstitialReady returns true for that same request.
    interstitialRequested_ = true;
    bool ok = started_ && s_.ready(AdNetwork::Second);
    s_.notify(AdNetwork::Second, "interstitial", ok ? AdEventType::Loaded : AdEventType::FailedToLoad, {});
}

bool SecondAdNetwork::interstitialReady() const {
    return started_ && interstitialRequested_ && s_.ready(AdNetwork::Second);
}

bool SecondAdNetwork::showInterstitial() {
    if (!interstitialReady()) return false;
    interstitialRequested_ = false;
    s_.showCard(AdNetwork::Second, "interstitial", {});
    return true;
}

// No request flag is involved, so showing a rewarded video uses nothing up and it stays available
// while the fill is ready.
bool SecondAdNetwork::rewardedVideoAvailable() const { return started_ && s_.ready(AdNetwork::Second); }

bool SecondAdNetwork::showRewardedVideo() {
    if (!rewardedVideoAvailable()) return false;
    s_.showCard(AdNetwork::Second, "rewarded video", {});
    return true;
}

void SecondAdNetwork::showBanner(BannerSize size, AdPosition position) {
    s_.removeBanners(AdNetwork::Second, false, {});
    if (!started_ || !s_.ready(AdNetwork::Second)) {
        s_.notify(AdNetwork::Second, "banner", AdEventType::FailedToLoad, {});
        return;
    }
    Banner b;
    b.network = AdNetwork::Second;
    b.size = size;
    b.position = position;
    s_.notify(AdNetwork::Second, "banner", AdEventType::Loaded, {});
    s_.putBanner(std::move(b));
}

void SecondAdNetwork::hideBanner() { s_.removeBanners(AdNetwork::Second, false, {}); }

bool SecondAdNetwork::bannerShowing() const {
    // No test of the native flag is needed, because this network's showBanner leaves it false.
    return std::any_of(s_.banners_.begin(), s_.banners_.end(), [](const Banner& b) { return b.network == AdNetwork::Second; });
}

// --- third ---------------------------------------------------------------------------------------

void ThirdAdNetwork::start(std::string sdkKey) {
    started_ = true;
    log::info("ads: third network started{}", sdkKey.empty() ? " (no SDK key set)" : "");
}

void ThirdAdNetwork::preloadInterstitial() {
    // Kept apart from incentivised_, so showing one kind of advert does not use up the other.
    preloaded_ = true;
    bool ok = started_ && s_.ready(AdNetwork::Third);
    s_.notify(AdNetwork::Third, "interstitial", ok ? AdEventType::Loaded : AdEventType::FailedToLoad, {});
}

bool ThirdAdNetwork::hasPreloadedInterstitial() const { return started_ && preloaded_ && s_.ready(AdNetwork::Third); }

bool ThirdAdNetwork::showPreloadedInterstitial() {
    if (!hasPreloadedInterstitial()) return false;
    preloaded_ = false;
    s_.showCard(AdNetwork::Third, "interstitial", {});
    return true;
}

void ThirdAdNetwork::loadIncentivised() {
    incentivised_ = true;
    bool ok = started_ && s_.ready(AdNetwork::Third);
    s_.notify(AdNetwork::Third, "incentivised interstitial", ok ? AdEventType::Loaded : AdEventType::FailedToLoad, {});
}

bool ThirdAdNetwork::incentivisedReady() const { return started_ && incentivised_ && s_.ready(AdNetwork::Third); }

bool ThirdAdNetwork::showIncentivised() {
    if (!incentivisedReady()) return false;
    incentivised_ = false;
    s_.showCard(AdNetwork::Third, "incentivised interstitial", {});
    return true;
}

// --- video ---------------------------------------------------------------------------------------

void VideoAdNetwork::initialize(std::string gameId) {
    initialized_ = true;
    log::info("ads: video network initialised{}", gameId.empty() ? " (no game identifier set)" : "");
}

bool VideoAdNetwork::isReady(std::string_view placement) const {
    // An empty placement name is never ready. Showing a placement uses up no request, so it can be
    // shown again while the fill lasts.
    return !placement.empty() && s_.ready(AdNetwork::Video);
}

bool VideoAdNetwork::show(std::string_view placement) {
    if (!isReady(placement)) return false;
    s_.showCard(AdNetwork::Video, "video", std::string(placement));
    return true;
}

// --- services ------------------------------------------------------------------------------------

AdServices::AdServices() : AdServices(Options{}) {}

AdServices::AdServices(Options options) {
    // A file given in the options replaces the search for ads.json, even if reading it then fails.
    // With neither file, the fills keep their initial value of ready.
    if (options.fillFile) loadFillFile(*options.fillFile);
    else if (auto f = findAsset("ads.json")) loadFillFile(*f);
}

AdServices* AdServices::current() {
    World* w = World::current();
    return w ? w->system<AdServices>() : nullptr;
}

// Queues no event; requests already made see the new value the next time they ask ready().
void AdServices::setFill(AdNetwork n, bool ready) {
    fill_[static_cast<int>(n)] = ready;
    log::info("ads: {} network fill is {}", adNetworkName(n), ready ? "ready" : "empty");
}

std::string AdServices::setFill(std::string_view network, bool ready) {
    auto n = adNetworkFromName(network);
    if (!n) return fmt::format("unknown ad network \"{}\" (primary, second, third or video)", network);
    setFill(*n, ready);
    return {};
}

namespace {

// "primary=ready,video=empty" as (network index or -1 for all, fill) pairs; the error when malformed.
std::string parseFillOption(std::string_view option, std::vector<std::pair<int, bool>>& changes) {
    // Walks the comma-separated items from the left. "primary=ready, video=empty" yields (0, true)
    // and (3, false), the blank after the comma being trimmed. Items found before an error stay in
    // changes, so callers must ignore the list when the returned text is not empty.
    std::string_view rest = option;
    while (true) {
        // On the last item this is npos, and substr then takes everything left. An empty option or
        // a trailing comma yields an empty item, which fails the test for '=' below.
        std::size_t comma = rest.find(',');
        std::string_view item = trim(rest.substr(0, comma));
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return fmt::format("ad fill \"{}\": expected NETWORK=ready|empty, got \"{}\"", option, item);
        std::string_view name = trim(item.substr(0, eq)), word = trim(item.substr(eq + 1));
        auto fill = fillFromWord(word);
        if (!fill) return fmt::format("ad fill \"{}\": \"{}\" is neither ready nor empty", option, word);
        // -1 stands for every network, since real indexes start at 0.
        if (name == "all") changes.emplace_back(-1, *fill);
        else if (auto n = adNetworkFromName(name)) changes.emplace_back(static_cast<int>(*n), *fill);
        else return fmt::format("ad fill \"{}\": unknown network \"{}\" (primary, second, third, video or all)", option, name);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return {};
}

}  // namespace

std::string AdServices::checkFillOption(std::string_view option) {
    // Filled by the parser and thrown away; only the error text matters here.
    std::vector<std::pair<int, bool>> changes;
    return parseFillOption(option, changes);
}

std::string AdServices::applyFillOption(std::string_view option) {
    std::vector<std::pair<int, bool>> changes;  // network index (-1: all), fill
    // The whole option is parsed before anything is set, so an error in a later item leaves every
    // fill unchanged.
    if (std::string e = parseFillOption(option, changes); !e.empty()) return e;
    // Applied in written order, so later items win: "all=empty,video=ready" leaves only the video
    // network ready.
    for (auto [i, fill] : changes) {
        if (i < 0)
            for (int k = 0; k < kAdNetworkCount; ++k) setFill(static_cast<AdNetwork>(k), fill);
        else setFill(static_cast<AdNetwork>(i), fill);
    }
    return {};
}

bool AdServices::loadFillFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::error("ads: {} cannot be read; every network stays as it was", file.string());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j;
    try {
        j = detail::parseBoundedJson(text.str());
    } catch (const detail::BoundedJsonError& e) {
        log::error("ads: {}: parse error: {}; every network stays as it was", file.string(), e.what());
        return false;
    }
    // The order of these tests matters: j is not const, so j["fill"] on a missing key would insert
    // a null instead of reporting it.
    if (!j.is_object() || !j.contains("fill") || !j["fill"].is_object()) {
        log::error("ads: {}: expected {{\"fill\": {{\"NETWORK\": \"ready\" or \"empty\", ...}}}}", file.string());
        return false;
    }
    bool ok = true;
    for (const auto& [name, value] : j["fill"].items()) {
        auto n = adNetworkFromName(name);
        // The type is checked first because get<std::string>() throws on a number or boolean; such
        // values end up as nullopt and are reported below.
        std::optional<bool> fill = value.is_string() ? fillFromWord(value.get<std::string>()) : std::nullopt;
        if (!n) {
            log::error("ads: {}: unknown network \"{}\" (primary, second, third or video)", file.string(), name);
            ok = false;
        } else if (!fill) {
            log::error("ads: {}: fill of \"{}\" is {}, expected \"ready\" or \"empty\"", file.string(), name, value.dump());
            ok = false;
        } else {
            // Good entries take effect even when others in the file are bad, in which case the
            // result is still false.
            fill_[static_cast<int>(*n)] = *fill;
        }
    }
    return ok;
}

void AdServices::showCard(AdNetwork n, std::string kind, std::string unit) {
    // A full-screen advert covers the one before it.
    if (card_) closeCard();
    // Any earlier card has been closed by now, so its closing event is queued ahead of this card's
    // Opening. The strings are copied because record and notify below still need them.
    AdCard c;
    c.network = n;
    c.title = fmt::format("{} {}", kNetworkTitles[static_cast<int>(n)], kind);
    c.kind = kind;
    c.unit = unit;
    c.countdown = adCardCountdown(kind);
    card_ = std::move(c);
    record(n, kind, unit);
    notify(n, kind, AdEventType::Opening, unit);
}

float adCardCountdown(std::string_view kind) {
    if (kind == "interstitial") return 3.f;
    return 5.f;  // rewarded and incentivised videos, video placements
}

void AdServices::input(World& w) {
    // Unscaled time keeps the countdown going when the game's time scale is zero. The clamp stops
    // it at exactly 0, which closable() accepts.
    if (card_ && card_->countdown > 0) card_->countdown = std::max(0.f, card_->countdown - w.time().unscaledDeltaTime);
    deliverEvents();
}

void AdServices::whileSuspended(World&, float unscaledDt) {
    if (card_ && card_->countdown > 0) card_->countdown = std::max(0.f, card_->countdown - unscaledDt);
}

bool AdServices::pressClose() {
    // Refuses a press while time remains; closeCard itself has no such check and can be called at
    // any moment.
    if (!card_ || !card_->closable()) return false;
    closeCard();
    return true;
}

void AdServices::closeCard() {
    if (!card_) return;
    // Moved out before the reset, because the event below still needs the card's network, kind and
    // unit. Once card_ is empty, suspendsGame() returns false. The video network reports Shown
    // where the others report Closed.
    AdCard c = std::move(*card_);
    card_.reset();
    notify(c.network, c.kind, c.network == AdNetwork::Video ? AdEventType::Shown : AdEventType::Closed, c.unit);
}

void AdServices::putBanner(Banner b) {
    std::string kind = b.native ? "native banner" : "banner";
    // Builds the log detail, such as "standard at bottom"; the pixel size is used only for Custom,
    // where the size has no name.
    std::string where = fmt::format("{} at {}", b.size == BannerSize::Custom ? fmt::format("{} x {}", b.pixels.x, b.pixels.y) : sizeName(b.size),
                                    adPositionName(b.position));
    if (!b.tag.empty()) where += fmt::format(", tag \"{}\"", b.tag);
    // Records the show from b's strings before the move below hands them to the list.
    record(b.network, kind, b.unit, b.tag, where);
    banners_.push_back(std::move(b));
}

void AdServices::removeBanners(AdNetwork n, bool native, std::string_view tag) {
    // Native banners are matched by tag as well, so several can coexist; for plain banners the tag
    // is ignored and all of that network's go. Finding no match is harmless and queues no event.
    std::erase_if(banners_, [&](const Banner& b) { return b.network == n && b.native == native && (!native || b.tag == tag); });
}

void AdServices::record(AdNetwork n, std::string kind, std::string unit, std::string tag, std::string_view detail) {
    // Collects the optional parts for the log; with both a unit and a detail they are joined by a
    // comma, and with neither the brackets are left out.
    std::string extra;
    if (!unit.empty()) extra += fmt::format("unit \"{}\"", unit);
    if (!detail.empty()) extra += fmt::format("{}{}", extra.empty() ? "" : ", ", detail);
    log::info("ads: {} {} shown{}", adNetworkName(n), kind, extra.empty() ? "" : " (" + extra + ")");
    // Dropping half at once avoids shifting the whole list on every later call. At 10000 entries
    // the oldest 5000 go, and the new one makes 5001.
    if (shows_.size() >= kMaxShowsKept) shows_.erase(shows_.begin(), shows_.begin() + kMaxShowsKept / 2);
    // The strings are moved only here, after the log line has read them.
    shows_.push_back({n, std::move(kind), std::move(unit), std::move(tag)});
}

void AdServices::notify(AdNetwork n, std::string kind, AdEventType type, std::string unit) {
    // Only queues, so no listener runs in the middle of a request or while a card or banner is
    // being changed.
    events_.push_back({n, std::move(kind), type, std::move(unit)});
}

int AdServices::addListener(std::function<void(const AdEvent&)> listener) {
    // Ids start at 1 and count up without reuse, so an old id cannot remove a listener added
    // later.
    listeners_.emplace_back(++lastListener_, std::move(listener));
    return lastListener_;
}

void AdServices::removeListener(int id) {
    // An id that is not in the list removes nothing.
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void AdServices::deliverEvents() {
    // Handlers may request more adverts (those wait for the next delivery) or remove listeners.
    std::vector<AdEvent> batch;
    // Leaves events_ empty before any handler runs, so new requests append to it without
    // disturbing the loop over batch.
    batch.swap(events_);
    for (const auto& e : batch) {
        log::debug("ads: {} {} {}", adNetworkName(e.network), e.kind, adEventName(e.type));
        // A handler may change listeners_, which would invalidate iterators and could destroy the
        // function being run, so the loop walks a copy. The copy is taken anew for each event: a
        // listener added during one event hears the next one in the same batch.
        auto listeners = listeners_;
        for (const auto& [id, fn] : listeners) {
            // The copy may still hold a listener that an earlier handler has just removed.
            // Checking the live list keeps it from being called after its captured objects are
            // gone.
            bool still = std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; });
            if (still && fn) fn(e);
        }
    }
}

}  // namespace ds
