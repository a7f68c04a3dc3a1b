// The street: lamps, signals, signs, benches, bins, barriers, cones, kerbs; and the trees and
// bushes, whose crowns are clusters of seeded blobs so each shape has its own outline.
#include <algorithm>
#include <cmath>

#include "models.hpp"

namespace mg {

// Every shape here comes from literal dimensions, and the seed reaches only bakeAO, so a new seed
// never moves or resizes a part. Each part is a node with its own position, and the pieces added
// to it are placed relative to that node. To shift a whole object, change the node; to keep joined
// nodes such as pole, arm and head together, shift them all by the same amount.
Model street(uint64_t seed) {
    Model m;
    m.name = "street";
    m.aoRange = 0.5f;
    const int metal = m.material(tint("tint_metal", 0.5f));
    const int lamp = m.material(Material{"tint_lamp", vec4(1), true});
    const int lens = m.material(tint("tint_lens", 0.9f));
    const int paint = m.material(tint("tint_paint", 0.3f));
    const int dark = m.material(solid("housing", "#2a2c2e", 0.4f, "metal"));
    const int wood = m.material(solid("wood", "#9a6b43", 0.1f, "wood"));
    const int iron = m.material(solid("iron", "#3b3f44", 0.5f, "metal"));
    const int white = m.material(solid("sign_white", "#f4f4f0", 0.2f));
    const int red = m.material(solid("sign_red", "#c8261e", 0.2f));
    const int stone = m.material(solid("kerb", "#a7a59e", 0.05f, "kerb"));
    const int reflect = m.material(glow("reflective", "#f2f0e6"));

    // --- the street lamp: a tapered pole on a plinth, a curved arm, a head with a glowing glass --
    {
        // The node sits at half the pole's height, so the profile runs from -2.5 to about +2.5 and
        // the foot lands at height 0. Changing the height means changing both the node and the
        // profile.
        const int pole = m.node("Lamp.Pole", {0, 2.5f, 0});
        m.add(pole, metal, lathe({{0, -2.5f}, {0.14f, -2.5f}, {0.14f, -2.2f}, {0.1f, -2.1f}, {0.075f, -1.9f}, {0.05f, 2.3f}, {0.06f, 2.4f}, {0.06f, 2.5f}, {0, 2.52f}}, 14, {2, 3}));
        const int arm = m.node("Lamp.Arm", {0, 4.95f, 0.6f});
        std::vector<vec3> path;
        for (int k = 0; k <= 8; ++k) {
            const float t = static_cast<float>(k) / 8.0f;
            // Quadratic rise with an even run outwards: steep at the pole, nearly level at the
            // head. With the node at (4.95, 0.6) in y and z, t = 0 gives y 4.60, z 0, on the
            // pole's axis, and t = 1 gives y 4.97, z 1.2, just past the head's centre at z 1.15.
            path.push_back({0, -0.35f * (1 - t) * (1 - t) + 0.02f * t, -0.6f + 1.2f * t});
        }
        m.add(arm, metal, tube(path, {0.045f, 0.04f, 0.035f}, 8));
        const int head = m.node("Lamp.Head", {0, 4.85f, 1.15f});
        m.add(head, dark, lathe({{0, 0.0f}, {0.2f, 0.0f}, {0.18f, 0.08f}, {0.09f, 0.14f}, {0, 0.15f}}, 16, {1}));
        // Centred on the housing's flat underside, so the upper half is buried in the housing and
        // only the lower half shows as the glass.
        m.add(head, lamp, ellipsoid({0.17f, 0.05f, 0.17f}, 14, 6), at({0, 0.0f, 0}));
    }
    // --- the traffic signal: pole, housing with visors and a back plate, three lenses -------------
    {
        const int pole = m.node("Signal.Pole", {0, 1.7f, 0});
        m.add(pole, metal, lathe({{0, -1.7f}, {0.12f, -1.7f}, {0.12f, -1.55f}, {0.07f, -1.45f}, {0.06f, 1.7f}, {0, 1.72f}}, 12, {2, 3}));
        const int housing = m.node("Signal.Housing", {0, 3.6f, 0.1f});
        m.add(housing, paint, roundBox({0.36f, 1.0f, 0.3f}, 0.06f, 2));
        m.add(housing, paint, roundBox({0.56f, 1.2f, 0.03f}, 0.03f, 2), at({0, 0, -0.14f}));
        for (float y : {0.3f, 0.0f, -0.3f}) {
            // A visor: half a tube over each lamp.
            Piece v;
            const uint32_t segs = 10;
            for (uint32_t k = 0; k <= segs; ++k) {
                const float a = 3.1416f * static_cast<float>(k) / static_cast<float>(segs);
                const vec3 o(0.13f * std::cos(a), 0.13f * std::sin(a), 0);
                // Each step adds a pair: even indices at z 0.15, level with the front face of the
                // 0.3 deep housing, and odd ones at 0.3, the free edge. The quads below count on
                // this order; the last one, k = 9, uses 18, 20, 21 and 19 of the 22 vertices.
                v.vert(o + vec3(0, 0, 0.15f));
                v.vert(o + vec3(0, 0, 0.3f));
            }
            for (uint32_t k = 0; k < segs; ++k) v.quad(2 * k, 2 * k + 2, 2 * k + 3, 2 * k + 1);
            v.flat = true;
            m.add(housing, paint, v, at({0, y, 0}));
            // The half tube has no thickness, so a copy with two corners of each triangle swapped,
            // which reverses its winding, gives it faces on the inner side too. Writing the test
            // as t + 2 < size avoids the unsigned wrap that size - 2 would have on an empty list.
            Piece back = v;
            for (size_t t = 0; t + 2 < back.i.size(); t += 3) std::swap(back.i[t + 1], back.i[t + 2]);
            m.add(housing, paint, back, at({0, y, 0}));
        }
        // Lined up with the top visor: housing height 3.6 plus 0.3 is 3.9, and z 0.26 is 0.01 in
        // front of the housing's face at 0.25. Move the housing and this has to follow.
        const int l = m.node("Signal.Lens", {0, 3.9f, 0.26f});
        // Applies to the node made last, so it must come before the next m.node call; the same
        // holds for the other uses below.
        m.nodes.back().occludes = false;
        m.add(l, lens, ellipsoid({0.1f, 0.1f, 0.03f}, 16, 8));
        m.add(l, dark, lathe({{0.1f, -0.03f}, {0.115f, -0.03f}, {0.115f, 0.02f}, {0.1f, 0.02f}}, 16), at(vec3(0), {90, 0, 0}));
    }
    // --- signs, benches, bins, barriers, cones, bollards, kerbs, road paint ------------------------
    {
        const int sign = m.node("Sign.Stop", {3, 0, 0});
        m.add(sign, iron, roundCylinder(0.035f, 2.3f, 0.01f, 10));
        std::vector<vec2> oct;
        for (int k = 0; k < 8; ++k) {
            // Starting at an eighth of pi, 22.5 degrees, puts flat edges at the top, bottom and
            // sides instead of corners.
            const float a = 3.1416f / 8 + 3.1416f * static_cast<float>(k) / 4;
            oct.push_back({0.32f * std::cos(a), 0.32f * std::sin(a)});
        }
        m.add(sign, red, prism(oct, 0.02f), at({0, 2.2f, 0.04f}));
        std::vector<vec2> ring;
        for (vec2 p : oct) ring.push_back(p * 0.86f);
        m.add(sign, white, roundBox({0.34f, 0.07f, 0.01f}, 0.005f), at({0, 2.2f, 0.056f}));
        const int round = m.node("Sign.Round", {4, 0, 0});
        m.add(round, iron, roundCylinder(0.035f, 2.3f, 0.01f, 10));
        m.add(round, white, roundCylinder(0.3f, 0.02f, 0.006f, 24), at({0, 2.2f, 0.04f}, {90, 0, 0}));
        // The smaller radius leaves a white rim 0.05 wide, and the disc is thicker and set further
        // forward so that its face ends in front of the white one and does not share a plane with
        // it.
        m.add(round, paint, roundCylinder(0.25f, 0.024f, 0.006f, 24), at({0, 2.2f, 0.042f}, {90, 0, 0}));
    }
    {
        const int bench = m.node("Bench", {5, 0, 0});
        for (int s = 0; s < 4; ++s)  // seat and back slats
            m.add(bench, wood, roundBox({1.6f, 0.04f, 0.1f}, 0.015f), at({0, 0.45f, -0.15f + 0.11f * static_cast<float>(s)}));
        for (int s = 0; s < 2; ++s)
            m.add(bench, wood, roundBox({1.6f, 0.1f, 0.035f}, 0.014f), at({0, 0.62f + 0.13f * static_cast<float>(s), -0.24f}, {-12, 0, 0}));
        for (float x : {-0.7f, 0.7f}) {
            m.add(bench, iron, tube({{x, 0, 0.2f}, {x, 0.43f, 0.15f}, {x, 0.43f, -0.22f}, {x, 0.9f, -0.3f}}, {0.025f}, 6));
            m.add(bench, iron, tube({{x, 0, -0.2f}, {x, 0.43f, -0.2f}}, {0.025f}, 6));
        }
        const int bin = m.node("Bin", {6, 0, 0});
        // The profile climbs the outside, crosses the rim and comes back down the inside to a
        // floor at 0.1, which makes the bin hollow with a real wall.
        m.add(bin, paint, lathe({{0, 0.02f}, {0.22f, 0.02f}, {0.25f, 0.85f}, {0.27f, 0.88f}, {0.27f, 0.92f}, {0.23f, 0.92f}, {0.22f, 0.1f}, {0, 0.1f}}, 18, {1, 3, 5}));
        m.add(bin, dark, lathe({{0, 0.95f}, {0.26f, 0.93f}, {0.2f, 1.0f}, {0, 1.02f}}, 18));
        const int barrier = m.node("Barrier", {7, 0, 0});
        for (float x : {-0.9f, 0.9f}) {
            m.add(barrier, iron, roundBox({0.08f, 1.0f, 0.08f}, 0.02f), at({x, 0.5f, 0}));
            m.add(barrier, iron, roundBox({0.5f, 0.06f, 0.4f}, 0.02f), at({x, 0.03f, 0}));
        }
        for (int k = 0; k < 5; ++k)  // red and white bands across the rail
            m.add(barrier, k % 2 ? white : red, roundBox({0.4f, 0.22f, 0.05f}, 0.02f), at({-0.8f + 0.4f * static_cast<float>(k), 0.78f, 0}));
        const int cone = m.node("Cone", {8, 0, 0});
        m.add(cone, paint, lathe({{0, 0.05f}, {0.16f, 0.05f}, {0.035f, 0.72f}, {0, 0.73f}}, 16, {1}));
        m.add(cone, reflect, lathe({{0.11f, 0.28f}, {0.09f, 0.42f}, {0.0905f, 0.42f}, {0.1105f, 0.28f}}, 16), at({0, 0, 0}) );
        m.add(cone, dark, roundBox({0.4f, 0.05f, 0.4f}, 0.015f), at({0, 0.025f, 0}));
        const int bollard = m.node("Bollard", {9, 0, 0});
        m.add(bollard, paint, roundCylinder(0.09f, 0.9f, 0.04f, 14));
        // A radius of 0.092 keeps the band just clear of the 0.09 body; at an equal radius the two
        // surfaces would coincide.
        m.add(bollard, reflect, lathe({{0.092f, 0.7f}, {0.092f, 0.78f}, {0.0925f, 0.78f}, {0.0925f, 0.7f}}, 14));
        const int kerb = m.node("Kerb", {10, 0, 0});
        for (int k = 0; k < 4; ++k)  // separate stones with a gap between
            m.add(kerb, stone, roundBox({0.98f, 0.15f, 0.3f}, 0.03f, 2), at({-1.5f + static_cast<float>(k), 0.075f, 0}));
        const int line = m.node("Paint.Dash", {11, 0, 0});
        m.nodes.back().occludes = false;
        m.add(line, white, slab({0.15f, 2.0f}, 0.01f));
        const int zebra = m.node("Paint.Crossing", {12, 0, 0});
        m.nodes.back().occludes = false;
        // Stripes 0.5 wide on a spacing of 1 make the gaps as wide as the stripes.
        for (int k = 0; k < 6; ++k) m.add(zebra, white, slab({0.5f, 3.0f}, 0.01f), at({-2.5f + static_cast<float>(k), 0, 0}));
    }
    {
        // The warden's hand-held speed camera: a body with a hood over the lens, a pistol grip with
        // its trigger, a read-out on the back. Its lens is a node of its own (the prefab turns it).
        const int gun = m.node("SpeedGun", {13, 1, 0});
        m.add(gun, paint, roundBox({0.12f, 0.13f, 0.24f}, 0.03f, 2), at({0, 0.02f, 0}));
        // The quarter turn about x points the lathe's axis along z, so the hood runs from z 0.1,
        // inside the body whose front is at 0.12, out to 0.2.
        m.add(gun, paint, lathe({{0.045f, 0}, {0.065f, 0}, {0.075f, 0.09f}, {0.068f, 0.1f}, {0.06f, 0.02f}, {0.045f, 0.02f}}, 16, {2}),
              at({0, 0.02f, 0.1f}, {90, 0, 0}));
        m.add(gun, dark, roundBox({0.07f, 0.14f, 0.06f}, 0.022f, 2), at({0, -0.1f, -0.06f}, {-14, 0, 0}));
        m.add(gun, dark, roundBox({0.02f, 0.05f, 0.025f}, 0.008f, 1), at({0, -0.06f, 0.0f}));
        // The body's back face is at z -0.12, so this thin plate straddles it and stands out by
        // 0.006.
        m.add(gun, m.material(glow("readout", "#7fe07a")), roundBox({0.08f, 0.05f, 0.01f}, 0.004f, 1), at({0, 0.04f, -0.121f}));
        const int lensNode = m.node("SpeedGun.Lens", {14, 1, 0});
        m.nodes.back().occludes = false;
        // Lowered by half its thickness so the node's origin is at the disc's middle. Its radius
        // of 0.055 fits within the hood's inner 0.06.
        m.add(lensNode, lens, roundCylinder(0.055f, 0.02f, 0.005f, 16), at({0, -0.01f, 0}));
    }
    // --- the police booth's hut parts and a bus shelter roof are in buildings ---------------------
    m.bakeAO(seed);
    m.mergeColours();
    return m;
}

Model trees(uint64_t seed) {
    Model m;
    m.name = "trees";
    m.aoRange = 1.2f;
    m.aoStrength = 0.7f;
    const int bark = m.material(tint("tint_bark", 0.05f));
    const int leaves = m.material(tint("tint_leaves", 0.1f));
    // One generator serves trunks, crowns and hedge in call order. An extra branch (three draws)
    // or blob (four draws), or a reordered call, therefore changes the shape of everything built
    // after it.
    Rng rng(seed ^ hashName("trees"));

    // Trunk: tapered, flared at the root, with branches reaching into the crown.
    auto trunk = [&](const std::string& name, vec3 pos, float height, float radius, int branches) {
        const int n = m.node(name, pos);
        const float y0 = -height * 0.5f;
        m.add(n, bark, lathe({{0, y0}, {radius * 1.6f, y0}, {radius * 1.15f, y0 + 0.25f}, {radius, y0 + 0.6f}, {radius * 0.75f, y0 + height},
                              {radius * 0.5f, y0 + height + 0.4f}, {0, y0 + height + 0.5f}},
                             12));
        for (int b = 0; b < branches; ++b) {
            const float a = rng.range(0, 6.283f), h = y0 + height * rng.range(0.7f, 0.95f);
            // Not normalised: the sideways part has length 1, so each branch reaches 0.9 out
            // whatever the trunk's size. It starts on the axis, which hides its base in the trunk,
            // and the extra 0.2 at the end bends it upwards.
            const vec3 dir(std::cos(a), rng.range(0.6f, 1.1f), std::sin(a));
            const vec3 p0(0, h, 0);
            m.add(n, bark, tube({p0, p0 + dir * 0.45f, p0 + dir * 0.9f + vec3(0, 0.2f, 0)}, {radius * 0.45f, radius * 0.32f, radius * 0.2f}, 6));
        }
    };
    // A crown: blobs scattered inside an ellipsoid, the biggest near the middle.
    auto crown = [&](const std::string& name, vec3 pos, vec3 size, int blobs, float blobScale) {
        const int n = m.node(name, pos);
        // This core, 0.42 of the size in radius, holds the crown together. Blob centres lie at
        // most 0.36 of the size from the middle, so every blob is rooted in the core and none
        // floats free.
        m.add(n, leaves, ellipsoid(size * 0.42f, 12, 8));
        for (int b = 0; b < blobs; ++b) {
            // u is the height on a unit sphere. Stopping at -0.6 keeps blobs off the underside,
            // and staying within -1 to 1 keeps the square roots below real.
            const float a = rng.range(0, 6.283f), u = rng.range(-0.6f, 1.0f);
            const vec3 dir(std::cos(a) * std::sqrt(1 - u * u), u, std::sin(a) * std::sqrt(1 - u * u));
            const float s = blobScale * rng.range(0.75f, 1.15f);
            // The size is a guide and not a bound: with a blobScale of 1, a blob can reach about
            // 0.36 + 0.345, or 0.7 of the size, sideways from the middle, where half the size
            // would be 0.5.
            const vec3 r = size * s * vec3(0.3f, 0.26f, 0.3f);
            m.add(n, leaves, ellipsoid(r, 9, 6), at(dir * size * 0.5f * rng.range(0.45f, 0.72f), {0, glm::degrees(a), 0}));
        }
    };
    // Broadleaf (the street tree): a trunk and two crowns, as the prefab has them.
    trunk("Tree.Trunk", {0, 1.2f, 0}, 2.4f, 0.17f, 3);
    crown("Tree.Crown", {0, 3.5f, 0}, {3.0f, 2.6f, 3.0f}, 11, 1.0f);
    crown("Tree.Crown2", {0.5f, 4.4f, 0.3f}, {1.8f, 1.6f, 1.8f}, 7, 1.0f);
    // Other shapes: a tall narrow one, a wide low one, a pine of stacked cones, bushes.
    trunk("Tree.TrunkTall", {6, 1.6f, 0}, 3.2f, 0.14f, 2);
    crown("Tree.CrownTall", {6, 4.6f, 0}, {1.8f, 4.2f, 1.8f}, 12, 0.8f);
    trunk("Tree.TrunkWide", {12, 1.0f, 0}, 2.0f, 0.22f, 4);
    crown("Tree.CrownWide", {12, 3.0f, 0}, {4.2f, 2.2f, 4.0f}, 14, 0.9f);
    {
        // One object draws the pine: its trunk keeps its own brown beside the tinted needles.
        const int n = m.node("Tree.Pine", {18, 0, 0});
        m.add(n, m.material(solid("pine_bark", "#5b4030", 0.05f, "wood")), roundCylinder(0.15f, 1.4f, 0.03f, 10));
        for (int t = 0; t < 4; ++t) {
            // Each tier starts 1.05 higher and is 0.3 narrower. The tips, at 2.7, 3.6, 4.5 and
            // 5.4, pass the next bases at 2.05, 3.1 and 4.15, so no gap opens between tiers; the
            // trunk's top at 1.4 ends inside the first.
            const float base = 1.0f + 1.05f * static_cast<float>(t), r = 1.5f - 0.3f * static_cast<float>(t);
            std::vector<vec2> cone{{0, base}, {r, base + 0.05f}, {r * 0.94f, base + 0.15f}, {0, base + 1.7f - 0.15f * static_cast<float>(t)}};
            m.add(n, leaves, lathe(cone, 12, {1}));
        }
    }
    for (int b = 0; b < 3; ++b) {
        const std::string name = "Bush." + std::to_string(b);
        const vec3 size = vec3(1.2f + 0.4f * static_cast<float>(b), 0.9f + 0.2f * static_cast<float>(b), 1.1f + 0.3f * static_cast<float>(b));
        // A centre at 0.45 of the height leaves the core, 0.42 in radius, just above the ground,
        // while low blobs may dip below it.
        crown(name, {24 + 3 * static_cast<float>(b), size.y * 0.45f, 0}, size, 6 + 2 * b, 1.0f);
    }
    {
        const int hedge = m.node("Hedge", {34, 0.5f, 0});
        Piece p = roundBox({3.0f, 1.0f, 0.8f}, 0.3f, 3);
        m.add(hedge, leaves, p);
        // Blob centres stay inside the box, in its upper part, and their radii carry some of them
        // through the top, sides and ends to break up the straight outline.
        for (int b = 0; b < 10; ++b)
            m.add(hedge, leaves, ellipsoid({rng.range(0.25f, 0.4f), rng.range(0.2f, 0.3f), 0.3f}, 10, 6),
                  at({rng.range(-1.3f, 1.3f), rng.range(0.2f, 0.45f), rng.range(-0.2f, 0.2f)}));
    }
    m.bakeAO(seed);
    m.mergeColours();
    return m;
}

}  // namespace mg
