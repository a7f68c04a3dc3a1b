#pragma once
// Drives a car body along a route of way-point objects at a set speed, turning towards each in
// turn, and stops at the last one (or starts over with loop). It steers the Rigidbody on its own
// object directly (an AI car needs no CarController). While that body is kinematic (the game
// stops AI cars that way) the driver leaves it alone; made dynamic again, it drives on.
//
// A route with no way-points (or none left alive) is logged once and the car stays.
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class AIDriver : public Behaviour {
    DS_CLASS(AIDriver)

    std::vector<Handle<Object>> route;
    float speed = 8;           // metres per second
    float acceleration = 4;    // metres per second squared, also when braking
    float turnRate = 60;       // degrees per second at most
    float reachDistance = 2;   // a way-point counts as reached this close (across the ground)
    bool loop = false;

    int currentWaypoint() const { return index_; }
    bool arrived() const { return arrived_; }
    // Back to the first way-point.
    void Restart();

    void onEnable() override;
    void fixedUpdate() override;

private:
    int index_ = 0;
    bool arrived_ = false;
    bool reported_ = false;
    float commanded_ = 0;
};

}  // namespace ds
