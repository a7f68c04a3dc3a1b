#pragma once
// The particles' sprite shapes, painted by the game: one RGBA8 layer each, white shaded by the
// sprite's own light in RGB, its coverage in alpha, soft at the edges.
#include <cstdint>
#include <vector>

#include "platform/render/particles.hpp"

namespace ds::render {

inline constexpr int kSpriteTexels = 64;
std::vector<std::uint8_t> paintSprite(ParticleSprite s);

}  // namespace ds::render
