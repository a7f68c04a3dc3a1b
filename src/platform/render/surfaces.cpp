#include "platform/render/surfaces.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace ds {

namespace {

constexpr std::array<const char*, kSurfaceCount> kNames = {"asphalt", "paving", "kerb", "brick",  "render", "roof",
                                                           "grass",   "soil",   "wood", "tiles",  "fabric", "metal"};
constexpr int N = kSurfaceTexels;

std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A number in [0, 1) for a lattice point; the same for the same point, seed and salt.
float hash(int x, int y, std::uint32_t seed, std::uint32_t salt = 0) {
    const std::uint32_t h = mix(static_cast<std::uint32_t>(x) * 0x9e3779b1U ^ mix(static_cast<std::uint32_t>(y) * 0x85ebca77U ^ mix(seed + salt * 0x632be5abU)));
    return static_cast<float>(h >> 8) / 16777216.f;
}

float smooth(float t) { return t * t * (3 - 2 * t); }

// Smooth noise in [0, 1) on a lattice of cx by cy cells across the layer, wrapping at its edges
// so the layer tiles (stretched grain comes from unequal counts, never from scaling the texel).
float noise(float px, float py, int cx, int cy, std::uint32_t seed, std::uint32_t salt) {
    const float fx = px * static_cast<float>(cx) / N, fy = py * static_cast<float>(cy) / N;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = smooth(fx - static_cast<float>(x0)), ty = smooth(fy - static_cast<float>(y0));
    auto at = [&](int x, int y) { return hash(((x % cx) + cx) % cx, ((y % cy) + cy) % cy, seed, salt); };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves from coarse to fine, centred on 0, within about [-0.5, 0.5].
float fbm(float x, float y, int cx, int cy, int octaves, std::uint32_t seed, std::uint32_t salt) {
    float sum = 0, amp = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * (noise(x, y, cx << o, cy << o, seed, salt + static_cast<std::uint32_t>(o)) - 0.5f);
        total += amp;
        amp *= 0.5f;
    }
    return sum / total;
}
float fbm(float x, float y, int cells, int octaves, std::uint32_t seed, std::uint32_t salt) { return fbm(x, y, cells, cells, octaves, seed, salt); }

struct Rgb {
    float r, g, b;
};
Rgb grey(float v) { return {v, v, v}; }

// Distance in texels to the nearest joint of a grid of `step` texels (rows shifted by `shift`
// texels every other row when given).
float joint(int x, int y, int stepX, int stepY, int shift = 0) {
    const int row = y / stepY;
    const int xs = ((x + (row % 2) * shift) % stepX + stepX) % stepX;
    const int ys = y % stepY;
    return static_cast<float>(std::min({xs, stepX - 1 - xs, ys, stepY - 1 - ys}));
}

Rgb texel(Surface s, int x, int y, std::uint32_t seed) {
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    switch (s) {
        case Surface::Asphalt: {
            // Fine grain, a few pale stones and darker patches where it was mended.
            float v = 1 + 0.16f * fbm(fx, fy, 32, 2, seed, 1) + 0.1f * fbm(fx, fy, 4, 2, seed, 2);
            if (hash(x, y, seed, 3) > 0.985f) v += 0.25f;
            return grey(v);
        }
        case Surface::Paving: {
            // Half-metre slabs, each of its own tone, with dark joints.
            const int sx = x / 64, sy = y / 64;
            float v = 1 + 0.12f * (hash(sx, sy, seed, 4) - 0.5f) + 0.08f * fbm(fx, fy, 16, 2, seed, 5);
            if (joint(x, y, 64, 64) < 1.5f) v *= 0.62f;
            return grey(v);
        }
        case Surface::Kerb: {
            // Granite blocks a metre long: speckled, with a joint at the block's end.
            float v = 1 + 0.2f * fbm(fx, fy, 32, 2, seed, 6);
            if (hash(x, y, seed, 7) > 0.96f) v -= 0.2f;
            if (x < 2 || x > N - 3) v *= 0.6f;
            return grey(v);
        }
        case Surface::Brick: {
            // Sixteen courses a metre, bricks a quarter metre long laid in stretcher bond.
            const int course = y / 8;
            const int bx = ((x + (course % 2) * 16) / 32) % 4;
            const float tone = 0.18f * (hash(bx, course, seed, 8) - 0.5f);
            if (joint(x, y, 32, 8, 16) < 1.f) return {1.45f, 1.5f, 1.55f};  // pale mortar
            const float v = 1 + tone + 0.08f * fbm(fx, fy, 32, 1, seed, 9);
            return {v, v * 0.97f, v * 0.95f};
        }
        case Surface::Render:
            // Plaster: gentle blotches and a fine sand grain.
            return grey(1 + 0.18f * fbm(fx, fy, 4, 3, seed, 10) + 0.07f * fbm(fx, fy, 64, 1, seed, 11));
        case Surface::Roof: {
            // Eight rows of tiles a metre, each shaded darker towards its lower edge.
            const int row = y / 16;
            const float along = static_cast<float>(y % 16) / 15.f;
            float v = 1.12f - 0.3f * along * along + 0.1f * (hash((x + (row % 2) * 8) / 16, row, seed, 12) - 0.5f);
            if (joint(x, y, 16, 16, 8) < 0.5f && y % 16 != 15) v *= 0.8f;
            v += 0.05f * fbm(fx, fy, 32, 1, seed, 13);
            return grey(v);
        }
        case Surface::Grass: {
            // Fine blades over clumps, with drier, yellower patches here and there.
            const float patch = fbm(fx, fy, 4, 2, seed, 14);
            const float clumps = fbm(fx, fy, 16, 2, seed, 15);
            const float blades = hash(x, y, seed, 26) - 0.5f;
            const float v = 1 + 0.22f * clumps + 0.14f * blades + 0.1f * patch;
            const float dry = std::max(patch, 0.f);
            return {v * (1 + 0.35f * dry), v, v * (1 - 0.25f * dry)};
        }
        case Surface::Soil: {
            float v = 1 + 0.22f * fbm(fx, fy, 16, 3, seed, 16);
            if (hash(x / 2, y / 2, seed, 17) > 0.97f) v += 0.3f;  // pebbles
            return {v, v * 0.98f, v * 0.96f};
        }
        case Surface::Wood: {
            // Four planks a metre, each with its own tone and a grain running along it.
            const int plank = y / 32;
            const float grain = std::sin((fy + 6 * fbm(fx, fy, 4, 2, seed, 18)) * 1.7f) * 0.07f;
            float v = 1 + 0.16f * (hash(plank, 0, seed, 19) - 0.5f) + grain + 0.05f * fbm(fx, fy, 4, 32, 2, seed, 20);
            if (y % 32 == 0) v *= 0.55f;
            return {v, v * 0.97f, v * 0.92f};
        }
        case Surface::Tiles: {
            // Quarter-metre floor tiles with pale grout.
            if (joint(x, y, 32, 32) < 1.f) return grey(1.35f);
            return grey(1 + 0.06f * (hash(x / 32, y / 32, seed, 21) - 0.5f) + 0.03f * fbm(fx, fy, 16, 1, seed, 22));
        }
        case Surface::Fabric: {
            // A weave: threads over and under every two texels.
            const bool over = ((x / 2) + (y / 2)) % 2 == 0;
            return grey(1 + (over ? 0.05f : -0.05f) + 0.06f * fbm(fx, fy, 8, 2, seed, 23));
        }
        case Surface::Metal:
            // Brushed: fine streaks along U, a faint wider sheen.
            return grey(1 + 0.1f * fbm(fx, fy, 4, 64, 1, seed, 24) + 0.06f * fbm(fx, fy, 4, 1, seed, 25));
        case Surface::None: break;
    }
    return grey(1);
}

}  // namespace

