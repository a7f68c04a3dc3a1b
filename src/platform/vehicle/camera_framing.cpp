/*
 * Lists the framing's four numbers by name for the class registry, on top of what Behaviour has;
 * nothing here uses them.
 */
#include "platform/vehicle/camera_framing.hpp"

namespace ds {

void CameraFraming::describe(ClassInfo<CameraFraming>& c) {
    c.inherits<Behaviour>()
        .field("distance", &CameraFraming::distance)
        .field("height", &CameraFraming::height)
        .field("lookHeight", &CameraFraming::lookHeight)
        .field("lookAhead", &CameraFraming::lookAhead);
}
DS_REGISTER(CameraFraming)

}  // namespace ds
