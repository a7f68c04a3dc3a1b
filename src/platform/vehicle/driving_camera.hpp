#pragma once
// A chase camera: it follows its target from behind and above, easing after it, and looks at it.
// The target can be changed at any time (the camera glides over to the new one); Snap() jumps.
// It never sits inside a building, a booth or a wall: when still geometry stands between the
// target and where the camera would be, it pulls in at once to just in front of it, and eases back
// out once the way is clear (moving bodies, triggers and the target itself do not count).
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/core/math.hpp"

namespace ds {

class CameraFraming;

class DrivingCamera : public Behaviour {
    DS_CLASS(DrivingCamera)

    Handle<Object> target;
    float distance = 6;        // metres behind
    float height = 2.5f;       // metres above
    float lookHeight = 1;      // looks at this far above the target's origin
    float followSpeed = 5;     // how quickly it closes the gap (per second)
    float rotationSpeed = 3;   // how quickly it swings round behind (per second)
    bool avoidWalls = true;
    float wallMargin = 0.35f;  // metres kept in front of what it pulled in for
    float easeOutSpeed = 2;    // how quickly it backs out again (per second)

    void SetTarget(Object* t);
    void Snap();

    void lateUpdate() override;

private:
    float yaw_ = 0;  // degrees, the heading it sits behind
    bool placed_ = false;
    float pull_ = 0;  // metres it stands nearer than it would, for a wall now or a moment ago
    Handle<CameraFraming> framing_;
    InstanceId framingOf_;
    std::uint64_t framingStamp_ = 0;
    // How far from `from` along unit `dir` (up to `length`) the camera may stand.
    float clearance(const Object& target, Vec3 from, Vec3 dir, float length) const;
};

}  // namespace ds
