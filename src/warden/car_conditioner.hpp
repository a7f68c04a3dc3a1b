#pragma once
// The warden's car: its stop points, water and the hits on the offender's car. It also holds the
// cash counter: rewards count "Cash" up a few coins a frame, and the coins fly to the cash display.
#include <climits>
#include <string>

#include "platform/core/world.hpp"
#include "platform/vehicle/ai_driver.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ui/text.hpp"

class TrafficGameManager;

class CarConditioner : public ds::Behaviour {
    DS_CLASS(CarConditioner)

    static CarConditioner* instance();

    ds::Handle<TrafficGameManager> gamePlay;
    bool CoinAni_ = false;

    ds::Handle<ds::Object> playerPos;  // where the warden stands after getting out
    ds::Handle<ds::Object> Lights;     // switched by the horn button
    int CountHits = 0;                 // hits on the offender's car
    float hitStall = 2.5f;             // seconds the offender's car stands after a hit
    ds::Handle<ds::Text> hitsText;
    ds::Handle<ds::Object> colObj;  // the stop point reached last
    std::string task1;

    // "Cash", or 100 when it was never stored.
    int PlayerCash() const;
    // What the cash display shows: the stored cash less what the count-up has still to show.
    int shownCash() const { return PlayerCash() - owed_; }
    void setPlayerCash(int value);

    void AddCash(int reward);
    void CoinAni();
    void colobj_False();
    void OffenderDrivesOn();

    // Cash added without wrapping: a full purse stays at the largest amount.
    static int cashPlus(int cash, int amount) {
        if (amount > 0 && cash > INT_MAX - amount) return INT_MAX;
        if (amount < 0 && cash < INT_MIN - amount) return INT_MIN;
        return cash + amount;
    }

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(ds::Collider& other) override;
    void onCollisionEnter(const ds::Collision& collision) override;

private:
    ds::Routine addCash(int reward);
    void showCash();
    void reachStop(ds::Object& stop);
    int owed_ = 0;  // what the running count-ups have still to show (it is in the store already)
    ds::Handle<ds::AIDriver> offender_;  // stalled by the last hit
    float offenderSpeed_ = 0;
    static ds::Handle<CarConditioner> instance_;
};

// The bikes: a stop point shows the get-off button and the level's next objective.
class BikeConditioner : public ds::Behaviour {
    DS_CLASS(BikeConditioner)

    static BikeConditioner* instance();

    ds::Handle<ds::Collider> ye;  // the stop point reached last
    std::string task1;

    void start() override;
    void onDestroy() override;
    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;

    void BikePlayerTransorf();

private:
    static ds::Handle<BikeConditioner> instance_;
};

// The sign truck of level 6: two way-points, each a short fixed camera shot; the second wins.
class TruckConditioner : public ds::Behaviour {
    DS_CLASS(TruckConditioner)

    void onTriggerEnter(ds::Collider& other) override;

    void fade();
    void phlacam();
    void dosracam();
    void teesracam();
    void bandkrinisko();
    void gameoye();

private:
    void freezeForShot(ds::Object& shot);
};
