/*
 * Starts native adverts and holds one event listener from start until destruction, with listener_
 * as its handle and 0 meaning none.
 */
#include "ads/tarvo_native.hpp"

#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"

void TarvoNative::start() {
    auto* ads = ds::AdServices::current();
    if (!ads) return;
    ads->primary().startNative();
    if (listener_) return;
    listener_ = ads->addListener([](const ds::AdEvent& e) {
        // TarvoScript's listener skips this same kind, so a native banner event is not logged
        // twice.
        if (e.network != ds::AdNetwork::Primary || e.kind != "native banner") return;
        ds::log::info("native banners: {} {}{}", e.kind, ds::adEventName(e.type), e.unit.empty() ? "" : " (" + e.unit + ")");
    });
}

void TarvoNative::onDestroy() {
    if (listener_)
        if (auto* ads = ds::AdServices::current()) ads->removeListener(listener_);
    listener_ = 0;
}

void TarvoNative::describe(ds::ClassInfo<TarvoNative>&) {}

DS_REGISTER(TarvoNative)
