/*
 * Builds the vertex and index lists of the primitives on the CPU. buildPrimitive picks the shape;
 * flat faces go through quad, round ones through lathe and cap, and these helpers append to the
 * MeshData they are given, offsetting their indices by the vertices already in it. Positions lie
 * around the origin, and boundingRadius has to enclose them at scale 1.
 */
#include "platform/render/detail/primitives.hpp"

#include <cmath>
#include <numbers>

namespace ds::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The corners must run counter-clockwise as seen from the side n points to. Four vertices of its
// own per face keep the shading flat across edges: a box comes to 24 vertices and 36 indices.
void quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

MeshData box() {
    MeshData m;
    const float h = 0.5f;
    // Each face: corners counter-clockwise seen from outside.
    quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    // Half the cube's diagonal, about 0.866.
    m.boundingRadius = std::sqrt(3.f) * h;
    return m;
}

// A surface of revolution about Y: rings of (radius, y, normal radial part, normal y) from the
// top down, joined by quads.
struct Ring {
    float r, y, nr, ny;
};
// Each ring gets segments + 1 vertices, the last one back at the first one's position. With 16
// segments the stride is 17, so ring 1, segment 0 joins a = 17, b = 18, c = 34 and d = 35.
void lathe(MeshData& m, const std::vector<Ring>& rings, int segments) {
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            m.vertices.push_back({{ring.r * c, ring.y, ring.r * sn}, glm::normalize(Vec3(ring.nr * c, ring.ny, ring.nr * sn))});
        }
    const int stride = segments + 1;
    for (std::size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            const int a = static_cast<int>(i) * stride + s, b = a + 1, c = a + stride, d = c + 1;
            // Going around +Y from +X towards +Z is clockwise seen from above: wind a, b, d / a, d, c.
            for (int k : {a, b, d, a, d, c}) m.indices.push_back(static_cast<std::uint16_t>(base + k));
        }
}

MeshData sphere(bool coarse) {
    MeshData m;
    std::vector<Ring> rings;
    const int stacks = coarse ? 6 : 10;
    for (int i = 0; i <= stacks; ++i) {
        const float phi = kPi * static_cast<float>(i) / stacks;  // 0 at the top
        const float r = std::sin(phi), y = std::cos(phi);
        rings.push_back({0.5f * r, 0.5f * y, r, y});
    }
    // The full sphere has 11 rings of 17 vertices, 187 in all, well within 16-bit indices. The
    // rings at the poles shrink to a point, so one triangle of each quad there has no area.
    lathe(m, rings, coarse ? 8 : 16);
    m.boundingRadius = 0.5f;
    return m;
}

// A flat disc facing up or down at height y.
void cap(MeshData& m, float y, float radius, bool up, int segments) {
    // The cap brings its own rim vertices instead of sharing the wall's, because the normal turns
    // sharply at the edge.
    const auto centre = static_cast<std::uint16_t>(m.vertices.size());
    const Vec3 n(0, up ? 1.f : -1.f, 0);
    m.vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n});
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<std::uint16_t>(centre + 1 + s), b = static_cast<std::uint16_t>(a + 1);
        // Growing angles run clockwise seen from above, so the upper cap takes b before a and the
        // lower one keeps the order.
        if (up) m.indices.insert(m.indices.end(), {centre, b, a});
        else m.indices.insert(m.indices.end(), {centre, a, b});
    }
}

MeshData cylinder(bool coarse) {
    MeshData m;
    const int segments = coarse ? 8 : 16;
    lathe(m, {{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}, segments);
    cap(m, 0.5f, 0.5f, true, segments);
    cap(m, -0.5f, 0.5f, false, segments);
    // From the centre to the rim: sqrt(0.5 * 0.5 + 0.5 * 0.5), about 0.707.
    m.boundingRadius = std::sqrt(0.5f);
    return m;
}

MeshData capsule(bool coarse) {
    MeshData m;
    std::vector<Ring> rings;
    const int half = coarse ? 3 : 5;
    for (int i = 0; i <= half; ++i) {  // top hemisphere, centred at y = 0.5
        const float phi = 0.5f * kPi * static_cast<float>(i) / half;
        rings.push_back({0.5f * std::sin(phi), 0.5f + 0.5f * std::cos(phi), std::sin(phi), std::cos(phi)});
    }
    // The widest ring comes twice, at y = 0.5 and again at y = -0.5; the quads between the two
    // form the straight wall.
    for (int i = 0; i <= half; ++i) {  // bottom hemisphere, centred at y = -0.5
        const float phi = 0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / half;
        rings.push_back({0.5f * std::sin(phi), -0.5f + 0.5f * std::cos(phi), std::sin(phi), std::cos(phi)});
    }
    lathe(m, rings, coarse ? 8 : 16);
    m.boundingRadius = 1;
    return m;
}

MeshData plane() {
    MeshData m;
    quad(m, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
    m.boundingRadius = std::sqrt(0.5f);
    m.twoSided = true;
    return m;
}

MeshData quadMesh() {
    MeshData m;
    // Starts at +X, which lies on the left when seen from -Z, so the order is counter-clockwise
    // from there.
    quad(m, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, -1});
    m.boundingRadius = std::sqrt(0.5f);
    m.twoSided = true;
    return m;
}

}  // namespace

MeshData buildPrimitive(Primitive p, Detail detail) {
    const bool coarse = detail == Detail::Coarse;
    switch (p) {
        case Primitive::Box: return box();
        case Primitive::Sphere: return sphere(coarse);
        case Primitive::Cylinder: return cylinder(coarse);
        case Primitive::Capsule: return capsule(coarse);
        case Primitive::Plane: return plane();
        case Primitive::Quad: return quadMesh();
    }
    // Reached with a value outside the enumeration; a box is returned rather than an empty mesh.
    return box();
}

}  // namespace ds::render
