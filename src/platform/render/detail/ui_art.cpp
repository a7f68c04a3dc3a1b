/*
 * Generates the interface's art in memory: corner textures computed texel by texel, and icons
 * assembled from triangles. An icon's name selects a series of calls on a local Pen, whose helpers
 * all append to one list that is handed back. A name without a branch leaves that list empty, and
 * that is how isIcon tells icons from other names.
 */
#include "platform/render/detail/ui_art.hpp"

#include <algorithm>
#include <cmath>

namespace ds::render {

// Every byte starts at 255 and only alpha is rewritten, so the colour stays white even where the
// shape is transparent and filtered edges do not darken.
std::vector<std::uint8_t> shapePixels(Shape s) {
    const int n = kShapeSize;
    const float r = n * 0.5f;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n * 4), 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);  // from the corner's centre
            float a = 0;
            switch (s) {
                // One texel of smoothing: with r = 32, alpha is full up to d = 30.5 and gone at
                // 31.5.
                case Shape::Fill: a = std::clamp(r - 0.5f - d, 0.f, 1.f); break;
                case Shape::Shadow: {
                    // Falls smoothly from 1 at the centre to 0 at d = r; halfway, at d = 16, it is
                    // 0.5.
                    const float t = std::clamp((r - d) / r, 0.f, 1.f);
                    a = t * t * (3 - 2 * t);
                    break;
                }
                case Shape::Ring: {
                    const float w = n * 0.1f;
                    // The outer edge of Fill times a matching inner edge. With w = 6.4 the band
                    // fades in from d = 25.1 to 26.1 and out from 30.5 to 31.5.
                    a = std::clamp(r - 0.5f - d, 0.f, 1.f) * std::clamp(d - (r - 0.5f - w), 0.f, 1.f);
                    break;
                }
            }
            px[static_cast<std::size_t>((y * n + x) * 4 + 3)] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return px;
}

namespace {

constexpr float kPi = 3.14159265f;

// Collects triangles in the unit square. Their winding is not uniform (box turns one way, line the
// other), so they cannot be drawn with back-face culling.
struct Pen {
    std::vector<IconTriangle> out;
    void tri(Vec2 a, Vec2 b, Vec2 c) { out.push_back({a, b, c}); }
    void box(float x0, float y0, float x1, float y1) {
        tri({x0, y0}, {x1, y0}, {x1, y1});
        tri({x0, y0}, {x1, y1}, {x0, y1});
    }
    // A band between radii r0 and r1 from angle a0 to a1 (degrees, y down: 270 is straight up).
    void arc(Vec2 c, float r0, float r1, float a0, float a1, int segments = 20) {
        // Splits the sweep into equal steps, each a quad of two triangles. Angles may pass 360, as
        // cosine and sine repeat.
        for (int i = 0; i < segments; ++i) {
            const float t0 = (a0 + (a1 - a0) * i / segments) * kPi / 180, t1 = (a0 + (a1 - a0) * (i + 1) / segments) * kPi / 180;
            const Vec2 d0(std::cos(t0), std::sin(t0)), d1(std::cos(t1), std::sin(t1));
            // Without an inner radius each step is a single wedge from the centre; a quad would
            // add a triangle of no area.
            if (r0 <= 0) {
                tri(c, c + d0 * r1, c + d1 * r1);
                continue;
            }
            tri(c + d0 * r0, c + d0 * r1, c + d1 * r1);
            tri(c + d0 * r0, c + d1 * r1, c + d1 * r0);
        }
    }
    void disc(Vec2 c, float r) { arc(c, 0, r, 0, 360, 24); }
    void line(Vec2 a, Vec2 b, float w) {
        const Vec2 d = b - a;
        const float len = std::hypot(d.x, d.y);
        // Equal end points have no direction, and the division below would be by zero.
        if (len <= 0) return;
        // The unit normal scaled to half the width, so the stroke is centred on the line from a to
        // b.
        const Vec2 n = Vec2(-d.y, d.x) / len * (w * 0.5f);
        tri(a + n, b + n, b - n);
        tri(a + n, b - n, a - n);
    }
    void speaker() {
        box(0.12f, 0.38f, 0.3f, 0.62f);
        tri({0.3f, 0.38f}, {0.52f, 0.18f}, {0.52f, 0.82f});
        tri({0.3f, 0.38f}, {0.52f, 0.82f}, {0.3f, 0.62f});
    }
};

}  // namespace

