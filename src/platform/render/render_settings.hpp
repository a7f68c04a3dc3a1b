#pragma once
// Scene-wide looks: the sky gradient, the ambient light and distance fog. The first active
// RenderSettings in the scene applies; with none, a clear day.
#include <string>

#include "platform/core/object.hpp"

namespace ds {

class RenderSettings : public Component {
    DS_CLASS(RenderSettings)

    Color skyColor{0.36f, 0.6f, 0.9f, 1};      // overhead
    Color horizonColor{0.78f, 0.87f, 0.95f, 1};
    Color groundColor{0.42f, 0.4f, 0.36f, 1};  // ambient light from below
    float ambientIntensity = 0.9f;
    bool fog = true;
    Color fogColor{0.78f, 0.87f, 0.95f, 1};  // usually the horizon's, so far things melt into the sky
    float fogStart = 60;                     // metres from the camera
    float fogEnd = 220;

    // Empty when the values are usable, else what is wrong (the renderer logs it once and draws
    // without fog, or with the default ambient).
    std::string check() const;
};

}  // namespace ds
