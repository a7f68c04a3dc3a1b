#pragma once
// A walker on the navigation mesh: give it a destination and it goes there around the obstacles,
// turning to face where it walks. It moves its object's transform in the fixed steps; moving the
// transform yourself puts the agent there.
//
// Speed 0 (or isStopped) stops it where it stands at once. A destination off the mesh is logged
// once (until a destination on the mesh is given again) and the agent walks to the nearest point
// it can reach; the same happens for a destination it cannot reach on the mesh.
#include <limits>

#include "platform/core/behaviour.hpp"

namespace ds {

struct NavAgentProxy;

class NavAgent : public Behaviour {
    DS_CLASS(NavAgent)

    float speed() const { return speed_; }
    void setSpeed(float s);  // metres per second, 0 or more
    float angularSpeed = 120;  // degrees per second
    float acceleration = 8;    // metres per second squared
    float stoppingDistance = 0;
    float radius = 0.5f;
    float height = 2.f;
    bool updateRotation = true;

    // False when there is no mesh yet or nothing of it near the destination (logged).
    bool setDestination(Vec3 target);
    // For bindings and game code that follows an object.
    void SetDestinationObject(Object* target);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // The point it is actually walking to (the destination, or the nearest reachable point).
    Vec3 steeringTarget() const { return target_; }
    void resetPath();

    bool isStopped() const { return stopped_; }
    void setIsStopped(bool on);
    // Along the path still ahead; infinity while there is no path.
    float remainingDistance() const { return remaining_; }
    bool pathPending() const { return pending_; }
    bool isOnNavMesh() const;
    Vec3 velocity() const { return velocity_; }
    // Puts the agent at the nearest mesh point to p (and the transform with it).
    bool warp(Vec3 p);

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavMeshSystem;
    NavAgentProxy* proxy_ = nullptr;
    float speed_ = 3.5f;
    bool stopped_ = false;
    bool hasDestination_ = false;
    bool offMeshLogged_ = false;
    bool pending_ = false;
    Vec3 destination_{0};
    Vec3 target_{0};
    Vec3 velocity_{0};
    float remaining_ = std::numeric_limits<float>::infinity();
};

}  // namespace ds
