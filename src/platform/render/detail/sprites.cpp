/*
 * Paints each particle shape by evaluating a formula at every texel of a square image. The shape's
 * case yields a coverage and a brightness, which are then clamped and stored as alpha and grey.
 * Smoke alone mixes in noise from the two helpers; nothing is random, so a shape comes out the
 * same on each call.
 */
#include "platform/render/detail/sprites.hpp"

#include <algorithm>
#include <cmath>

namespace ds::render {

namespace {

// Scrambles a lattice point into a repeatable value in 0..1. The unsigned casts make negative
// coordinates and overflow wrap in a defined way.
float hash(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9e3779b1U ^ static_cast<std::uint32_t>(y) * 0x85ebca77U;
    h ^= h >> 15;
    h *= 0x2c1b3c6dU;
    h ^= h >> 12;
    return static_cast<float>(h & 0xffff) / 65535.f;
}

// Blends the values of the four surrounding lattice points. The 3t² - 2t³ weights are flat at both
// ends, so no creases show along cell borders; floor keeps tx and ty in 0..1 for negative input
// too.
float smoothNoise(float x, float y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float tx = x - static_cast<float>(x0), ty = y - static_cast<float>(y0);
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = hash(x0, y0), b = hash(x0 + 1, y0), c = hash(x0, y0 + 1), d = hash(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace

std::vector<std::uint8_t> paintSprite(ParticleSprite s) {
    constexpr int N = kSpriteTexels;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(N) * N * 4);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // -1..1 across, +1 at the top (row 0 is the sprite's top).
            const float u = (static_cast<float>(x) + 0.5f) / N * 2 - 1, v = 1 - (static_cast<float>(y) + 0.5f) / N * 2;
            const float r = std::sqrt(u * u + v * v);
            float alpha = 0, shade = 1;
            switch (s) {
                case ParticleSprite::Soft:
                    // The second factor fades to zero between r = 0.85 and 1, where the bell curve
                    // alone would still leave about 1% and a faint edge.
                    alpha = std::exp(-r * r * 4.5f) * (1 - std::clamp((r - 0.85f) / 0.15f, 0.f, 1.f));
                    break;
                case ParticleSprite::Smoke: {
                    // The weights add up to 1, so n stays within 0..1.
                    const float n = smoothNoise(u * 3 + 7, v * 3 + 3) * 0.6f + smoothNoise(u * 7, v * 7) * 0.4f;
                    alpha = std::clamp((1 - r) * 1.6f, 0.f, 1.f) * (0.45f + 0.55f * n);
                    alpha *= alpha;
                    shade = 0.8f + 0.25f * (v * 0.5f + 0.5f);  // lit from above
                    break;
                }
                case ParticleSprite::Flame: {
                    // A tongue: wide and round below, drawn to a point above.
                    const float w = 0.75f * std::sqrt(std::clamp((1 - v) / 1.7f, 0.f, 1.f)) + 0.02f;
                    // The 0.02 in w keeps this division finite at the tip, where the square root
                    // reaches zero.
                    const float across = std::abs(u) / w;
                    // Grows from 0 at v = -0.55 to 1 at v = -1, which rounds off the bottom.
                    const float below = v < -0.55f ? (-0.55f - v) / 0.45f : 0.f;
                    const float d = std::sqrt(across * across + below * below);
                    alpha = std::clamp(1 - d, 0.f, 1.f);
                    alpha = alpha * alpha * (3 - 2 * alpha);
                    shade = 0.7f + 0.3f * std::clamp(1 - d * 1.3f, 0.f, 1.f);  // a hotter core
                    break;
                }
                case ParticleSprite::Bubble: {
                    // Brightest at r = 0.82; the glint sits up and to the left.
                    const float rim = std::exp(-std::pow((r - 0.82f) / 0.1f, 2.f));
                    const float glint = std::exp(-(std::pow(u + 0.35f, 2.f) + std::pow(v - 0.35f, 2.f)) / 0.02f);
                    alpha = std::clamp((r < 0.95f ? 0.18f : 0.f) + rim * 0.8f + glint, 0.f, 1.f) * (r < 1 ? 1.f : 0.f);
                    break;
                }
                case ParticleSprite::Confetti: {
                    // A paper strip with a crisp, barely smoothed edge.
                    const float ex = std::clamp((0.8f - std::abs(u)) * 12, 0.f, 1.f), ey = std::clamp((0.42f - std::abs(v)) * 12, 0.f, 1.f);
                    alpha = ex * ey;
                    shade = 0.85f + 0.15f * (u * 0.5f + 0.5f);
                    break;
                }
                case ParticleSprite::Spark:
                    alpha = std::exp(-r * r * 14) + 0.35f * std::exp(-r * r * 3);
                    break;
            }
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * N + static_cast<std::size_t>(x)) * 4];
            // Clamped before the cast because formulas overshoot: Smoke's shade reaches about 1.05
            // and Spark's alpha about 1.35.
            const auto c = static_cast<std::uint8_t>(std::lround(std::clamp(shade, 0.f, 1.f) * 255));
            p[0] = p[1] = p[2] = c;
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
        }
    return out;
}

}  // namespace ds::render
