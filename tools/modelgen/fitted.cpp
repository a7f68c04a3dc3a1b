// Fitted parts: architecture, furniture and the levels' props, each made to the size its part
// has in the scenes. A part is named "kind:x,y,z" (metres, the old box's size); the kind picks
// the shape (a window with frame, bars and sill; a shelf of books; a pan; a spike strip's spike)
// and an unknown kind falls back to a bevelled box. tools/modelgen/fitted.txt lists the parts
// the prefabs use, one a line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "models.hpp"

namespace mg {

namespace {

constexpr float kPi = 3.14159265f;

// What the shape builders share: the model they add to, the random source, and the numbers of the
// materials made in fitted. Both references point at locals of fitted, so a Kit must not outlive
// that call. The builders work in coordinates centred on the part's node, with y from -s.y/2 at
// the foot to s.y/2 at the top.
struct Kit {
    Model& m;
    Rng& rng;
    int tint, frame, sill, dark, glass, page, wood, metal, soil, white, red;
};

float minOf(vec3 s) { return std::min({s.x, s.y, s.z}); }
// On a tie x wins over y and y over z, so a cube counts as facing x.
int thinAxis(vec3 s) { return s.x <= s.y && s.x <= s.z ? 0 : (s.y <= s.z ? 1 : 2); }
// AO needs vertices on big faces, but only near the edges where other things shade them.
float stepFor(vec3) { return -1; }

// A negative r asks for the default bevel: a quarter of the thinnest side, at most 0.06. A side of
// 0.2 gives 0.05, and from 0.24 up it stays 0.06.
Piece bevelled(vec3 s, float r = -1) {
    if (r < 0) r = std::min(0.06f, minOf(s) * 0.25f);
    return roundBox(s, r, 2, stepFor(s));
}

// A window in a wall whose thin side is `axis` (0: facing x, 2: facing z): glass, a frame, a
// cross of glazing bars and a sill on both faces.
void window(Kit& k, int n, vec3 s, bool unit = false) {
    const int a = thinAxis(s);
    vec3 glassSize = s;
    // The pane takes 40% of the wall's thickness, so it lies sunk between the two faces of the
    // frame.
    glassSize[a] = std::max(0.01f, s[a] * 0.4f);
    // The town's unit windows are a few pixels across: sharp boxes, a tenth of the triangles.
    const float edge = unit ? 0 : 1;
    k.m.add(n, k.tint, roundBox(glassSize, 0.004f * edge, 1));
    const int u = a == 0 ? 2 : 0;  // across the wall
    // A unit-sized building is stretched by its instance's scale: keep every measure relative.
    const float bar = unit ? std::min(s[u], s.y) * 0.08f : std::clamp(minOf(vec3(s[u], s.y, 1)) * 0.06f, 0.03f, 0.08f);
    // The 1 in the bar's minimum caps the measure: a real window has 0.06 bars from one metre up
    // and 0.03 bars at half a metre or less. The proud and sillOut measures are totals over both
    // faces, so the frame stands 0.02 out on each side.
    const float proud = unit ? s[a] * 0.4f : 0.04f, sillOut = unit ? s[a] * 2.5f : 0.16f, sillH = unit ? s.y * 0.1f : 0.05f;
    auto box = [&](vec3 size, vec3 at_) { k.m.add(n, k.frame, roundBox(size, std::min(0.012f, minOf(size) * 0.3f) * edge, 1), at(at_)); };
    vec3 depth(0);
    depth[a] = s[a] + proud;
    // hz is a level bar and vt an upright one. They are centred on the window's edges, so half
    // their width lies outside the given size, and hz is one bar longer to fill the corners.
    vec3 hz = depth, vt = depth;
    hz[u] = s[u] + bar;
    hz.y = bar;
    vt[u] = bar;
    vt.y = s.y;
    box(hz, {0, s.y * 0.5f, 0});
    box(hz, {0, -s.y * 0.5f, 0});
    vec3 side(0);
    side[u] = s[u] * 0.5f;
    box(vt, side);
    box(vt, -side);
    vec3 thin = depth;
    // The glazing bars stand out half as far as the frame, which keeps their faces from falling in
    // the same plane where they meet it.
    thin[a] = s[a] + proud * 0.5f;
    vec3 mh = thin, mv = thin;
    mh[u] = s[u];
    mh.y = bar * 0.5f;
    mv[u] = bar * 0.5f;
    mv.y = s.y;
    box(mh, vec3(0));
    box(mv, vec3(0));
    vec3 sl = depth;
    sl[a] = s[a] + sillOut;
    sl[u] = s[u] + bar * 3;
    sl.y = sillH;
    // The sill's top ends a tenth of its height above the lower edge of the bottom bar, so the two
    // overlap and no slit shows between them.
    k.m.add(n, k.sill, roundBox(sl, minOf(sl) * 0.25f * edge, 1), at({0, -s.y * 0.5f - bar * 0.5f - sillH * 0.4f, 0}));
}

// A door: a leaf with four sunk panels on each face and a handle on both sides.
void door(Kit& k, int n, vec3 s) {
    const int a = thinAxis(s);
    const int u = a == 0 ? 2 : 0;
    k.m.add(n, k.tint, roundBox(s, std::min(0.02f, s[a] * 0.3f), 1));
    for (float face : {-1.0f, 1.0f})
        for (int py = 0; py < 2; ++py)
            for (int pu = 0; pu < 2; ++pu) {
                // On a leaf 2 high the lower panels run from -0.84 to -0.24 and the upper ones
                // from -0.08 to 0.76, which leaves a cross rail between them. Across the leaf,
                // 0.36 wide panels at 0.22 either side of the middle leave a stile of 0.08 of the
                // width.
                vec3 size(0), at_(0);
                size[a] = 0.01f;
                size[u] = s[u] * 0.36f;
                size.y = s.y * (py ? 0.42f : 0.3f);
                at_[a] = face * s[a] * 0.5f;
                at_[u] = (pu ? 1 : -1) * s[u] * 0.22f;
                at_.y = py ? s.y * 0.17f : -s.y * 0.27f;
                k.m.add(n, k.dark, roundBox(size, 0.004f, 1), at(at_));
                vec3 inner = size * 0.8f;
                // The tinted centre stands 0.008 out of the face and the dark sheet 0.005, so the
                // dark shows just as a rim round the centre. Make the centre thinner than the
                // sheet and it disappears.
                inner[a] = 0.016f;
                k.m.add(n, k.tint, roundBox(inner, 0.004f, 1), at(at_));
            }
    for (float face : {-1.0f, 1.0f}) {
        vec3 at_(0);
        at_[a] = face * (s[a] * 0.5f + 0.03f);
        // The side does not depend on face, so both handles sit by the same edge of the leaf.
        at_[u] = s[u] * 0.38f;
        at_.y = -s.y * 0.05f;
        vec3 hs(0.03f);
        hs[u] = 0.12f;
        k.m.add(n, k.metal, roundBox(hs, 0.012f, 1), at(at_));
    }
}

void shelf(Kit& k, int n, vec3 s) {
    // The boards are stacked along y, so y can never be the depth: a shelf that is lowest in
    // height takes z instead.
    const int a = thinAxis(s) == 1 ? 2 : thinAxis(s);  // the depth axis
    const int u = a == 0 ? 2 : 0;
    const float t = 0.03f;
    vec3 side = s;
    side[u] = t;
    for (float e : {-1.0f, 1.0f}) {
        vec3 at_(0);
        at_[u] = e * (s[u] * 0.5f - t * 0.5f);
        k.m.add(n, k.tint, roundBox(side, 0.008f, 1), at(at_));
    }
    // A shelf 1.8 high gets int(4.28) = 4 compartments and so five boards, 0.4425 apart. The
    // lowest and highest boards lie flush with the ends of the box.
    const int levels = std::max(2, static_cast<int>(s.y / 0.42f));
    const int books[] = {k.red, k.white, k.dark, k.page, k.frame};
    for (int l = 0; l <= levels; ++l) {
        const float y = -s.y * 0.5f + t * 0.5f + (s.y - t) * static_cast<float>(l) / static_cast<float>(levels);
        vec3 board = s;
        board.y = t;
        k.m.add(n, k.tint, roundBox(board, 0.008f, 1), at({0, y, 0}));
        if (l == levels) break;
        // Books standing on the board, seeded heights and colours.
        float along = -s[u] * 0.5f + t + 0.01f;
        // The 0.06 kept free is the widest book there is, so the last book cannot pass through the
        // side board.
        while (along < s[u] * 0.5f - t - 0.06f) {
            const float w = k.rng.range(0.03f, 0.06f), h = k.rng.range(0.18f, 0.3f);
            // About one draw in seven leaves a gap two books wide instead of a book. The width and
            // height are already drawn by then, so a gap uses up random numbers as well.
            if (k.rng.uniform() < 0.15f) {
                along += w * 2;
                continue;
            }
            vec3 bs(0), at_(0);
            bs[u] = w;
            bs[a] = s[a] * 0.7f;
            // Low compartments cut the books down, leaving 0.02 of air under the next board. With
            // a shelf 0.5 high that limit is 0.185, below most of the drawn range of 0.18 to 0.3.
            bs.y = std::min(h, (s.y - t) / static_cast<float>(levels) - t - 0.02f);
            at_[u] = along + w * 0.5f;
            at_.y = y + t * 0.5f + bs.y * 0.5f;
            // The argument of pick has to follow the length of the books array.
            k.m.add(n, books[k.rng.pick(5)], roundBox(bs, 0), at(at_));  // flat: a shelf holds dozens
            along += w + 0.004f;
        }
    }
}

void table(Kit& k, int n, vec3 s) {
    // The 1 in place of the height keeps the leg's thickness a matter of the table's plan alone. A
    // top of 1.2 by 0.8 gives legs of 0.056.
    const float top = std::min(0.05f, s.y * 0.15f), leg = std::clamp(minOf(vec3(s.x, 1, s.z)) * 0.07f, 0.04f, 0.08f);
    k.m.add(n, k.tint, roundBox({s.x, top, s.z}, top * 0.4f, 1), at({0, s.y * 0.5f - top * 0.5f, 0}));
    // The legs reach from the foot to the underside of the top, hence the shift down by half the
    // top's thickness. Their centres lie one leg in from the edge, so the top overhangs them by
    // half a leg.
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
            k.m.add(n, k.tint, roundBox({leg, s.y - top, leg}, leg * 0.3f, 1),
                    at({x * (s.x * 0.5f - leg), -top * 0.5f, z * (s.z * 0.5f - leg)}));
}

// Kitchen units, cabinets and the fridge: a body with door seams and handles on its long sides.
void cabinet(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, bevelled(s, std::min(0.03f, minOf(s) * 0.2f)));
    const int u = s.x >= s.z ? 0 : 2, a = u == 0 ? 2 : 0;
    const int doors = std::max(1, static_cast<int>(std::round(s[u] / 0.6f)));
    for (float face : {-1.0f, 1.0f})
        for (int d = 0; d < doors; ++d) {
            // A unit 1.8 long gets three doors with centres at -0.6, 0 and 0.6. The seams fall at
            // -0.3 and 0.3; the last door gets none, as its far edge is the end of the body.
            const float c = -s[u] * 0.5f + s[u] * (static_cast<float>(d) + 0.5f) / static_cast<float>(doors);
            vec3 seam(0), at_(0);
            seam[a] = 0.012f;
            seam[u] = 0.01f;
            seam.y = s.y * 0.86f;
            at_[a] = face * s[a] * 0.5f;
            at_[u] = c + s[u] * 0.5f / static_cast<float>(doors);
            if (d + 1 < doors) k.m.add(n, k.dark, roundBox(seam, 0.003f, 1), at(at_));
            vec3 handle(0.02f), hat(0);
            handle.y = std::min(0.25f, s.y * 0.25f);
            handle[a] = 0.03f;
            hat[a] = face * (s[a] * 0.5f + 0.015f);
            // Even doors carry the handle towards the far end and odd ones towards the near end,
            // so doors pair up round a seam. In the 1.8 unit the first two handles are at -0.42
            // and -0.18, either side of the seam at -0.3.
            hat[u] = c + (d % 2 ? -1.0f : 1.0f) * s[u] * 0.3f / static_cast<float>(doors);
            hat.y = s.y * 0.25f;
            k.m.add(n, k.metal, roundBox(handle, 0.008f, 1), at(hat));
        }
}

void cushion(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, roundBox(s, std::min(0.14f, minOf(s) * 0.3f), 3, stepFor(s)));
    // One seat for about 0.9 of length: below 1.35 there is a single cushion and no groove, while
    // 2.7 gives three seats with grooves at -0.45 and 0.45.
    const int seats = std::max(1, static_cast<int>(std::round(std::max(s.x, s.z) / 0.9f)));
    const int u = s.x >= s.z ? 0 : 2;
    for (int c = 1; c < seats; ++c) {  // grooves between the seat cushions
        // The dark slab is half a percent larger than the body, since at equal size its faces
        // would coincide with the cushion's and flicker.
        vec3 g = s * 1.005f, at_(0);
        g[u] = 0.02f;
        at_[u] = -s[u] * 0.5f + s[u] * static_cast<float>(c) / static_cast<float>(seats);
        k.m.add(n, k.dark, roundBox(g, 0.008f, 1), at(at_));
    }
}

