/*
 * Registers the Light component's fields by name and checks their values, reporting the first bad
 * one or an empty string.
 */
#include "platform/render/light.hpp"

#include <cmath>

#include <fmt/format.h>

namespace ds {

void Light::describe(ClassInfo<Light>& c) {
    c.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength)
        .field("shadowDistance", &Light::shadowDistance);
}
DS_REGISTER(Light)

std::string Light::check() const {
    if (!std::isfinite(intensity) || intensity < 0) return fmt::format("Light.intensity must be 0 or more, got {}", intensity);
    // Negated so that NaN, which fails both comparisons, is rejected too; the distance test below
    // does the same.
    if (!(shadowStrength >= 0 && shadowStrength <= 1))
        return fmt::format("Light.shadowStrength must be within 0..1, got {}", shadowStrength);
    if (!(shadowDistance > 0) || !std::isfinite(shadowDistance))
        return fmt::format("Light.shadowDistance must be positive, got {}", shadowDistance);
    return "";
}

}  // namespace ds
