/*
 * Converts between Euler angles in degrees and quaternions, using the same Y * X * Z product order
 * in both directions.
 */
#include "platform/core/math.hpp"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

namespace ds {

Quat quatFromEuler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
           glm::angleAxis(r.z, Vec3(0, 0, 1));
}

Vec3 eulerFromQuat(const Quat& q) {
    float y, x, z;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    Vec3 d = glm::degrees(Vec3(x, y, z));
    // Report angles in 0..360 so scene values and readings look alike.
    for (int i = 0; i < 3; ++i) {
        // The tolerance lets rounding noise stay near zero: -90 becomes 270, but -0.00001 is left
        // alone.
        if (d[i] < -1e-4f) d[i] += 360.f;
        if (d[i] >= 360.f - 1e-4f) d[i] -= 360.f;
    }
    return d;
}

}  // namespace ds
