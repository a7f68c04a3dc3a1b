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
    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;

    void GameOverFun();

private:
    static ds::Handle<Conditioner> instance_;
};

// The escape point of the criminal's car: fails the level when that car reaches it.
class LevelFailCheck : public ds::Behaviour {
    DS_CLASS(LevelFailCheck)

    void onTriggerEnter(ds::Collider& other) override;
};
