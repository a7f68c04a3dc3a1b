#pragma once
// Two mission mechanics of single Warden levels: the tow lifter that carries two wrongly parked
// cars to their places, and the road spikes laid in front of the offender's car.
#include <string>

#include "platform/physics/collider.hpp"

class LifterConditioner : public ds::Behaviour {
    DS_CLASS(LifterConditioner)

    ds::Handle<ds::Collider> col;  // the volume the lifter entered last (never cleared)
    std::string task1;

    void onTriggerEnter(ds::Collider& other) override;
    void onTriggerExit(ds::Collider& other) override;

    void LiftBtnF();
    void UnchildCars();
    void carKin();
    void gameoye();

private:
    void showMission(const char* term);
    // The drop-off zone whose press the release 2.5 s later belongs to.
    std::string dropped_;
};

class spikess : public ds::Behaviour {
    DS_CLASS(spikess)

    void onTriggerEnter(ds::Collider& other) override;

    void PushBtn();
    void compelet();

private:
    void stopCar(ds::Object& car);
};
