#pragma once
// The warden's car. Besides its zones it holds the cash counter: rewards count "Cash" up a few
// coins a frame, and the coins fly to the cash display.
#include "platform/core/world.hpp"

class TrafficGameManager;

class CarConditioner : public ds::Behaviour {
    DS_CLASS(CarConditioner)

    static CarConditioner* instance();

    ds::Handle<TrafficGameManager> gamePlay;
    bool CoinAni_ = false;

    // "Cash", or 100 when it was never stored.
    int PlayerCash() const;
    void setPlayerCash(int value);

    void AddCash(int reward);
    void CoinAni();

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    ds::Routine addCash(int reward);
    static ds::Handle<CarConditioner> instance_;
};