void bed(Kit& k, int n, vec3 s) {
    const float base = s.y * 0.45f;
    k.m.add(n, k.wood, roundBox({s.x, base, s.z}, 0.03f, 1, stepFor(s)), at({0, -s.y * 0.5f + base * 0.5f, 0}));
    k.m.add(n, k.white, roundBox({s.x * 0.96f, s.y * 0.35f, s.z * 0.97f}, 0.07f, 2), at({0, -s.y * 0.5f + base + s.y * 0.14f, 0}));
    // The cover starts at the -z end and stops 0.22 of the length past the middle, so the white
    // mattress stays bare at the +z end.
    k.m.add(n, k.tint, roundBox({s.x * 1.0f, s.y * 0.2f, s.z * 0.72f}, 0.06f, 2), at({0, s.y * 0.42f, -s.z * 0.14f}));
}

void tv(Kit& k, int n, vec3 s) {
    const int a = thinAxis(s);
    k.m.add(n, k.tint, roundBox(s, std::min(0.02f, s[a] * 0.4f), 1));
    vec3 screen = s * 0.92f;
    // The screen passes right through the case and stands 0.002 out of both faces, so it shows
    // from the front and the back.
    screen[a] = s[a] + 0.004f;
    k.m.add(n, k.glass, roundBox(screen, 0.004f, 1));
}

