/*
 * Registers the scene-wide look settings as named fields and reports the first group of unusable
 * values, or an empty string.
 */
#include "platform/render/render_settings.hpp"

#include <cmath>

#include <fmt/format.h>

namespace ds {

void RenderSettings::describe(ClassInfo<RenderSettings>& c) {
    c.field("skyColor", &RenderSettings::skyColor)
        .field("horizonColor", &RenderSettings::horizonColor)
        .field("groundColor", &RenderSettings::groundColor)
        .field("ambientIntensity", &RenderSettings::ambientIntensity)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd);
}
DS_REGISTER(RenderSettings)

std::string RenderSettings::check() const {
    if (!std::isfinite(ambientIntensity) || ambientIntensity < 0)
        return fmt::format("RenderSettings.ambientIntensity must be 0 or more, got {}", ambientIntensity);
    // The range matters only with fog on. fogEnd must be strictly larger because the mesh shader
    // divides by fogEnd - fogStart; the finite checks keep NaN and infinity out.
    if (fog && !(std::isfinite(fogStart) && std::isfinite(fogEnd) && fogStart >= 0 && fogEnd > fogStart))
        return fmt::format("RenderSettings: fog needs 0 <= fogStart < fogEnd, got {} .. {}", fogStart, fogEnd);
    return "";
}

}  // namespace ds
