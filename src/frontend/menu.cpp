/*
 * Each button handler plays the click first, except the free-cash one, then acts through the
 * platform services. Play shows the panel and hands a percentage routine to the engine, while cash
 * lives in the saved preferences and is read afresh at each press. Scene handles are tested before
 * use, so an unset panel, label or sound is skipped.
 */
#include "frontend/menu.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/services/analytics.hpp"
#include "platform/services/build_settings.hpp"
#include "platform/services/prefs.hpp"
#include "platform/services/url_opener.hpp"
#include "state/keys.hpp"
#include "state/loading_screen.hpp"
#include "state/scene_names.hpp"

void Menu::start() {
    myAudio = object().getComponent<ds::AudioSource>();
    ds::Analytics::logScreenView("Main Menu");
}

void Menu::PlayAudio() {
    // Silent until start has filled the handle.
    if (ds::AudioSource* a = myAudio.get()) a->play();
}

void Menu::Play() {
    PlayAudio();
    if (ds::Object* l = loading.get()) l->setActive(true);
    startRoutine(Loading(std::string(scenes::TrafficLevelSelection)));
}

void Menu::MoreGames() {
    PlayAudio();
    ds::UrlOpener::open(ds::build::stores().moreGamesAddress);
}

void Menu::RateUs() {
    PlayAudio();
    const auto& s = ds::build::stores();
    ds::UrlOpener::open(std::string(s.detailsAddress) + std::string(s.packageId));
}

void Menu::FreeCash_Fun() {
    // A full purse stays full: the sum in 64 bits, held at the largest amount the store keeps.
    const int cash = static_cast<int>(std::min<std::int64_t>(std::int64_t{ds::Prefs::getInt(keys::Cash)} + kFreeCash,
                                                             std::numeric_limits<int>::max()));
    // With 2147483500 saved, the sum 2147483800 exceeds the int range, so 2147483647 is stored.
    ds::Prefs::setInt(keys::Cash, cash);
    if (ds::Text* t = CashText.get()) t->setText(std::to_string(cash));
}

ds::Routine Menu::Loading(std::string scene) {
    // Not a coroutine itself: it passes on the shared routine, which Play must start.
    return loadscreen::percentage(loadscreen::kTrafficMenu, LoadingText, std::move(scene));
}

void Menu::describe(ds::ClassInfo<Menu>& c) {
    using T = Menu;
    // myAudio is left out because start looks it up.
    c.inherits<ds::Behaviour>()
        .field("loading", &T::loading)
        .field("LoadingText", &T::LoadingText)
        .field("CashText", &T::CashText)
        .method("PlayAudio", &T::PlayAudio)
        .method("Play", &T::Play)
        .method("MoreGames", &T::MoreGames)
        .method("RateUs", &T::RateUs)
        .method("FreeCash_Fun", &T::FreeCash_Fun);
}
DS_REGISTER(Menu)
