#pragma once
// The interface's art, made by code: the rounded shapes the panels and buttons are drawn with
// (nine-sliced: each corner is a quarter of the texture, the middle is flat) and the icons of
// the controls that have a symbol, as triangles in a unit square. No GL here.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace ds::render {

inline constexpr int kShapeSize = 64;
enum class Shape { Fill, Shadow, Ring };
// RGBA8 rows, white with the shape in alpha: a rounded square whose corner radius is half its
// side (Fill), the same blurred outwards (Shadow: the drawn rectangle is grown by its corner),
// and its outline (Ring).
std::vector<std::uint8_t> shapePixels(Shape s);

struct IconTriangle {
    Vec2 a, b, c;  // 0..1 across the icon's square, y down
};
// The icon's triangles, or empty for a name that is not an icon. Names: pause, info, help, horn,
// lift, spikes, camera, coin, lock, sound, mute, back, play.
std::vector<IconTriangle> iconTriangles(std::string_view name);
bool isIcon(std::string_view name);

}  // namespace ds::render
