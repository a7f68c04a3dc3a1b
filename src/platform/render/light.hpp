#pragma once
// The sun: one directional light shining along its object's forward (+Z) axis. The first active
// one in the scene lights it; with none, a default sun stands high in the south-east.
#include <string>

#include "platform/core/object.hpp"

namespace ds {

class Light : public Component {
    DS_CLASS(Light)

    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1;
    bool shadows = true;
    float shadowStrength = 0.65f;  // 0 no darkening .. 1 black shadows
    float shadowDistance = 70;    // metres from the camera that get shadows

    // Empty when the values are usable, else what is wrong (the renderer logs it once).
    std::string check() const;
};

}  // namespace ds
