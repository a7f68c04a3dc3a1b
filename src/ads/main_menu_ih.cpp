#include "ads/main_menu_ih.hpp"

#include "ads/ad_flags.hpp"
#include "ads/adds_calling.hpp"
#include "platform/core/world.hpp"
#include "platform/scene/resources.hpp"
#include "state/keys.hpp"

namespace {
// The native-ad overlay's three slots: children 0, 1 and 2 of the object named "2".
void hideOverlaySlots() {
    ds::Object* overlay = ds::World::current()->find("2");
    if (!overlay) return;
    auto& t = overlay->transform();
    for (std::size_t i = 0; i < 3 && i < t.childCount(); ++i) t.child(i).object().setActive(false);
}
}  // namespace

void MainMenuIH::start() {
    shown_ = true;
    ds::Resources::instantiate("Big");
    ds::Resources::instantiate("Inhouse_Ads");
    if (adflags::get(keys::AmazonAds) == 1) ds::Resources::instantiate("AdC");
}

void MainMenuIH::onDisable() {
    // Hidden before the player ever saw it (the first run's settings come first): not a close.
    if (!shown_) return;
    applyTopBannerRule();
    adflags::set(keys::POP, 1);
    hideOverlaySlots();
}

void MainMenuIH::describe(ds::ClassInfo<MainMenuIH>&) {}

DS_REGISTER(MainMenuIH)
