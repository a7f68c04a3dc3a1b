#pragma once
// The surfaces a material can wear: one layer each of a texture array that the game paints
// itself from a seed, the same bytes on every run. A layer is a metre of the surface, tiling
// without seams; its texels scale the material's colour (128 leaves it as it is), so a green
// material stays green grass and a red one red brick, with their grain and joints on top.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/object.hpp"

namespace ds {

// None: the plain colour. Scene files name the others ("brick").
enum class Surface { Asphalt, Paving, Kerb, Brick, Render, Roof, Grass, Soil, Wood, Tiles, Fabric, Metal, None };
inline constexpr int kSurfaceCount = 12;  // layers of the array (None has none)
inline constexpr int kSurfaceTexels = 128;  // along each side of a layer: a metre

const char* surfaceName(Surface s);  // "asphalt", "paving", ...
std::optional<Surface> surfaceByName(std::string_view name);
// Every name, for error messages: "asphalt, paving, ..., metal".
const char* surfaceNames();

template <>
struct ValueTraits<Surface> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, Surface& out);
    static Value to(Surface s) { return s == Surface::None ? "" : surfaceName(s); }
};

// One layer, RGBA8 rows from the top; alpha is 255. Deterministic in (surface, seed).
std::vector<std::uint8_t> paintSurface(Surface s, std::uint32_t seed = 1);

}  // namespace ds
