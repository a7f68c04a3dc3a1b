// People: one file of parts that every person in the game is put together from. Each node sits
// where its part stands on a person 1.8 m tall (so the AO bake sees the body around it) and its
// mesh is local to that point, which is where the prefab's object of that part stands.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "models.hpp"

namespace mg {

namespace {

// Centre of the head in the model frame. kHeadR holds half-extents, so the skull spans 1.46 to
// 1.74 m in height. kJaw is an offset from this centre, not a position in the model.
constexpr vec3 kHead{0, 1.6f, 0};
constexpr vec3 kHeadR{0.125f, 0.14f, 0.128f};
constexpr vec3 kJaw{0, -0.055f, 0.012f};
constexpr vec3 kJawR{0.102f, 0.082f, 0.1f};

// Indices into Model::materials. The fields are all ints filled by position in materials(), so the
// two lists must keep the same order; a swap would still compile and merely paint parts wrongly.
struct Mats {
    int skin, cloth, eye, pupil, brow, lip, sole, lace, button, metal, reflect;
};

Mats materials(Model& m) {
    return {m.material(tint("tint_skin")),
            m.material(tint("tint_cloth")),
            m.material(solid("eye", "#f6f3ec", 0.4f)),
            m.material(solid("pupil", "#1e1712", 0.6f)),
            m.material(solid("brow", "#3a2a1c")),
            m.material(solid("lip", "#a85a4e", 0.2f)),
            m.material(solid("sole", "#2b2724")),
            m.material(solid("lace", "#e8e4da")),
            m.material(solid("button", "#eae6dc", 0.3f)),
            m.material(solid("metal", "#d8c46a", 0.8f, "metal")),
            m.material(glow("reflective", "#e9f2ee"))};
}

// How far forward the face is at (x, y) around the head's centre.
float faceZ(float x, float y) {
    // Solves one ellipsoid for its front surface at (px, py). Outside its outline it returns -1,
    // which lies behind the face, so the max below picks the other shape. At (0, 0) the skull
    // gives 0.128 and the jaw about 0.086, so the result is 0.128.
    auto shell = [](vec3 c, vec3 r, float px, float py) {
        const float q = 1 - std::pow((px - c.x) / r.x, 2.0f) - std::pow((py - c.y) / r.y, 2.0f);
        return q > 0 ? c.z + r.z * std::sqrt(q) : -1.0f;
    };
    return std::max(shell(vec3(0), kHeadR, x, y), shell(kJaw, kJawR, x, y));
}

// The skull, jaw, ears, brows and mouth; eyes and nose unless the prefab has them as parts.
void head(Model& m, const Mats& k, const std::string& name, bool face) {
    const int n = m.node(name, kHead);
    m.add(n, k.skin, ellipsoid(kHeadR, 18, 12));
    m.add(n, k.skin, ellipsoid(kJawR, 14, 8), at(kJaw));
    for (float s : {-1.0f, 1.0f}) {
        m.add(n, k.skin, ellipsoid({0.02f, 0.038f, 0.028f}, 10, 6), at({s * 0.122f, -0.005f, -0.008f}, {0, s * 10, 0}));
        // Brows follow the forehead, a little raised at the outer end.
        std::vector<vec3> brow;
        for (int i = 0; i <= 4; ++i) {
            const float x = s * (0.022f + 0.012f * static_cast<float>(i));
            const float y = 0.058f + 0.004f * std::sin(static_cast<float>(i) * 0.8f);
            brow.push_back({x, y, faceZ(x, y) + 0.002f});
        }
        m.add(n, k.brow, tube(brow, {0.006f, 0.008f, 0.008f, 0.007f, 0.005f}, 6));
        if (face) {
            // The eyeball's centre sits 6 mm under the skin and its half-depth is 12 mm, so about
            // half of that shows. The pupil is centred 9 mm farther forward with a half-depth of 6
            // mm and so stands about 3 mm in front of it.
            const float ex = s * 0.045f, ey = 0.025f, ez = faceZ(ex, ey) - 0.006f;
            m.add(n, k.eye, ellipsoid({0.024f, 0.019f, 0.012f}, 12, 8), at({ex, ey, ez}, {0, s * 12, 0}));
            m.add(n, k.pupil, ellipsoid({0.011f, 0.013f, 0.006f}, 10, 6), at({ex + s * 0.002f, ey - 0.001f, ez + 0.009f}));
        }
    }
    if (face) {
        const float nz = faceZ(0, -0.01f);
        m.add(n, k.skin, ellipsoid({0.019f, 0.03f, 0.024f}, 10, 8), at({0, -0.012f, nz - 0.006f}, {-12, 0, 0}));
    }
    std::vector<vec3> mouth;
    for (int i = 0; i <= 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f * 2 - 1;  // -1..1
        // The square lifts both corners: the middle is at -0.066 and the ends at -0.058. The seven
        // radii of the tube below pair up with these seven points, so a change of count needs
        // both.
        const float x = t * 0.034f, y = -0.066f + 0.008f * t * t;
        mouth.push_back({x, y, faceZ(x, y) + 0.001f});
    }
    m.add(n, k.lip, tube(mouth, {0.004f, 0.006f, 0.007f, 0.007f, 0.007f, 0.006f, 0.004f}, 6));
}

// A hair cap over the skull: an ellipsoid a little larger than the head whose lower part is
// pressed up to the hairline, with seeded tufts on top so no two styles look combed alike.
struct HairStyle {
    const char* name;
    vec3 object;        // where the prefab's hair object stands
    // Heights of the hairline at the front and the back, in metres from the head's centre; a
    // negative value lies below it. `volume` widens the cap in x and z but does not make it
    // taller.
    float front = 0.07f, back = -0.09f, volume = 1.0f;
    int tufts = 10;
    float quiff = 0;    // a raised front
};

void hair(Model& m, const Mats& k, const HairStyle& s, Rng& rng) {
    const int n = m.node(s.name, s.object);
    const vec3 c = kHead - s.object;  // the head's centre in the node's frame
    const vec3 r = kHeadR * vec3(1.09f, 1.08f, 1.09f) * vec3(s.volume, 1, s.volume);
    Piece cap = ellipsoid(r, 16, 12);
    for (size_t i = 0; i < cap.p.size(); ++i) {
        vec3& v = cap.p[i];
        const float t = std::clamp((v.z + 0.1f) / 0.21f, 0.0f, 1.0f);
        // Eases the cut from `back` at z = -0.1 to `front` at z = 0.11. With -0.09 and 0.07, a
        // point at z = 0.005 has t = 0.5 and its cut at -0.01.
        const float cut = s.back + (s.front - s.back) * t * t * (3 - 2 * t);
        if (v.y < cut) {
            // Keeps 8 % of the depth below the cut rather than none: a point 0.06 under it ends
            // about 0.005 under it, so the rings stay apart instead of falling onto one surface.
            v.y = cut + (v.y - cut) * 0.08f;
            cap.g[i] = 1;  // the pressed underside, inside the head: its own normals
        }
    }
    m.add(n, k.cloth, cap, at(c));
    for (int i = 0; i < s.tufts; ++i) {
        // Draws from the generator that people() passes to every style and uses again for the
        // bobbles. Another tuft count, or one more draw here, changes the look of everything
        // seeded afterwards.
        const float a = rng.range(0, 6.283f), up = rng.range(0.45f, 0.95f);
        const vec3 dir(std::cos(a) * std::sqrt(1 - up * up), up, std::sin(a) * std::sqrt(1 - up * up));
        const vec3 p = c + dir * r * 0.97f;
        if (p.y - c.y < s.front - 0.02f && dir.z > 0.3f) continue;  // keep the forehead clear
        const float size = rng.range(0.03f, 0.05f) * s.volume;
        // The braces around the angles fix the order of the two draws from left to right; as plain
        // function arguments their order would be open and could differ between compilers.
        m.add(n, k.cloth, ellipsoid({size, size * 0.45f, size * 0.8f}, 8, 5),
              at(p, {rng.range(-25, 25), glm::degrees(a), rng.range(-20, 20)}));
    }
    if (s.quiff > 0)
        m.add(n, k.cloth, ellipsoid({0.085f, 0.045f * s.quiff, 0.06f}, 14, 8), at(c + vec3(0, 0.125f, 0.07f), {-20, 0, 0}));
}

// Torso: wider at the chest than the waist, rounded shoulders, a slight chest.
Piece torsoShape(vec3 size, float radius) {
    // Reshapes a rounded box by moving its vertices; normals need no care, as Model::add derives
    // them later. The box has height rows only around its bevels, so the sides between them come
    // out straight.
    Piece p = roundBox(size, radius, 2);
    const float h = size.y * 0.5f;
    for (vec3& v : p.p) {
        const float t = (v.y + h) / size.y;  // 0 at the waist, 1 at the shoulders
        // The width factor grows from 88 % at the bottom to full at t = 0.625, and the shoulder
        // factor shrinks it above 0.85 to 86.5 % at the top. A width of 0.44 thus starts at 0.387
        // and ends at 0.381.
        const float waist = 0.88f + 0.12f * std::min(1.0f, t * 1.6f);
        const float shoulder = t > 0.85f ? 1 - (t - 0.85f) * 0.9f : 1.0f;
        v.x *= waist * shoulder;
        if (v.z > 0) v.z *= 1 + 0.08f * std::sin(t * 3.1416f);
    }
    return p;
}

void torso(Model& m, const Mats& k, const std::string& name, vec3 pos, const std::string& neckline) {
    const vec3 size{0.44f, 0.56f, 0.24f};
    // `neckline` selects the trimmings and not the body. A word that none of the tests below know
    // yields the bare torso without an error. "jumper" gets just the hem; "hood" gets the neck
    // ring, the hem and the strings.
    const int n = m.node(name, pos);
    m.add(n, k.cloth, torsoShape(size, 0.085f));
    const float top = size.y * 0.5f - 0.01f;
    std::vector<vec3> ring;
    // tube does not join its ends, so the loop runs to 16 inclusive and the last point falls on
    // the first to close the ring.
    for (int i = 0; i <= 16; ++i) {
        const float a = static_cast<float>(i) / 16.0f * 6.2832f;
        ring.push_back({0.062f * std::cos(a), top, 0.058f * std::sin(a) + 0.005f});
    }
    if (neckline == "crew" || neckline == "hood") {
        m.add(n, k.cloth, tube(ring, {0.014f}, 6));
    } else if (neckline == "collar" || neckline == "polo" || neckline == "uniform") {
        for (float s : {-1.0f, 1.0f})  // two collar points lying on the chest
            m.add(n, k.cloth, prism({{0, 0}, {s * 0.075f, -0.005f}, {s * 0.05f, -0.07f}}, 0.012f),
                  at({s * 0.01f, top + 0.005f, 0.09f}, {-62, 0, 0}));
        m.add(n, k.cloth, tube(ring, {0.011f}, 6));
        const int buttons = neckline == "polo" ? 2 : 5;
        for (int b = 0; b < buttons; ++b) {
            // Five buttons run from 0.19 down to -0.17 around the torso's centre. Their z follows
            // the chest through the height fraction that torsoShape uses, here (y + 0.28) / 0.56.
            const float y = top - 0.08f - 0.09f * static_cast<float>(b);
            m.add(n, k.button, ellipsoid({0.009f, 0.009f, 0.004f}, 6, 3), at({0, y, 0.127f + 0.008f * std::sin(1.2f * (y + 0.28f) / 0.56f * 3.14f)}));
        }
    }
    if (neckline == "uniform") {  // a seam across the chest pockets' tops
        for (float s : {-1.0f, 1.0f})
            m.add(n, k.cloth, roundBox({0.1f, 0.012f, 0.01f}, 0.004f), at({s * 0.11f, 0.11f, 0.132f}));
    }
    if (neckline == "jumper" || neckline == "hood") {  // a ribbed hem
        std::vector<vec3> hem;
        for (int i = 0; i <= 20; ++i) {
            const float a = static_cast<float>(i) / 20.0f * 6.2832f;
            // The half-width of 0.196 fits the narrowed waist, where torsoShape leaves 0.22 * 0.88
            // = 0.194 at the bottom; the tube's radius then stands out around it. A new waist
            // factor or width needs a new number here.
            hem.push_back({0.196f * std::cos(a), -size.y * 0.5f + 0.02f, 0.118f * std::sin(a)});
        }
        m.add(n, k.cloth, tube(hem, {0.016f}, 6));
    }
    if (neckline == "hood")  // drawstrings
        for (float s : {-1.0f, 1.0f})
            m.add(n, k.lace, tube({{s * 0.035f, top - 0.01f, 0.12f}, {s * 0.04f, top - 0.09f, 0.135f}, {s * 0.038f, top - 0.16f, 0.134f}}, {0.006f}, 5));
}

// A sleeve hangs from the shoulder joint: rounded on top, narrower at the cuff.
void sleeve(Model& m, const Mats& k, const std::string& name, vec3 pos, vec3 size) {
    const int n = m.node(name, pos);
    Piece p = roundBox(size, std::min(size.x, size.z) * 0.45f, 2);
    const float h = size.y * 0.5f;
    for (vec3& v : p.p) {
        const float t = (h - v.y) / size.y;  // 0 at the shoulder
        // Leaves 82 % of the width and 85 % of the depth at the wrist. The cuff ring below uses
        // 0.41 and 0.43 of the full size, about half of those, so it wraps the narrowed end.
        v.x *= 1 - 0.18f * t;
        v.z *= 1 - 0.15f * t;
    }
    m.add(n, k.cloth, p);
    std::vector<vec3> cuff;
    for (int i = 0; i <= 12; ++i) {
        const float a = static_cast<float>(i) / 12.0f * 6.2832f;
        cuff.push_back({size.x * 0.41f * std::cos(a), -h + 0.02f, size.z * 0.43f * std::sin(a)});
    }
    m.add(n, k.cloth, tube(cuff, {0.009f}, 5));
}

// A hand hanging at the side: palm, four fingers and a thumb forward. `inner` is the side facing
// the body (+1 for the left hand).
void hand(Model& m, const Mats& k, const std::string& name, vec3 pos, float inner) {
    const int n = m.node(name, pos);
    m.add(n, k.skin, roundBox({0.038f, 0.07f, 0.072f}, 0.016f, 2), at({0, 0.012f, 0}));
    for (int f = 0; f < 4; ++f) {
        // Fingers stand 16.5 mm apart, about as much as they are thick, from z = -0.025 to 0.0245.
        // The middle two, 1 and 2, are the longer ones.
        const float z = -0.025f + 0.0165f * static_cast<float>(f);
        const float len = (f == 1 || f == 2) ? 0.052f : 0.044f;
        // The tips bend 12 mm towards the body through `inner`, so its sign alone makes the mesh a
        // left or a right hand.
        m.add(n, k.skin,
              tube({{0, -0.015f, z}, {inner * 0.004f, -0.015f - len * 0.6f, z}, {inner * 0.012f, -0.015f - len, z}}, {0.0085f}, 6));
    }
    m.add(n, k.skin,
          tube({{inner * 0.012f, 0.02f, 0.03f}, {inner * 0.018f, -0.005f, 0.045f}, {inner * 0.02f, -0.03f, 0.05f}}, {0.011f, 0.0095f, 0.009f}, 6));
}

void trouser(Model& m, const Mats& k, const std::string& name, vec3 pos, vec3 size) {
    const int n = m.node(name, pos);
    Piece p = roundBox(size, std::min(size.x, size.z) * 0.4f, 2);
    const float h = size.y * 0.5f;
    for (vec3& v : p.p) {
        const float t = (h - v.y) / size.y;
        v.x *= 1 - 0.16f * t;
        v.z *= 1 - 0.12f * t;
    }
    m.add(n, k.cloth, p);
}

// A shoe: sole, an upper that slopes down to the toe, laces on top. `boot` raises the upper.
void shoe(Model& m, const Mats& k, const std::string& name, vec3 pos, vec3 size, bool boot, bool trainer) {
    const int n = m.node(name, pos);
    const float soleH = trainer ? 0.035f : 0.022f;
    const float bottom = -size.y * 0.5f;
    m.add(n, trainer ? k.lace : k.sole, roundBox({size.x * 0.95f, soleH, size.z}, soleH * 0.45f, 2),
          at({0, bottom + soleH * 0.5f, 0}));
    // Together with upY below, this sinks the upper 8 mm into the sole, so no gap opens between
    // them, and lets it end 2 mm above the nominal height. A height of 0.1 with a sole of 0.022
    // gives 0.088.
    const float upperH = size.y - soleH + 0.01f;
    Piece up = roundBox({size.x * 0.88f, upperH, size.z * 0.96f}, std::min(0.045f, upperH * 0.45f), 2);
    for (vec3& v : up.p) {
        const float front = std::clamp((v.z + size.z * 0.1f) / (size.z * 0.55f), 0.0f, 1.0f);
        // Only the upper half is pressed down, to 40 % at the toe or 45 % for a boot, which leaves
        // the part resting on the sole at its height.
        if (v.y > 0) v.y *= 1 - (boot ? 0.55f : 0.6f) * front * front;
        v.x *= 1 - 0.12f * front * front;
    }
    const float upY = bottom + soleH + upperH * 0.5f - 0.008f;
    m.add(n, k.cloth, up, at({0, upY, 0}));
    if (!boot)  // laces across the instep
        for (int l = 0; l < 3; ++l)
            m.add(n, k.lace, roundBox({size.x * 0.42f, 0.007f, 0.012f}, 0.003f, 1),
                  at({0, upY + upperH * 0.5f - 0.012f - 0.011f * static_cast<float>(l), -0.02f + 0.028f * static_cast<float>(l)}, {-22, 0, 0}));
    if (trainer)
        for (float s : {-1.0f, 1.0f})
            m.add(n, k.lace, roundBox({0.006f, 0.016f, size.z * 0.45f}, 0.003f, 1),
                  at({s * size.x * 0.44f, upY - 0.005f, -0.01f}, {-10, 0, 0}));
}

// A peak (of a cap): a flattened half disc curving down at its edge.
void peak(Model& m, int n, int mat, vec3 at_, vec2 size) {
    std::vector<vec2> outline;
    for (int i = 0; i <= 12; ++i) {
        const float a = 3.1416f * static_cast<float>(i) / 12.0f;
        outline.push_back({std::cos(a) * size.x * 0.5f, std::sin(a) * size.y});
    }
    Piece p = prism(outline, 0.012f);
    for (vec3& v : p.p) v.z -= 1.2f * v.y * v.y;  // the far edge droops
    // The outline is drawn in x-y; turn it to lie flat, reaching forward (+z).
    m.add(n, mat, p, at(at_ + vec3(0, 0, -size.y * 0.5f), {90, 0, 0}));
}

// A lathe-made crown or brim, fitted to the old cylinder's diameter and height.
void hatLathe(Model& m, const std::string& name, vec3 pos, int mat, std::vector<vec2> profile) {
    const int n = m.node(name, pos);
    m.add(n, mat, lathe(profile, 24));
}

std::vector<vec2> crownProfile(float d, float h, float flare, float dome) {
    // Points go from bottom to top, as lathe requires. A positive `flare` narrows the base and a
    // negative one widens it: -0.12 gives 1.12 times the radius. `dome` is the height added at the
    // centre, and below zero it dents the top.
    const float r = d * 0.5f, y0 = -h * 0.5f;
    return {{0, y0 + 0.002f}, {r * (1 - flare), y0}, {r * (1 - flare * 0.5f), y0 + h * 0.5f}, {r, y0 + h * 0.9f},
            {r * 0.94f, y0 + h + dome * 0.3f}, {r * 0.6f, y0 + h + dome * 0.8f}, {0, y0 + h + dome}};
}

std::vector<vec2> brimProfile(float d, float h, float lip) {
    // `lip` moves the outer edge up, or down if negative, while the centre stays put. With a
    // thickness of 0.02 and a lip of 0.025, the edge is at 0.025 and the middle of the top at
    // 0.01. The profile starts and ends on the axis, so the hat bands made from it are solid discs
    // too.
    const float r = d * 0.5f;
    return {{0, -h * 0.5f}, {r * 0.96f, -h * 0.5f + lip * 0.5f}, {r, lip}, {r * 0.97f, h * 0.5f + lip},
            {r * 0.5f, h * 0.5f}, {0, h * 0.5f}};
}

}  // namespace

// Builds the parts as separate nodes of one model, then bakes and merges. Alternatives for one
// place on the body, such as the two heads or the torsos, overlap each other, so one of them
// stands in for the body and the others have occludes turned off to keep them from shading the
// rest. The hair styles are all turned off. These flags have to be set before bakeAO reads them.
Model people(uint64_t seed) {
    Model m;
    m.name = "people";
    m.aoRange = 0.22f;
    m.aoStrength = 0.85f;
    const Mats k = materials(m);
    Rng rng(seed ^ hashName("people"));

    // --- heads and necks -------------------------------------------------------------------------
    head(m, k, "Head", true);
    head(m, k, "HeadPlain", false);
    // nodes.back() works because head() appends exactly one node. The same pattern follows most
    // calls below, so a helper that added a second node, or a node slipped in between, would leave
    // the wrong one flagged.
    m.nodes.back().occludes = false;
    {
        const int eye = m.node("Eye", kHead + vec3(-0.055f, 0.03f, 0.118f));
        m.nodes[static_cast<size_t>(eye)].occludes = false;
        m.add(eye, k.eye, ellipsoid({0.02f, 0.018f, 0.01f}, 12, 8));
        m.add(eye, k.pupil, ellipsoid({0.01f, 0.012f, 0.005f}, 10, 6), at({0, -0.001f, 0.008f}));
        const int nose = m.node("Nose", {0, 1.59f, 0.13f});
        m.nodes[static_cast<size_t>(nose)].occludes = false;
        m.add(nose, k.skin, ellipsoid({0.019f, 0.028f, 0.022f}, 10, 8), at(vec3(0), {-12, 0, 0}));
    }
    {
        const int neck = m.node("Neck", {0, 1.475f, 0});
        // roundCylinder starts at y = 0, so half the height is taken off to centre it: the neck
        // then spans 1.41 to 1.54 m.
        m.add(neck, k.skin, roundCylinder(0.052f, 0.13f, 0.01f, 14), at({0, -0.065f, 0}));
    }

    // --- hair styles -----------------------------------------------------------------------------
    const HairStyle styles[] = {
        {"Hair", {0, 1.67f, -0.03f}, 0.07f, -0.09f, 1.0f, 10, 0},
        {"Hair.Short", {0, 1.68f, -0.03f}, 0.075f, -0.085f, 1.0f, 12, 0},
        {"Hair.Crew", {0, 1.69f, -0.02f}, 0.08f, -0.07f, 0.97f, 4, 0},
        {"Hair.Quiff", {0, 1.68f, -0.04f}, 0.07f, -0.09f, 1.03f, 8, 1.0f},
        {"Hair.Receding", {0, 1.67f, -0.04f}, 0.1f, -0.08f, 0.98f, 5, 0},
        {"Hair.Long", {0, 1.67f, -0.05f}, 0.065f, -0.16f, 1.08f, 16, 0},
        {"Hair.Bob", {0, 1.66f, -0.02f}, 0.06f, -0.075f, 1.1f, 10, 0},
    };
    for (const HairStyle& s : styles) {
        hair(m, k, s, rng);
        m.nodes.back().occludes = false;
    }
    {
        const int mo = m.node("Moustache", {0, 1.56f, 0.13f});
        m.nodes[static_cast<size_t>(mo)].occludes = false;
        std::vector<vec3> path;
        for (int i = 0; i <= 6; ++i) {
            const float t = static_cast<float>(i) / 3.0f - 1;
            path.push_back({t * 0.05f, -0.012f * t * t, -0.012f * t * t});
        }
        m.add(mo, k.cloth, tube(path, {0.006f, 0.011f, 0.014f, 0.013f, 0.014f, 0.011f, 0.006f}, 6));
        // A beard: the lower half of a shell around the jaw.
        const int beard = m.node("Beard", {0, 1.52f, 0.1f});
        m.nodes[static_cast<size_t>(beard)].occludes = false;
        Piece b = ellipsoid(kJawR * vec3(1.12f, 1.15f, 1.1f), 18, 10);
        // The jaw's centre seen from the beard's node, (0, 0.025, -0.088), so the shell wraps the
        // jaw although the node stands farther forward.
        const vec3 c = kHead + kJaw - vec3(0, 1.52f, 0.1f);
        // What lies above -0.01 is squeezed to a tenth of its height, which flattens the upper
        // half into a lid: a point at 0.09 comes down to 0.
        for (vec3& v : b.p)
            if (v.y > -0.01f) v.y = -0.01f + (v.y + 0.01f) * 0.1f;
        m.add(beard, k.cloth, b, at(c));
    }

    // --- torsos: the warden's shirts and the father's tops ---------------------------------------
    const vec3 torsoAt{0, 1.2f, 0};
    for (const auto& [name, neck] : std::vector<std::pair<std::string, std::string>>{
             {"Torso", "crew"}, {"Torso.Shirt", "collar"}, {"Torso.Uniform", "uniform"}, {"Torso.Jumper", "jumper"},
             {"Torso.Tee", "crew"}, {"Torso.Polo", "polo"}, {"Torso.Office", "collar"}, {"Torso.Hoodie", "hood"}}) {
        torso(m, k, name, torsoAt, neck);
        // Eight tops stand in one place; the first alone acts as the body in the AO bake.
        if (name != "Torso") m.nodes.back().occludes = false;
    }
    {
        // The high-visibility vest over the shirt and its two bands.
        const int vest = m.node("Vest", {0, 1.16f, 0});
        m.nodes[static_cast<size_t>(vest)].occludes = false;
        m.add(vest, k.cloth, torsoShape({0.46f, 0.5f, 0.26f}, 0.085f));
        for (const char* band : {"Band.Reflective"}) {
            const int b = m.node(band, {0, 1.04f, 0.131f});
            m.nodes[static_cast<size_t>(b)].occludes = false;
            m.add(b, k.reflect, roundBox({0.44f, 0.04f, 0.012f}, 0.005f));
        }
        const int hood = m.node("Hood", {0, 1.5f, -0.12f});
        m.nodes[static_cast<size_t>(hood)].occludes = false;
        Piece h = ellipsoid({0.15f, 0.09f, 0.07f}, 16, 8);
        m.add(hood, k.cloth, h);
        std::vector<vec3> rim;
        for (int i = 0; i <= 10; ++i) {
            const float a = 3.1416f * static_cast<float>(i) / 10.0f;
            rim.push_back({0.13f * std::cos(a), 0.04f * std::sin(a), 0.05f});
        }
        m.add(hood, k.cloth, tube(rim, {0.014f}, 6));
    }
    // Small fitted pieces of the wardrobe items, at the sizes the items were made to.
    struct Bit {
        const char* name;
        vec3 size;
        float radius;
    };
    for (const Bit& b : {Bit{"Pocket", {0.1f, 0.1f, 0.012f}, 0.006f}, Bit{"Epaulet", {0.12f, 0.03f, 0.2f}, 0.012f},
                         Bit{"Badge", {0.06f, 0.07f, 0.012f}, 0.01f}, Bit{"Band", {0.46f, 0.04f, 0.012f}, 0.006f},
                         Bit{"Stripe", {0.44f, 0.07f, 0.012f}, 0.006f}, Bit{"StripeThin", {0.44f, 0.06f, 0.012f}, 0.006f},
                         Bit{"CheckV", {0.03f, 0.56f, 0.012f}, 0.006f}, Bit{"CheckH", {0.44f, 0.03f, 0.012f}, 0.006f},
                         Bit{"Collar", {0.22f, 0.04f, 0.04f}, 0.015f}, Bit{"Belt", {0.45f, 0.06f, 0.25f}, 0.025f},
                         Bit{"Buckle", {0.07f, 0.05f, 0.014f}, 0.008f}, Bit{"TieKnot", {0.05f, 0.04f, 0.022f}, 0.012f},
                         Bit{"TieKnotWide", {0.06f, 0.045f, 0.022f}, 0.012f}, Bit{"TieStripe", {0.061f, 0.02f, 0.004f}, 0.002f},
                         Bit{"BowWing", {0.08f, 0.06f, 0.02f}, 0.012f}, Bit{"BowKnot", {0.03f, 0.035f, 0.022f}, 0.01f},
                         Bit{"HatBadge", {0.06f, 0.05f, 0.012f}, 0.008f}, Bit{"Foot", {0.12f, 0.06f, 0.22f}, 0.025f}}) {
        fitBox(m, b.name, b.size, b.radius, k.cloth, torsoAt);
        m.nodes.back().occludes = false;
    }
    // Tie blades narrow to the knot and end in a point.
    for (const auto& [name, w, h] : {std::tuple{"TieBlade", 0.06f, 0.3f}, std::tuple{"TieBladeWide", 0.1f, 0.34f}}) {
        const int n = m.node(name, torsoAt);
        m.nodes.back().occludes = false;
        // Runs counter-clockwise from the top left, as prism expects. The top is 0.6 of the full
        // width: TieBlade is 0.036 wide at the knot and 0.06 at its widest, and its point is at
        // -0.15.
        m.add(n, k.cloth, prism({{-w * 0.3f, h * 0.5f}, {-w * 0.5f, -h * 0.35f}, {0, -h * 0.5f}, {w * 0.5f, -h * 0.35f}, {w * 0.3f, h * 0.5f}}, 0.02f));
    }

    // --- arms, hands, hips and legs --------------------------------------------------------------
    for (float s : {-1.0f, 1.0f}) {
        const char* side = s < 0 ? "L" : "R";
        const vec3 shoulder{s * 0.29f, 1.44f, 0};
        // Half the 0.5 m length below the shoulder puts the top of the sleeve at the joint, 1.44
        // m, and the cuff at 0.94. The palm's upper end is at about 0.937, so the hand meets the
        // cuff.
        sleeve(m, k, std::string("Sleeve") + side, shoulder + vec3(0, -0.25f, 0), {0.12f, 0.5f, 0.14f});
        sleeve(m, k, std::string("SleeveWide") + side, shoulder + vec3(0, -0.22f, 0), {0.13f, 0.46f, 0.15f});
        m.nodes.back().occludes = false;
        hand(m, k, std::string("Hand") + side, shoulder + vec3(0, -0.55f, 0), -s);
        const vec3 hip{s * 0.11f, 0.92f, 0};
        trouser(m, k, std::string("Trouser") + side, hip + vec3(0, -0.42f, 0), {0.16f, 0.8f, 0.18f});
        trouser(m, k, std::string("TrouserWide") + side, hip + vec3(0, -0.4f, 0), {0.17f, 0.78f, 0.19f});
        m.nodes.back().occludes = false;
    }
    fitBox(m, "Hips", {0.42f, 0.14f, 0.24f}, 0.06f, k.cloth, {0, 0.88f, 0});
    fitBox(m, "HipsWide", {0.44f, 0.14f, 0.24f}, 0.06f, k.cloth, {0, 0.95f, 0});
    m.nodes.back().occludes = false;
    // Shoes are the same left and right.
    shoe(m, k, "Shoe", {-0.11f, 0.05f, 0.05f}, {0.16f, 0.1f, 0.28f}, false, false);
    shoe(m, k, "Shoe.Wide", {0.11f, 0.05f, 0.05f}, {0.17f, 0.11f, 0.29f}, false, false);
    shoe(m, k, "Shoe.Trainer", {0.3f, 0.05f, 0.05f}, {0.17f, 0.1f, 0.29f}, false, true);
    shoe(m, k, "Shoe.Boot", {0.5f, 0.08f, 0.05f}, {0.17f, 0.16f, 0.29f}, true, false);
    // Covers the three shoes added last, which leaves "Shoe" as the one that occludes. It counts
    // from the end of the list, so a node added in between would shift which ones it reaches.
    for (size_t i = m.nodes.size() - 3; i < m.nodes.size(); ++i) m.nodes[i].occludes = false;

    // --- hats ------------------------------------------------------------------------------------
    // Crowns and brims fitted to the diameters and heights the wardrobe items were made with.
    struct Crown {
        const char* name;
        vec3 pos, size;
        float flare, dome;
    };
    for (const Crown& c : {Crown{"Hat.PoliceCrown", {0, 1.77f, 0}, {0.3f, 0.12f, 0}, -0.12f, 0.02f},
                           Crown{"Hat.WhiteCrown", {0, 1.78f, 0}, {0.32f, 0.1f, 0}, -0.1f, 0.02f},
                           Crown{"Hat.StrawCrown", {0, 1.81f, 0}, {0.24f, 0.09f, 0}, 0.05f, 0.015f},
                           Crown{"Hat.FatherStrawCrown", {0, 1.78f, 0}, {0.26f, 0.14f, 0}, 0.05f, 0.015f},
                           Crown{"Hat.FedoraCrown", {0, 1.8f, 0}, {0.25f, 0.16f, 0}, 0.08f, -0.03f},
                           Crown{"Hat.BucketCrown", {0, 1.78f, 0}, {0.28f, 0.12f, 0}, 0.12f, 0.02f}}) {
        hatLathe(m, c.name, c.pos, k.cloth, crownProfile(c.size.x, c.size.y, c.flare, c.dome));
        m.nodes.back().occludes = false;
    }
    struct Ring {
        const char* name;
        vec3 pos, size;
        float lip;
    };
    for (const Ring& r : {Ring{"Hat.Band", {0, 1.74f, 0}, {0.3f, 0.05f, 0}, 0}, Ring{"Hat.Ribbon", {0, 1.785f, 0}, {0.245f, 0.03f, 0}, 0},
                          Ring{"Hat.FedoraBand", {0, 1.74f, 0}, {0.255f, 0.03f, 0}, 0},
                          Ring{"Hat.HelmetRim", {0, 1.7f, 0}, {0.33f, 0.03f, 0}, 0.004f},
                          Ring{"Hat.StrawBrim", {0, 1.76f, 0}, {0.52f, 0.02f, 0}, 0.025f},
                          Ring{"Hat.FatherStrawBrim", {0, 1.72f, 0}, {0.5f, 0.015f, 0}, 0.025f},
                          Ring{"Hat.FedoraBrim", {0, 1.72f, 0}, {0.4f, 0.015f, 0}, 0.018f},
                          Ring{"Hat.BucketBrim", {0, 1.72f, 0}, {0.38f, 0.02f, 0}, -0.03f},
                          Ring{"Hat.BeanieCuff", {0, 1.66f, 0}, {0.29f, 0.06f, 0}, 0}}) {
        hatLathe(m, r.name, r.pos, k.cloth, brimProfile(r.size.x, r.size.y, r.lip));
        m.nodes.back().occludes = false;
    }
    for (const auto& [name, size] : {std::pair{"Hat.Peak", vec2(0.28f, 0.14f)}, std::pair{"Hat.PeakSmall", vec2(0.22f, 0.14f)}}) {
        const int n = m.node(name, {0, 1.72f, 0.15f});
        m.nodes.back().occludes = false;
        peak(m, n, k.cloth, vec3(0), size);
    }
    {
        // The tall helmet's dome, its star and knob; knitted hats and their bobbles.
        const int dome = m.node("Hat.HelmetDome", {0, 1.82f, 0});
        m.nodes.back().occludes = false;
        // The first two points share a height and form the flat underside. With the node at 1.82
        // the dome spans 1.69 to 2.01 m, so its top hides the lower part of the knob centred at
        // 2.0.
        m.add(dome, k.cloth, lathe({{0, -0.13f}, {0.15f, -0.13f}, {0.152f, -0.05f}, {0.14f, 0.05f}, {0.11f, 0.13f}, {0.06f, 0.18f}, {0, 0.19f}}, 24));
        const int star = m.node("Hat.Star", {0, 1.8f, 0.15f});
        m.nodes.back().occludes = false;
        std::vector<vec2> pts;
        for (int i = 0; i < 10; ++i) {
            // Starts at a quarter turn, so a long point faces up, and alternates between radii of
            // 0.037 and 0.016 to make five points. The angle increases, which is the
            // counter-clockwise order prism needs.
            const float a = 1.5708f + 6.2832f * static_cast<float>(i) / 10.0f, r = i % 2 ? 0.016f : 0.037f;
            pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        m.add(star, k.metal, prism(pts, 0.01f));
        fitBall(m, "Hat.Knob", {0.05f, 0.05f, 0.05f}, k.metal, {0, 2.0f, 0});
        m.nodes.back().occludes = false;
        for (const auto& [name, pos, size] : {std::tuple{"Hat.Knit", vec3(0, 1.71f, 0), vec3(0.29f, 0.2f, 0.29f)},
                                              std::tuple{"Hat.KnitWide", vec3(0, 1.72f, -0.01f), vec3(0.3f, 0.2f, 0.3f)},
                                              std::tuple{"Hat.CapCrown", vec3(0, 1.73f, 0), vec3(0.29f, 0.16f, 0.29f)}}) {
            const int n = m.node(name, pos);
            m.nodes.back().occludes = false;
            Piece p = ellipsoid(size * 0.5f, 16, 10);
            // Lower vertices are raised to one level, which gives a flat underside: at -0.036 for
            // a height of 0.2.
            for (vec3& v : p.p) v.y = std::max(v.y, -size.y * 0.18f);  // open at the brow
            m.add(n, k.cloth, p);
            // The tuple holds a const char pointer, so it is wrapped in a string first; comparing
            // it directly would compare addresses.
            if (std::string(name) == "Hat.CapCrown")  // the button on top and the panels' seams
                m.add(n, k.cloth, ellipsoid({0.018f, 0.01f, 0.018f}, 8, 4), at({0, size.y * 0.5f, 0}));
            else  // ribs of the knit
                for (int r = 0; r < 8; ++r) {
                    const float a = 6.2832f * static_cast<float>(r) / 8.0f;
                    m.add(n, k.cloth, ellipsoid({0.012f, size.y * 0.4f, 0.012f}, 5, 4),
                          at({std::cos(a) * size.x * 0.47f, 0, std::sin(a) * size.z * 0.47f}));
                }
        }
        for (const auto& [name, pos, d] :
             {std::tuple{"Hat.Pompom", vec3(0, 1.83f, 0), 0.08f}, std::tuple{"Hat.Bobble", vec3(0, 1.83f, 0), 0.07f}}) {
            const int n = m.node(name, pos);
            m.nodes.back().occludes = false;
            for (int t = 0; t < 9; ++t) {  // a fluffy ball of seeded lumps
                const float a = rng.range(0, 6.283f), b = rng.range(-1, 1);
                // Built like the tuft directions, but `b` runs from -1 to 1 and so covers the
                // whole sphere. Lumps of radius 0.32 d centred 0.22 d out overlap in the middle
                // and reach 0.54 d.
                const vec3 dir(std::cos(a) * std::sqrt(1 - b * b), b, std::sin(a) * std::sqrt(1 - b * b));
                m.add(n, k.cloth, ellipsoid(vec3(d * 0.32f), 8, 5), at(dir * d * 0.22f));
            }
        }
    }

    // Has to follow the last add() and the last change of an occludes flag, because it reads both.
    m.bakeAO(seed);
    // Runs after the bake and copies its ao values into the merged primitives. In a head the skin
    // is the tinted part, so brows, eyes and lips get vertex alpha 0 and keep their own colours.
    m.mergeColours();
    return m;
}

}  // namespace mg