// Turns a profile round the y axis. In unit, x 1 is half the part's width and y runs from 0 at the
// foot to 1 at the top, so {0.9, 0} on a part 0.3 wide and 0.05 high becomes {0.135, -0.025}. The
// lathe makes a round body from s.x, and the z scale then makes it oval where s.z differs. A
// negative mat means the tint.
void lathePart(Kit& k, int n, vec3 s, const std::vector<vec2>& unit, int mat = -1) {
    std::vector<vec2> prof;
    for (vec2 p : unit) prof.push_back({p.x * s.x * 0.5f, (p.y - 0.5f) * s.y});
    Piece p = lathe(prof, 20);
    p.transform(glm::scale(mat4(1), vec3(1, 1, s.z / s.x)));
    k.m.add(n, mat < 0 ? k.tint : mat, p);
}

void foliage(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, ellipsoid(s * 0.4f, 14, 8));
    for (int b = 0; b < 9; ++b) {
        // Here u is the height of a unit direction, not an axis as elsewhere. Starting at -0.3
        // keeps the clumps off the underside.
        const float a = k.rng.range(0, 2 * kPi), u = k.rng.range(-0.3f, 1.0f);
        const vec3 dir(std::cos(a) * std::sqrt(1 - u * u), u, std::sin(a) * std::sqrt(1 - u * u));
        // A clump reaches at least 0.32 + 0.2 = 0.52 of the size from the middle against 0.4 for
        // the core, so it breaks the outline, and it may stand a little outside the part's box.
        k.m.add(n, k.tint, ellipsoid(s * k.rng.range(0.2f, 0.3f), 10, 6), at(dir * s * 0.32f));
    }
}