const char* surfaceName(Surface s) {
    const auto i = static_cast<std::size_t>(s);
    return i < kNames.size() ? kNames[i] : "none";
}

std::optional<Surface> surfaceByName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Surface>(i);
    return std::nullopt;
}

const char* surfaceNames() {
    static const std::string all = [] {
        std::string s;
        for (const char* n : kNames) s += (s.empty() ? "" : ", ") + std::string(n);
        return s;
    }();
    return all.c_str();
}

std::string ValueTraits<Surface>::from(const Value& v, Surface& out) {
    auto s = v.as<std::string>();
    if (!s) return std::string("expected a surface name: ") + surfaceNames();
    if (s->empty() || *s == "none") return out = Surface::None, "";
    if (auto k = surfaceByName(*s)) return out = *k, "";
    return "unknown surface \"" + *s + "\" (" + surfaceNames() + ", or none)";
}

std::vector<std::uint8_t> paintSurface(Surface s, std::uint32_t seed) {
    std::vector<Rgb> texels(static_cast<std::size_t>(N) * N);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const Rgb c = texel(s, x, y, seed);
            texels[static_cast<std::size_t>(y) * N + static_cast<std::size_t>(x)] = c;
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
    // Each channel scaled to average exactly 1: a textured thing keeps its material's colour.
    float gain[3];
    for (int k = 0; k < 3; ++k) gain[k] = sum[k] > 0 ? static_cast<float>(texels.size() / sum[k]) : 1.f;
    std::vector<std::uint8_t> out(texels.size() * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const float ch[3] = {texels[i].r * gain[0], texels[i].g * gain[1], texels[i].b * gain[2]};
        for (int k = 0; k < 3; ++k) out[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::clamp(std::lround(ch[k] * 128.f), 0L, 255L));
        out[i * 4 + 3] = 255;
    }
    return out;
}

}  // namespace ds
