#include "warden/car_conditioner.hpp"

#include <algorithm>

#include "platform/services/prefs.hpp"
#include "platform/ui/text.hpp"
#include "state/keys.hpp"
#include "warden/traffic_game_manager.hpp"

ds::Handle<CarConditioner> CarConditioner::instance_;

CarConditioner* CarConditioner::instance() { return instance_.get(); }

void CarConditioner::start() {
    // The car's first active frame.
    instance_ = this;
    gamePlay = TrafficGameManager::instance();
}

void CarConditioner::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void CarConditioner::update() {
    if (CoinAni_) CoinAni();
}

int CarConditioner::PlayerCash() const { return ds::Prefs::getInt(keys::Cash, 100); }
void CarConditioner::setPlayerCash(int value) { ds::Prefs::setInt(keys::Cash, value); }

void CarConditioner::AddCash(int reward) { startRoutine(addCash(reward)); }

ds::Routine CarConditioner::addCash(int r) {
    while (r > 0) {
        co_await ds::nextFrame();
        const int step = r >= 6 ? 5 : 1;
        setPlayerCash(PlayerCash() + step);
        r -= step;
        gamePlay->Cash->setText(std::to_string(PlayerCash()));
    }
}

void CarConditioner::CoinAni() {
    TrafficGameManager& gm = *gamePlay;
    const ds::Vec3 target = gm.Cash->transform().position();
    const float f = std::min(1.f, ds::Time::deltaTime() * 1.5f);
    for (std::size_t i = 0; i < 5 && i < gm.Coins.size(); ++i) {
        ds::Transform& coin = gm.Coins[i]->transform();
        coin.setPosition(coin.position() + (target - coin.position()) * f);
        gm.Coins[i]->setActive(true);
    }
}

void CarConditioner::describe(ds::ClassInfo<CarConditioner>& c) {
    c.field("CoinAni_", &CarConditioner::CoinAni_).method("AddCash", &CarConditioner::AddCash);
}
DS_REGISTER(CarConditioner)