void fence(Kit& k, int n, vec3 s) {
    const int u = s.x >= s.z ? 0 : 2, a = u == 0 ? 2 : 0;
    vec3 rail = s;
    rail.y = 0.07f;
    // Rails take half the depth, pickets 0.6 and the end posts all of it, so the pickets show in
    // front of the rails on both sides.
    rail[a] = s[a] * 0.5f;
    for (float y : {-0.25f, 0.3f}) k.m.add(n, k.tint, roundBox(rail, 0.015f, 1), at({0, y * s.y, 0}));
    // Rounding down keeps the pitch at 0.16 or more once there are two pickets to fit: a fence 2
    // long gets 12 at about 0.167, and with pickets 0.09 wide the gaps stay open.
    const int pickets = std::max(2, static_cast<int>(s[u] / 0.16f));
    Piece all;
    for (int p = 0; p < pickets; ++p) {
        vec3 ps(0), at_(0);
        ps[u] = 0.09f;
        ps[a] = s[a] * 0.6f;
        ps.y = s.y * 0.96f;
        at_[u] = -s[u] * 0.5f + s[u] * (static_cast<float>(p) + 0.5f) / static_cast<float>(pickets);
        Piece q = roundBox(ps, 0);
        q.transform(at(at_));
        all.append(q);
    }
    all.flat = true;
    k.m.add(n, k.tint, all);
    for (float e : {-0.5f, 0.5f}) {
        vec3 post(0.12f), at_(0);
        post.y = s.y;
        post[a] = s[a];
        // The posts are centred on the ends, so they stand 0.06 beyond the given length, and two
        // fences set end to end share the place of a post.
        at_[u] = e * s[u];
        k.m.add(n, k.tint, roundBox(post, 0.02f, 1), at(at_));
    }
}

