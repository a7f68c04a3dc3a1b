/*
 * Turns slots of a shared overlay on and off together with this object. Both callbacks go through
 * one helper, which looks the overlay up and reads the banner style afresh on each call.
 */
#include "ads/native_ads_controller.hpp"

#include "ads/ad_flags.hpp"
#include "platform/core/world.hpp"
#include "state/keys.hpp"

void NativeAdsController::showSlots(bool show) {
    // Inactive children count too: the slots start hidden.
    ds::Object* overlay = ds::World::current()->find("2");
    // A scene without the overlay is allowed: nothing changes.
    if (!overlay) return;
    auto& t = overlay->transform();
    auto set = [&](std::size_t i) {
        // An overlay with fewer children than expected skips the missing slots instead of indexing
        // past the end.
        if (i < t.childCount()) t.child(i).object().setActive(show);
    };
    if (adflags::get(keys::banner) == 0) {
        set(0);
        set(1);
    } else {
        set(2);
    }
}

void NativeAdsController::onEnable() { showSlots(true); }
void NativeAdsController::onDisable() { showSlots(false); }
void NativeAdsController::NextScene() { ds::World::current()->loadScene("Test"); }

void NativeAdsController::describe(ds::ClassInfo<NativeAdsController>& c) {
    c.method("NextScene", &NativeAdsController::NextScene);
}

DS_REGISTER(NativeAdsController)