std::vector<IconTriangle> iconTriangles(std::string_view name) {
    Pen p;
    if (name == "pause") {
        p.box(0.27f, 0.2f, 0.43f, 0.8f);
        p.box(0.57f, 0.2f, 0.73f, 0.8f);
    } else if (name == "info") {
        p.disc({0.5f, 0.24f}, 0.1f);
        p.box(0.41f, 0.42f, 0.59f, 0.84f);
    } else if (name == "help") {
        // The hook of the question mark: from the left (160) over the top (270) to the lower right
        // (400, the same as 40), leaving the lower left open.
        p.arc({0.5f, 0.36f}, 0.12f, 0.22f, 160, 400);
        p.box(0.42f, 0.5f, 0.58f, 0.66f);
        p.disc({0.5f, 0.82f}, 0.09f);
    } else if (name == "horn") {
        p.box(0.14f, 0.4f, 0.34f, 0.6f);
        p.tri({0.3f, 0.44f}, {0.82f, 0.18f}, {0.82f, 0.82f});
        p.tri({0.3f, 0.44f}, {0.82f, 0.82f}, {0.3f, 0.56f});
        p.box(0.82f, 0.16f, 0.88f, 0.84f);
    } else if (name == "lift") {
        p.tri({0.5f, 0.1f}, {0.18f, 0.44f}, {0.82f, 0.44f});
        p.box(0.41f, 0.44f, 0.59f, 0.7f);
        p.box(0.12f, 0.78f, 0.88f, 0.9f);
    } else if (name == "spikes") {
        p.box(0.08f, 0.74f, 0.92f, 0.86f);
        for (int i = 0; i < 4; ++i) {
            // Four spikes of 0.21 cover 0.84, exactly the base from 0.08 to 0.92.
            const float x = 0.08f + i * 0.21f;
            p.tri({x, 0.74f}, {x + 0.105f, 0.26f}, {x + 0.21f, 0.74f});
        }
    } else if (name == "camera") {
        p.box(0.1f, 0.32f, 0.9f, 0.34f + 0.02f);
        p.box(0.1f, 0.34f, 0.24f, 0.82f);
        p.box(0.76f, 0.34f, 0.9f, 0.82f);
        p.box(0.1f, 0.76f, 0.9f, 0.84f);
        p.box(0.24f, 0.34f, 0.76f, 0.4f);
        p.box(0.34f, 0.2f, 0.62f, 0.32f);
        p.arc({0.5f, 0.58f}, 0.1f, 0.17f, 0, 360, 24);
    } else if (name == "coin") {
        p.arc({0.5f, 0.5f}, 0.32f, 0.44f, 0, 360, 32);
        p.box(0.44f, 0.3f, 0.56f, 0.7f);
    } else if (name == "lock") {
        // The upper half of a ring; the two boxes carry its ends, 0.26..0.35 and 0.65..0.74, down
        // to the body.
        p.arc({0.5f, 0.44f}, 0.15f, 0.24f, 180, 360);
        p.box(0.26f, 0.44f, 0.35f, 0.5f);
        p.box(0.65f, 0.44f, 0.74f, 0.5f);
        p.box(0.2f, 0.5f, 0.8f, 0.9f);
    } else if (name == "sound") {
        p.speaker();
        // Both waves are centred on the speaker's wide end at x = 0.52 and open to the right.
        p.arc({0.52f, 0.5f}, 0.14f, 0.2f, -50, 50, 10);
        p.arc({0.52f, 0.5f}, 0.28f, 0.34f, -50, 50, 12);
    } else if (name == "mute") {
        p.speaker();
        p.line({0.62f, 0.34f}, {0.9f, 0.66f}, 0.09f);
        p.line({0.62f, 0.66f}, {0.9f, 0.34f}, 0.09f);
    } else if (name == "back") {
        p.tri({0.14f, 0.5f}, {0.46f, 0.18f}, {0.46f, 0.82f});
        p.box(0.44f, 0.4f, 0.86f, 0.6f);
    } else if (name == "play") {
        p.tri({0.3f, 0.16f}, {0.82f, 0.5f}, {0.3f, 0.84f});
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return.
    return std::move(p.out);
}

// Builds the list just to test it, so a new branch above is recognised here without a second table
// of names.
bool isIcon(std::string_view name) { return !name.empty() && !iconTriangles(name).empty(); }

}  // namespace ds::render