void spike(Kit& k, int n, vec3 s) {
    lathePart(k, n, s, {{0, 0}, {1, 0}, {0.9f, 0.15f}, {0, 1}}, k.metal);
}

void boom(Kit& k, int n, vec3 s) {
    const int u = s.x >= s.z ? 0 : 2;
    const int bands = std::max(2, static_cast<int>(s[u] / 0.6f));
    for (int b = 0; b < bands; ++b) {
        vec3 bs = s, at_(0);
        // The extra 0.002 makes neighbouring bands overlap, so no slit opens between them. A boom
        // 4 long has six bands, red first.
        bs[u] = s[u] / static_cast<float>(bands) + 0.002f;
        at_[u] = -s[u] * 0.5f + s[u] * (static_cast<float>(b) + 0.5f) / static_cast<float>(bands);
        k.m.add(n, b % 2 ? k.white : k.red, roundBox(bs, minOf(s) * 0.3f, 1), at(at_));
    }
}

void bulb(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, ellipsoid(s * 0.5f, 10, 6));
    // The metal cap runs from -0.6 to -0.3 of the height, so it overlaps the ball's lower end and
    // sticks out below the box.
    k.m.add(n, k.metal, roundCylinder(s.x * 0.25f, s.y * 0.3f, 0.004f, 8), at({0, -s.y * 0.6f, 0}));
}

// Bends the vertices of a thin box along its depth: 6 pi across the width makes three full waves.
// The swing is 0.06 of the depth at the top, where the last factor is 0.1, and 0.66 at the hem,
// where it is 1.1.
void curtain(Kit& k, int n, vec3 s) {
    const int a = thinAxis(s), u = a == 0 ? 2 : 0;
    Piece p = roundBox(s, minOf(s) * 0.4f, 1);
    // Folds: a wave across the curtain, deeper at the hem.
    for (vec3& v : p.p) v[a] += std::sin(v[u] / s[u] * 6 * kPi) * s[a] * 0.6f * (0.6f - v.y / s.y);
    k.m.add(n, k.tint, p);
}

void glassWall(Kit& k, int n, vec3 s) {
    const int a = thinAxis(s), u = a == 0 ? 2 : 0;
    vec3 g = s;
    g[a] = s[a] * 0.3f;
    k.m.add(n, k.tint, roundBox(g, 0.004f, 1));
    const int panes = std::max(1, static_cast<int>(std::round(s[u] / 1.6f)));
    // The loop includes the last index because there is one post more than there are panes: a wall
    // 4.8 long has three panes and posts at -2.4, -0.8, 0.8 and 2.4.
    for (int p = 0; p <= panes; ++p) {
        vec3 ms = s, at_(0);
        ms[u] = 0.08f;
        at_[u] = -s[u] * 0.5f + s[u] * static_cast<float>(p) / static_cast<float>(panes);
        k.m.add(n, k.metal, roundBox(ms, 0.015f, 1), at(at_));
    }
    for (float e : {-0.5f, 0.5f}) {
        vec3 ms = s;
        ms.y = 0.08f;
        k.m.add(n, k.metal, roundBox(ms, 0.015f, 1), at({0, e * s.y, 0}));
    }
}

