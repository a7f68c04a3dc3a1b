// Vehicles: the car every car of the game is painted from, tyres and rims of each size, the
// bikes' and trucks' parts. Paint, glass and trim take their colours from the prefabs (tint
// materials), so one body serves every car and the clean and dirty looks.
#include <algorithm>
#include <cmath>

#include "models.hpp"

namespace mg {

namespace {

constexpr float kPi = 3.14159265f;

// A tyre along +y (the prefabs turn it onto the axle): rounded shoulders and tread grooves.
void tyre(Model& m, const std::string& name, vec3 pos, float dia, float width, int mat) {
    // The shoulder radius is capped at half the width, so on a narrow tyre the two rounded
    // shoulders can meet but not cross. The car tyre (0.66 by 0.24) gives r 0.33, w 0.12, a bore
    // of 0.198 and shoulders of 0.0594.
    const int n = m.node(name, pos);
    const float r = dia * 0.5f, w = width * 0.5f, inner = r * 0.6f, sh = std::min(w, r * 0.18f);
    // The outline is a list of {radius, y} points that lathe turns about y. It runs out along the
    // -y wall, across the tread and back along the +y wall, and the later steps must append in
    // that order.
    std::vector<vec2> prof{{inner, -w * 0.9f}, {r - sh, -w}};
    // Starts at k = 1 because k = 0 would give {r - sh, -w}, the point already in the list.
    for (int k = 1; k <= 3; ++k) {
        const float a = kPi * 0.5f * static_cast<float>(k) / 3;
        prof.push_back({r - sh + sh * std::sin(a), -w + sh - sh * std::cos(a)});
    }
    const int grooves = 1;
    for (int g = 1; g <= grooves; ++g) {  // grooves across the tread
        // Spreads the grooves evenly between the shoulders. With one groove the second term is w -
        // sh, so y is 0, the middle of the tread.
        const float y = -w + sh + (2 * (w - sh)) * static_cast<float>(g) / (grooves + 1);
        prof.push_back({r, y - 0.012f});
        prof.push_back({r - 0.012f, y - 0.006f});
        prof.push_back({r - 0.012f, y + 0.006f});
        prof.push_back({r, y + 0.012f});
    }
    // This shoulder needs k = 0 as well: that point, {r, w - sh}, ends the flat tread, and k = 3
    // ends the curve at {r - sh, w}.
    for (int k = 0; k <= 3; ++k) {
        const float a = kPi * 0.5f * static_cast<float>(k) / 3;
        prof.push_back({r - sh + sh * std::cos(a), w - sh + sh * std::sin(a)});
    }
    prof.push_back({inner, w * 0.9f});
    // Repeats the first point, which closes the outline and gives the tyre its inner wall.
    prof.push_back({inner, -w * 0.9f});
    m.add(n, mat, lathe(prof, 16));
}

// A rim along +y: a dish with five spokes and a hub cap on both faces, so it reads as turning.
void rim(Model& m, const std::string& name, vec3 pos, float dia, float width, int mat, int dark) {
    const int n = m.node(name, pos);
    const float r = dia * 0.5f, w = width * 0.5f;
    // The dark drum fills the rim behind the spokes. It is 0.8 of the width tall and is moved down
    // by half of that, so it ends just short of the faces set at 0.86 of the half width below:
    // 0.104 against 0.1118 for the car.
    m.add(n, dark, roundCylinder(r * 0.98f, width * 0.8f, 0.01f, 12), at({0, -width * 0.4f, 0}));
    for (float s : {-1.0f, 1.0f}) {
        const float face = s * w * 0.86f;
        std::vector<vec2> ring{{r * 0.8f, face - s * 0.012f}, {r, face - s * 0.006f}, {r * 1.02f, face}, {r * 0.86f, face + s * 0.004f},
                               {r * 0.8f, face - s * 0.012f}};
        // Mirroring the outline in y for the -y face reverses its direction. Turning the list
        // round restores it, so that lathe winds the triangles outwards on both faces.
        if (s < 0) std::reverse(ring.begin(), ring.end());
        m.add(n, mat, lathe(ring, 14, {0, 1, 2, 3}));
        for (int k = 0; k < 5; ++k) {
            const float a = 360.0f * static_cast<float>(k) / 5.0f;
            // The right-hand transform applies first: the spoke is pushed out along x, then swung
            // round the hub in steps of 72 degrees. Its length of 0.82 r centred on 0.44 r spans
            // 0.03 r to 0.85 r, from under the hub cap to just past the ring's inner edge at 0.8
            // r.
            m.add(n, mat, roundBox({r * 0.82f, 0.02f, r * 0.2f}, 0), at({0, face, 0}, {0, a, 0}) * at({r * 0.44f, 0, 0}));
        }
        m.add(n, mat, ellipsoid({r * 0.28f, 0.025f, r * 0.28f}, 8, 4), at({0, face, 0}));
    }
}

}  // namespace

// Registers the materials first, because each part is added by the index that m.material returned.
// Each part hangs on a named node, and vertices are bent in the Piece before it is added. The
// shapes don't depend on the seed, which goes to bakeAO alone.
Model vehicles(uint64_t seed) {
    Model m;
    m.name = "vehicles";
    m.aoRange = 0.6f;
    m.aoStrength = 0.75f;
    const int paint = m.material(tint("tint_paint", 0.7f));
    const int glass = m.material(tint("tint_glass", 1.0f));
    const int trim = m.material(tint("tint_trim", 0.3f));
    const int rubber = m.material(tint("tint_rubber", 0.1f));
    const int chrome = m.material(tint("tint_chrome", 0.9f));
    const int lamp = m.material(Material{"tint_lamp", vec4(1), true});
    const int dark = m.material(solid("underside", "#1a1a1a"));
    const int seam = m.material(solid("seam", "#202326", 0.2f));
    const int bezel = m.material(solid("bezel", "#c9ccd0", 0.9f, "metal"));
    const int plate = m.material(solid("plate", "#f2f2ea", 0.2f));

    // --- the car: body, cabin glass, roof with pillars, bumpers, lamps ---------------------------
    {
        // Parts added to this node are placed relative to the body's centre, 0.66 above the
        // ground. The body therefore spans 0.37 to 0.95 in height before it is shaped.
        const vec3 body{0, 0.66f, 0}, size{1.8f, 0.58f, 4.2f};
        const int n = m.node("Car.Body", body);
        Piece p = roundBox(size, 0.17f, 2);
        // z is taken once, before the vertex moves, and all three bends use it. The max with zero
        // keeps each drop to its own end, since squaring a negative distance would lower the other
        // end too. At the nose a top vertex falls from 0.29 to 0.17, and at the tail to 0.23. The
        // bonnet's drop also scales with height, so it fades out at mid-height. The waist takes 4%
        // off the width at both ends.
        for (vec3& v : p.p) {
            const float z = v.z / (size.z * 0.5f);           // -1 rear .. 1 front
            if (v.y > 0) v.y -= 0.12f * std::pow(std::max(0.0f, z - 0.25f) / 0.75f, 2.0f) * (v.y / (size.y * 0.5f));  // the bonnet falls to the nose
            if (v.y > 0) v.y -= 0.06f * std::pow(std::max(0.0f, -z - 0.6f) / 0.4f, 2.0f);                            // the boot lid rounds off
            v.x *= 1 - 0.04f * z * z;                        // a waist seen from above
        }
        m.add(n, paint, p);
        for (float s : {-1.0f, 1.0f}) {
            // Wheel arches: dark half rings on the sides around each wheel.
            for (float wz : {1.35f, -1.35f}) {
                std::vector<vec2> arch;
                for (int k = 0; k <= 12; ++k) {
                    const float a = kPi * static_cast<float>(k) / 12.0f;
                    arch.push_back({0.41f * std::cos(a), 0.41f * std::sin(a)});
                }
                for (int k = 12; k >= 0; --k) {
                    const float a = kPi * static_cast<float>(k) / 12.0f;
                    arch.push_back({0.36f * std::cos(a), 0.36f * std::sin(a)});
                }
                // Drawn as a strip of quads (the outline is not star-shaped from its centre).
                Piece strip;
                strip.flat = true;
                for (int k = 0; k < 12; ++k) {
                    const uint32_t a = strip.vert({arch[k], 0}), b = strip.vert({arch[k + 1], 0}),
                                   c = strip.vert({arch[24 - k - 1], 0}), d = strip.vert({arch[24 - k], 0});
                    strip.quad(a, d, c, b);
                }
                // Subtracting body.y turns the wheel centre's height of 0.33, the car tyre's
                // radius, into the body's own space. The strip is rotated by plus or minus 90
                // degrees, not mirrored, so its winding holds on both sides. The 0.004 keeps it
                // clear of the paint.
                m.add(n, dark, strip, at({s * (size.x * 0.5f + 0.004f), 0.33f - body.y, wz}, {0, s * 90, 0}));
            }
            // Door seams, handles and the sill.
            for (float dz : {0.75f, -0.3f, -1.1f})
                m.add(n, seam, roundBox({0.012f, 0.5f, 0.018f}, 0.004f), at({s * (size.x * 0.5f - 0.005f), 0.02f, dz}));
            // Each handle lies between two of the three seams at 0.75, -0.3 and -1.1, one to a
            // door.
            for (float dz : {0.35f, -0.65f})
                m.add(n, chrome, roundBox({0.03f, 0.035f, 0.16f}, 0.012f), at({s * (size.x * 0.5f + 0.005f), 0.14f, dz}));
            m.add(n, trim, roundBox({0.04f, 0.07f, 3.0f}, 0.02f), at({s * (size.x * 0.5f - 0.01f), -0.22f, 0}));
            // Wing mirrors.
            m.add(n, paint, roundBox({0.18f, 0.1f, 0.08f}, 0.035f), at({s * (size.x * 0.5f + 0.07f), 0.32f, 0.6f}));
        }
        // Grille and number plates.
        m.add(n, seam, roundBox({0.8f, 0.12f, 0.03f}, 0.02f), at({0, 0.02f, size.z * 0.5f - 0.005f}));
        m.add(n, plate, roundBox({0.5f, 0.11f, 0.02f}, 0.01f), at({0, -0.12f, size.z * 0.5f + 0.04f}));
        m.add(n, plate, roundBox({0.5f, 0.11f, 0.02f}, 0.01f), at({0, 0.0f, -size.z * 0.5f - 0.005f}));
        // Reaches 0.005 below the body's underside at -0.29, so the dark plate covers the paint
        // when seen from below.
        m.add(n, dark, roundBox({1.6f, 0.05f, 3.9f}, 0.02f), at({0, -size.y * 0.5f + 0.02f, 0}));
    }
    {
        // The glasshouse: raked screens front and back, narrower at the roof.
        const vec3 size{1.6f, 0.48f, 2.2f};
        // The glass spans 0.94 to 1.42 in height, so its foot sinks 0.01 into the body's top at
        // 0.95 and leaves no gap.
        const int n = m.node("Car.Cabin", {0, 1.18f, -0.2f});
        Piece p = roundBox(size, 0.1f, 2);
        for (vec3& v : p.p) {
            // t runs from 0 at the foot to 1 at the top, so the foot keeps its full size. At the
            // top the half width goes from 0.8 to 0.704, the front from 1.1 to 0.748 and the rear
            // from -1.1 to -0.902.
            const float t = (v.y + size.y * 0.5f) / size.y;
            v.x *= 1 - 0.12f * t;
            v.z = v.z > 0 ? v.z * (1 - 0.32f * t) : v.z * (1 - 0.18f * t);
        }
        m.add(n, glass, p);
    }
    {
        // The roof panel with its pillars down to the waist line.
        const int n = m.node("Car.Roof", {0, 1.44f, -0.2f});
        // The panel and pillars are fitted by hand to the tapered cabin: the pillars start at its
        // foot corners (x 0.8, z 1.1 and -1.1) and end near its top ones. If the cabin's size,
        // place or taper changes, these numbers must change with it.
        m.add(n, paint, roundBox({1.44f, 0.06f, 1.58f}, 0.03f, 2), at({0, -0.01f, -0.05f}));
        for (float s : {-1.0f, 1.0f}) {
            m.add(n, paint, tube({{s * 0.8f, -0.5f, 1.1f}, {s * 0.7f, -0.03f, 0.72f}}, {0.05f}, 6));    // A
            m.add(n, paint, tube({{s * 0.8f, -0.5f, -0.1f}, {s * 0.71f, -0.03f, -0.1f}}, {0.045f}, 6)); // B
            m.add(n, paint, tube({{s * 0.8f, -0.5f, -1.1f}, {s * 0.71f, -0.03f, -0.85f}}, {0.06f}, 6)); // C
        }
    }
    for (const auto& [name, sign] : {std::pair{"Car.BumperF", 1.0f}, std::pair{"Car.BumperR", -1.0f}}) {
        const int n = m.node(name, {0, 0.45f, sign * 2.1f});
        Piece p = roundBox({1.84f, 0.18f, 0.16f}, 0.07f, 3);
        // The fourth power leaves the middle nearly straight: half-way out the bumper moves
        // 0.0075, at the very end 0.12. The power is even, so both halves bend alike, and sign
        // makes the front and rear bumpers bend towards the car.
        for (vec3& v : p.p) v.z -= sign * 0.12f * std::pow(v.x / 0.92f, 4.0f);  // wraps round the corners
        m.add(n, trim, p);
    }
    for (const auto& [name, size] : {std::pair{"Car.Headlight", vec3(0.34f, 0.14f, 0.05f)}, std::pair{"Car.Tail", vec3(0.3f, 0.12f, 0.05f)},
                                     std::pair{"Truck.Headlight", vec3(0.34f, 0.18f, 0.05f)}, std::pair{"Bike.Headlight", vec3(0.16f, 0.1f, 0.03f)},
                                     std::pair{"Bike.Tail", vec3(0.14f, 0.06f, 0.03f)}}) {
        const int n = m.node(name, {0, 0.72f, 2.1f});
        // nodes.back() is the node just made, so the flag has to be cleared before another node is
        // added.
        m.nodes.back().occludes = false;
        m.add(n, lamp, roundBox(size, std::min(size.y, size.z) * 0.45f, 2));
        // The bezel is 0.03 wider and taller than the lamp but 0.02 thinner and set back. It shows
        // as a border while the lamp stands out in front: by 0.022 on the car's headlight.
        m.add(n, bezel, roundBox(size + vec3(0.03f, 0.03f, -0.02f), std::min(size.y, size.z) * 0.4f, 2), at({0, 0, -0.012f}));
    }

    // --- wheels: a tyre and a rim for each size the vehicles use ---------------------------------
    struct Wheel {
        const char* tyre;
        const char* rim;
        float dia, width, rimDia, rimWidth;
    };
    float x = 2.5f;
    // Each rim has 0.55 of its tyre's diameter and is 0.02 wider. A new size should keep both in
    // step, as rim and tyre share a centre.
    for (const Wheel& w : {Wheel{"Tyre.Car", "Rim.Car", 0.66f, 0.24f, 0.363f, 0.26f}, Wheel{"Tyre.Bike", "Rim.Bike", 0.66f, 0.15f, 0.363f, 0.17f},
                           Wheel{"Tyre.Truck", "Rim.Truck", 1.0f, 0.34f, 0.55f, 0.36f}, Wheel{"Tyre.Tow", "Rim.Tow", 0.9f, 0.32f, 0.495f, 0.34f}}) {
        tyre(m, w.tyre, {x, w.dia * 0.5f, 0}, w.dia, w.width, rubber);
        rim(m, w.rim, {x, w.dia * 0.5f, 0}, w.rimDia, w.rimWidth, chrome, dark);
        // The step exceeds the two largest neighbouring radii together, 0.5 and 0.45, so the
        // wheels stand apart in the model.
        x += 1.2f;
    }

    // --- trucks: cabs with windows, chassis, boxes and beacons -----------------------------------
    for (const auto& [name, size] : {std::pair{"Truck.Cab", vec3(2.4f, 1.6f, 2.1f)}, std::pair{"Tow.Cab", vec3(2.3f, 1.5f, 1.9f)}}) {
        // Half the height plus 0.95 puts the underside of both cabs at 0.95, whatever their
        // height.
        const int n = m.node(name, {8, size.y * 0.5f + 0.95f, 0});
        Piece p = roundBox(size, 0.22f, 3);
        // The rake grows with the square of the height above the middle, so it starts without a
        // crease: 0.045 half-way up and 0.18 at the top.
        for (vec3& v : p.p)
            if (v.y > 0 && v.z > 0) v.z -= 0.18f * (v.y / (size.y * 0.5f)) * (v.y / (size.y * 0.5f));  // a raked front
        m.add(n, paint, p);
        m.add(n, seam, roundBox({0.02f, size.y * 0.7f, 0.02f}, 0.006f), at({-size.x * 0.5f - 0.002f, -0.05f, -0.1f}));
        m.add(n, seam, roundBox({0.02f, size.y * 0.7f, 0.02f}, 0.006f), at({size.x * 0.5f + 0.002f, -0.05f, -0.1f}));
        m.add(n, seam, roundBox({size.x * 0.6f, 0.2f, 0.03f}, 0.02f), at({0, -size.y * 0.3f, size.z * 0.5f}));  // grille
        m.add(n, dark, roundBox({size.x * 0.98f, 0.12f, size.z * 0.98f}, 0.04f), at({0, -size.y * 0.5f + 0.04f, 0}));
    }
    for (const auto& [name, size] : {std::pair{"Truck.Windshield", vec3(2.1f, 0.7f, 0.04f)}, std::pair{"Tow.Windshield", vec3(2.0f, 0.7f, 0.04f)},
                                     std::pair{"Truck.SideWindow", vec3(0.04f, 0.6f, 1.1f)}}) {
        const int n = m.node(name, {8, 2, 2});
        m.nodes.back().occludes = false;
        m.add(n, glass, roundBox(size, 0.02f, 2));
        // An axis over 0.1 counts as the pane's face and grows by 0.06 to show a border; the thin
        // axis shrinks by 0.005. The glass thus stands 0.0025 proud of the frame on both sides,
        // and the two surfaces don't coincide and flicker.
        const vec3 frame(size.x > 0.1f ? size.x + 0.06f : size.x - 0.005f, size.y + 0.06f, size.z > 0.1f ? size.z + 0.06f : size.z - 0.005f);
        m.add(n, trim, roundBox(frame, 0.02f, 2));
    }
    // One row for each part that is a plain rounded box. In every row the radius stays below half
    // the thinnest side, as with Police.Stripe: 0.008 for a side of 0.02.
    struct Fit {
        const char* name;
        vec3 size;
        float radius;
        int mat;
    };
    // Some sizes depend on each other. Truck.BoxStripe is 0.02 larger than Truck.Box in x and z,
    // so it stands 0.01 proud when centred on it, and Police.Flash is 0.06 larger than
    // Police.Beacon on each axis.
    for (const Fit& f : {Fit{"Truck.Chassis", {2.2f, 0.3f, 7.2f}, 0.08f, trim}, Fit{"Tow.Chassis", {2.1f, 0.3f, 6.6f}, 0.08f, trim},
                         Fit{"Truck.Box", {2.4f, 2.0f, 4.7f}, 0.08f, paint}, Fit{"Truck.BoxStripe", {2.42f, 0.25f, 4.72f}, 0.04f, paint},
                         Fit{"Truck.Sign", {0.06f, 0.7f, 0.7f}, 0.025f, paint}, Fit{"Tow.Bed", {2.3f, 0.3f, 4.4f}, 0.06f, paint},
                         Fit{"Tow.Boom", {0.3f, 1.2f, 0.3f}, 0.06f, paint}, Fit{"Tow.Fork", {1.6f, 0.12f, 0.8f}, 0.04f, paint},
                         Fit{"Police.Stripe", {0.02f, 0.2f, 4.0f}, 0.008f, paint}, Fit{"Police.LightBase", {1.0f, 0.08f, 0.26f}, 0.03f, trim},
                         Fit{"Police.Beacon", {0.4f, 0.1f, 0.2f}, 0.04f, lamp}, Fit{"Police.Flash", {0.46f, 0.16f, 0.26f}, 0.06f, lamp},
                         Fit{"Camera.Case", {0.36f, 0.26f, 0.3f}, 0.05f, paint}, Fit{"Camera.Flash", {0.2f, 0.06f, 0.06f}, 0.02f, lamp},
                         Fit{"Bike.Body", {0.34f, 0.34f, 1.1f}, 0.12f, paint}, Fit{"Bike.Tank", {0.36f, 0.2f, 0.5f}, 0.09f, paint},
                         Fit{"Bike.Seat", {0.3f, 0.08f, 0.6f}, 0.035f, trim}, Fit{"Bike.Fork", {0.12f, 0.7f, 0.1f}, 0.04f, chrome},
                         Fit{"Bike.Handlebar", {0.7f, 0.05f, 0.05f}, 0.022f, trim}, Fit{"Bike.Fairing", {0.42f, 0.34f, 0.12f}, 0.05f, paint},
                         Fit{"Bike.Light", {0.08f, 0.06f, 0.06f}, 0.025f, lamp}, Fit{"Bike.Box", {0.42f, 0.3f, 0.34f}, 0.06f, paint}}) {
        // These parts all share one position and overlap here. The line after this relies on
        // fitBox leaving its own node last in the list.
        fitBox(m, f.name, f.size, f.radius, f.mat, {-6, 1, 0});
        m.nodes.back().occludes = false;
    }
    {
        // Truck beacons: a domed amber lamp on a dark foot.
        for (const auto& [name, size] : {std::pair{"Truck.Beacon", vec3(0.6f, 0.14f, 0.22f)}, std::pair{"Tow.Beacon", vec3(0.5f, 0.14f, 0.2f)}}) {
            const int n = m.node(name, {8, 3, 0});
            m.nodes.back().occludes = false;
            m.add(n, trim, roundBox({size.x, 0.04f, size.z}, 0.015f), at({0, -size.y * 0.5f + 0.02f, 0}));
            // Two lamps side by side: for the 0.6 wide beacon each reaches from 0.018 to 0.282 off
            // the centre, so they neither touch nor overhang the foot.
            for (float s : {-1.0f, 1.0f})
                m.add(n, lamp, ellipsoid({size.x * 0.22f, size.y * 0.5f, size.z * 0.45f}, 12, 6), at({s * size.x * 0.25f, 0, 0}));
        }
        // The rider's helmet, open at the face, and its visor.
        const int helmet = m.node("Bike.Helmet", {-8, 1.5f, 0});
        m.nodes.back().occludes = false;
        Piece h = ellipsoid({0.17f, 0.17f, 0.18f}, 18, 12);
        // Flattens the front in a band below the middle, not cutting a hole: depth beyond 0.08 is
        // kept at 30%, so a vertex at 0.18 moves back to 0.11.
        for (vec3& v : h.p)
            if (v.z > 0.08f && v.y < 0.02f && v.y > -0.1f) v.z = 0.08f + (v.z - 0.08f) * 0.3f;  // the face opening
        m.add(helmet, paint, h);
        const int visor = m.node("Bike.Visor", {-8, 1.5f, 0.17f});
        m.nodes.back().occludes = false;
        Piece vz = roundBox({0.26f, 0.1f, 0.03f}, 0.012f, 1);
        // The ends at x = 0.13 move back by about 0.024 and the middle stays put.
        for (vec3& v : vz.p) v.z -= 1.4f * v.x * v.x;  // curves round the face
        m.add(visor, glass, vz);
        // A steering wheel (its axis along y): rim, three spokes and a boss.
        const int sw = m.node("Car.SteeringWheel", {-0.4f, 0.98f, 0.42f});
        m.nodes.back().occludes = false;
        std::vector<vec3> ring;
        // Runs to 20 inclusive, so the last point falls on the first and the tube closes into a
        // ring.
        for (int k = 0; k <= 20; ++k) {
            const float a = 2 * kPi * static_cast<float>(k) / 20.0f;
            ring.push_back({0.17f * std::cos(a), 0, 0.17f * std::sin(a)});
        }
        m.add(sw, trim, tube(ring, {0.018f}, 6));
        // The spokes form a T, not an even star. Each spans 0.005 to 0.165 from the centre and so
        // ends inside the rim's tube, whose inner edge is at 0.152.
        for (float a : {0.0f, 180.0f, 270.0f})
            m.add(sw, trim, roundBox({0.16f, 0.015f, 0.03f}, 0.007f), at(vec3(0), {0, a, 0}) * at({0.085f, 0, 0}));
        m.add(sw, trim, roundCylinder(0.045f, 0.04f, 0.01f, 12), at({0, -0.02f, 0}));
        const int lens = m.node("Camera.Lens", {-6, 1, 0});
        m.nodes.back().occludes = false;
        m.add(lens, trim, roundCylinder(0.08f, 0.12f, 0.015f, 16), at({0, -0.06f, 0}));
        // Centred on the barrel's end at 0.06, so half of the flat ellipsoid bulges out as the
        // glass.
        m.add(lens, glass, ellipsoid({0.055f, 0.01f, 0.055f}, 12, 4), at({0, 0.06f, 0}));
    }

    // Baking has to follow the last part and the last occludes flag, as it can only take in what
    // the model holds by then.
    m.bakeAO(seed);
    m.mergeColours();
    return m;
}

}  // namespace mg
