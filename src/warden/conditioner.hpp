#pragma once
// The warden's zone tracker: remembers the trigger volume he walked into last and shows the
// button that belongs to it (the door button, or the action button whose step the mission code
// picks by the volume's name). Water fails the level.
#include "platform/physics/collider.hpp"

class Conditioner : public ds::Behaviour {
    DS_CLASS(Conditioner)

    static Conditioner* instance();

    ds::Handle<ds::Collider> colObj;  // the volume entered last; none after any leave

    void awake() override;
    void onDestroy() override;
    void update() override;
    void onDisable() override { inWater_ = 0; }  // off his feet (in a car): out of any water
    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;

    void GameOverFun();

    bool inWater() const { return inWater_ > 0; }
    // Puts him back where he stood on the bank before he walked into the water (extra time after
    // a water fail goes on from dry land, and the water fails him again if he walks back in).
    void backToDryLand();

private:
    static ds::Handle<Conditioner> instance_;
    int inWater_ = 0;         // water volumes he is inside
    ds::Vec3 dry_[2]{};       // where he stood about 1 s and 0.5 s ago, out of the water
    bool haveDry_ = false;
    float sinceDry_ = 0;
    ds::Vec3 bank_{};         // where the last water fail puts him back
};

// The escape point of the criminal's car: fails the level when that car reaches it.
class LevelFailCheck : public ds::Behaviour {
    DS_CLASS(LevelFailCheck)

    void onTriggerEnter(ds::Collider& other) override;
};