void bench(Kit& k, int n, vec3 s) {
    const int u = s.x >= s.z ? 0 : 2, a = u == 0 ? 2 : 0;
    for (int sl = 0; sl < 4; ++sl) {
        vec3 ss = s, at_(0);
        ss.y = 0.04f;
        // Four slats share the depth with 0.02 left between them, so a bench 0.4 deep has slats of
        // 0.08. The depth must be over 0.08, or no slat width is left.
        ss[a] = s[a] / 4 - 0.02f;
        at_[a] = -s[a] * 0.5f + s[a] * (static_cast<float>(sl) + 0.5f) / 4;
        at_.y = s.y * 0.5f - 0.02f;
        k.m.add(n, k.tint, roundBox(ss, 0.012f, 1), at(at_));
    }
    for (float e : {-0.42f, 0.42f}) {
        vec3 leg = s, at_(0);
        leg[u] = 0.06f;
        // The legs stop at the underside of the slats, which take up the top 0.04.
        leg.y = s.y - 0.04f;
        at_[u] = e * s[u];
        at_.y = -0.02f;
        k.m.add(n, k.metal, roundBox(leg, 0.015f, 1), at(at_));
    }
}

void pad(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, roundBox({s.x * 0.6f, s.y, s.z * 0.7f}, minOf(s) * 0.4f, 2));
    for (float e : {-1.0f, 1.0f})
        k.m.add(n, k.tint, ellipsoid({s.x * 0.2f, s.y * 0.5f, s.z * 0.45f}, 10, 6), at({e * s.x * 0.3f, 0, -s.z * 0.1f}));
    for (float e : {-1.0f, 1.0f}) k.m.add(n, k.dark, ellipsoid({s.x * 0.06f, s.y * 0.2f, s.x * 0.06f}, 8, 4), at({e * s.x * 0.18f, s.y * 0.5f, 0}));
}

// A booth's or stall's wall panel: the board in its own colour with a painted frame round both
// faces, a rail at hip height and a dark kick plate at the foot.
void panel(Kit& k, int n, vec3 s) {
    const int a = thinAxis(s), u = a == 0 ? 2 : 0;
    k.m.add(n, k.tint, roundBox(s, std::min(0.012f, s[a] * 0.3f), 1));
    const float w = std::min(0.07f, std::min(s[u], s.y) * 0.08f);
    for (float face : {-1.0f, 1.0f}) {
        // Lays a strip on the current face. It sets the thin axis of both size and place itself,
        // so callers fill in the other two, and side can be negated freely. The strip is 0.014
        // thick and stands 0.011 out, with the rest sunk in the board.
        auto strip = [&](vec3 size, vec3 at_, int mat) {
            size[a] = 0.014f;
            at_[a] = face * (s[a] * 0.5f + 0.004f);
            k.m.add(n, mat, roundBox(size, 0.004f, 1), at(at_));
        };
        vec3 hz(0), vt(0);
        hz[u] = s[u];
        hz.y = w;
        vt[u] = w;
        vt.y = s.y;
        vec3 top(0), side(0);
        top.y = s.y * 0.5f - w * 0.5f;
        side[u] = s[u] * 0.5f - w * 0.5f;
        strip(hz, top, k.frame);
        strip(vt, side, k.frame);
        strip(vt, -side, k.frame);
        vec3 rail(0);
        rail.y = -s.y * 0.5f + s.y * 0.38f;
        strip(hz, rail, k.frame);
        vec3 kick = hz;
        // The kick plate grows with the panel up to 0.16, which it reaches at a height of 2. It
        // takes the place of a bottom frame strip.
        kick.y = std::min(0.16f, s.y * 0.08f);
        vec3 foot(0);
        foot.y = -s.y * 0.5f + kick.y * 0.5f;
        strip(kick, foot, k.dark);
    }
}

// A flat roof with a moulded trim lip round its edge.
void cap(Kit& k, int n, vec3 s) {
    k.m.add(n, k.tint, roundBox(s, std::min(0.02f, s.y * 0.3f), 1));
    // The trim spans -0.475 to 0.075 of the height and sticks out 0.03 on each side, so the roof's
    // own top stays above it.
    k.m.add(n, k.frame, roundBox({s.x + 0.06f, s.y * 0.55f, s.z + 0.06f}, s.y * 0.2f, 1), at({0, -s.y * 0.2f, 0}));
}

// Picks the builder by exact name; the first match returns. A new kind has to be tested above the
// last line, which takes whatever is left.
void build(Kit& k, const std::string& kind, int n, vec3 s) {
    if (kind == "window") return window(k, n, s);
    if (kind == "uwindow") return window(k, n, s, true);
    // The bevel is purely relative, without the 0.06 limit of bevelled, because a unit box is
    // stretched by its instance's scale.
    if (kind == "unitbox") return k.m.add(n, k.tint, roundBox(s, minOf(s) * 0.006f, 1, 0.34f));
    if (kind == "door") return door(k, n, s);
    if (kind == "panel") return panel(k, n, s);
    if (kind == "cap") return cap(k, n, s);
    if (kind == "shelf") return shelf(k, n, s);
    if (kind == "table") return table(k, n, s);
    if (kind == "cabinet") return cabinet(k, n, s);
    if (kind == "cushion") return cushion(k, n, s);
    if (kind == "bed") return bed(k, n, s);
    if (kind == "tv") return tv(k, n, s);
    if (kind == "fence") return fence(k, n, s);
    if (kind == "spike") return spike(k, n, s);
    if (kind == "boom") return boom(k, n, s);
    if (kind == "bulb") return bulb(k, n, s);
    if (kind == "curtain") return curtain(k, n, s);
    if (kind == "glasswall") return glassWall(k, n, s);
    if (kind == "bench") return bench(k, n, s);
    if (kind == "pad") return pad(k, n, s);
    if (kind == "foliage") return foliage(k, n, s);
    if (kind == "blob") return k.m.add(n, k.tint, roundBox(s, minOf(s) * 0.45f, 3));
    if (kind == "pillow") {
        Piece p = roundBox(s, minOf(s) * 0.48f, 3);
        // Thins the pillow towards its rim: the factor is 1 in the middle, 0.875 halfway out and
        // 0.5 at the edge. Taking the larger of the x and z shares makes the fall follow the
        // rectangle, not a circle.
        for (vec3& v : p.p) v.y *= 1 - 0.5f * std::pow(std::max(std::abs(v.x) / s.x, std::abs(v.z) / s.z) * 2, 2.0f);
        return k.m.add(n, k.tint, p);
    }
    // Lathed things: profiles in units of the part's diameter (x) and height (y).
    if (kind == "pan") return lathePart(k, n, s, {{0, 0}, {0.9f, 0}, {1, 0.15f}, {1, 1}, {0.92f, 1}, {0.88f, 0.2f}, {0, 0.2f}});
    // The profiles begin and end at x 0, which closes the body on its axis. A hollow one goes up
    // the outside and comes back down the inside: this one has its floor at 0.18 of the height.
    if (kind == "bowl") return lathePart(k, n, s, {{0, 0}, {0.6f, 0}, {0.9f, 0.4f}, {1, 1}, {0.9f, 1}, {0.8f, 0.45f}, {0.5f, 0.18f}, {0, 0.18f}});
    if (kind == "bucket") return lathePart(k, n, s, {{0, 0}, {0.8f, 0}, {1, 1}, {0.94f, 1}, {0.75f, 0.08f}, {0, 0.08f}});
    // The inside stops at 0.86 of the height, so the pot looks filled nearly to the rim.
    if (kind == "pot") return lathePart(k, n, s, {{0, 0}, {0.75f, 0}, {0.92f, 0.82f}, {1, 0.84f}, {1, 1}, {0.88f, 1}, {0.86f, 0.86f}, {0, 0.86f}});
    if (kind == "tank") return lathePart(k, n, s, {{0, 0}, {0.95f, 0}, {1, 0.06f}, {1, 0.8f}, {0.8f, 0.95f}, {0.35f, 1}, {0, 1}});
    if (kind == "bottle") return lathePart(k, n, s, {{0, 0}, {1, 0}, {1, 0.55f}, {0.45f, 0.72f}, {0.35f, 0.95f}, {0.4f, 1}, {0, 1}});
    if (kind == "burner") return lathePart(k, n, s, {{0, 0}, {1, 0}, {1, 1}, {0.8f, 1}, {0.7f, 0.5f}, {0.3f, 0.5f}, {0.2f, 1}, {0, 1}}, k.dark);
    if (kind == "disc") return lathePart(k, n, s, {{0, 0}, {0.96f, 0}, {1, 0.5f}, {0.96f, 1}, {0, 1}});
    // Values above 1 go past the given width on purpose of the shape: a pole 0.1 wide has a foot
    // of radius 0.08 over the lowest 2% of its height.
    if (kind == "pole") return lathePart(k, n, s, {{0, 0}, {1.6f, 0}, {1.6f, 0.02f}, {1, 0.04f}, {0.8f, 0.99f}, {1.2f, 0.995f}, {0, 1}});
    // The cylinder stands on its origin, unlike the centred boxes, hence the shift down by half
    // the height. The scale acts before the shift and makes it oval.
    if (kind == "cyl") return k.m.add(n, k.tint, roundCylinder(s.x * 0.5f, s.y, std::min(s.x, s.y) * 0.2f, 16), glm::scale(at({0, -s.y * 0.5f, 0}), vec3(1, 1, s.z / s.x)));
    if (kind == "ball") return k.m.add(n, k.tint, ellipsoid(s * 0.5f, 16, 10));
    k.m.add(n, k.tint, bevelled(s));  // "box" and anything not known
}

}  // namespace

// Chooses by the text before the colon alone, without checking the sizes. An unknown kind goes to
// fitted_parts although build draws it as a plain box.
const char* fittedFile(const std::string& part) {
    // A file holds at most 128 meshes: plain bevelled boxes in one, shaped parts in another.
    const std::string kind = part.substr(0, part.find(':'));
    return kind == "box" || kind == "unitbox" ? "fitted_boxes" : "fitted_parts";
}

// Keeps the file's order and any duplicates. A file that cannot be opened gives an empty list,
// with no error.
std::vector<std::string> fittedParts(const std::string& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // On a line of just spaces and tabs the search gives npos, and the erase then empties the
        // line. Stripping the indent first also lets an indented # count as a comment.
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty() && line[0] != '#') out.push_back(line.substr(0, line.find_last_not_of(" \t\r") + 1));
    }
    return out;
}

bool parsePart(const std::string& name, std::string& kind, vec3& size) {
    const auto colon = name.find(':');
    if (colon == std::string::npos) return false;
    kind = name.substr(0, colon);
    float x = 0, y = 0, z = 0;
    char tail = 0;
    // The extra %c catches trailing text: "box:1,2,3x" reads four items and "box:1,2" two, and
    // both are refused. A remark after the size on a list line is refused in the same way.
    if (std::sscanf(name.c_str() + colon + 1, "%f,%f,%f%c", &x, &y, &z, &tail) != 3) return false;
    // Written as a negated whole so that NaN, which fails every comparison, is refused along with
    // zero, negative and huge sizes. On failure size is left as it was, but kind may already be
    // set.
    if (!(x > 0 && y > 0 && z > 0 && x < 200 && y < 200 && z < 200)) return false;
    size = {x, y, z};
    return true;
}

Model fitted(uint64_t seed, const std::vector<std::string>& parts) {
    Model m;
    m.name = "fitted";
    m.aoRange = 0.5f;
    m.aoStrength = 0.6f;
    m.ground = false;  // the parts stand anywhere; each shades itself only
    // One generator serves the parts in list order. Shelves and foliage draw from it, so adding,
    // moving or resizing one changes the look of those after it.
    Rng rng(seed ^ hashName("fitted"));
    // The materials fill Kit's fields by position, and as they are all plain ints a swapped pair
    // would still compile. The names differ in places: "shadow" is dark, "screen" is glass,
    // "paper" is page and "steel" is metal.
    Kit k{m, rng, m.material(tint("tint", 0.15f)), m.material(solid("frame", "#f1efe9", 0.3f)),
          m.material(solid("sill", "#c9c3b6", 0.1f, "kerb")), m.material(solid("shadow", "#2c2a28")),
          m.material(solid("screen", "#15191d", 0.9f)), m.material(solid("paper", "#efe6cf")),
          m.material(solid("wood", "#8a5a3a", 0.15f, "wood")), m.material(solid("steel", "#b9bec4", 0.8f, "metal")),
          m.material(solid("soil", "#4a3526", 0, "soil")), m.material(solid("white", "#f5f5f2", 0.2f)),
          m.material(solid("red", "#c62828", 0.2f))};
    float x = 0;
    for (const std::string& name : parts) {
        std::string kind;
        vec3 size;
        if (!parsePart(name, kind, size)) {
            std::fprintf(stderr, "modelgen: fitted part \"%s\" is not kind:x,y,z\n", name.c_str());
            continue;
        }
        // Side by side along x, so the parts never shade each other.
        const int n = m.node(name, {x + size.x * 0.5f, size.y * 0.5f, 0});
        // The metre between neighbours is twice the AO range, with room for sills and posts that
        // stand outside their box. Parts 2 and 1 wide get their centres at 1 and 3.5. A refused
        // part takes no space.
        x += size.x + 1;
        build(k, kind, n, size);
    }
    // Shading is baked after the loop, when the geometry of all the parts is in place.
    m.bakeAO(seed);
    m.mergeColours();
    return m;
}

}  // namespace mg
