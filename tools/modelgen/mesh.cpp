/*
 * Builds simple shapes as indexed triangles, gathers them into the nodes of a Model with computed
 * normals, and shades the result. A shape function returns a Piece; Model::add places it, appends
 * it to the node's primitive for that material and records a bounding occluder in the model frame.
 * bakeAO then casts rays from the vertices against the occluders to fill in the ao values, and
 * mergeColours folds a node's parts into fewer primitives. The piece number on each vertex names
 * its own occluder, so add must keep the two in step for bakeAO.
 */
#include "mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

namespace mg {

namespace {
constexpr float kPi = 3.14159265358979f;
}

uint64_t Rng::next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the largest result is (2^24 - 1) /
// 2^24. With more bits the conversion could round up to 1 and break the half-open range.
float Rng::uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

uint64_t hashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

vec4 srgb(const char* hex, float alpha) {
    unsigned r = 0, g = 0, b = 0;
    // A null pointer or text without the leading # leaves the three channels at 0 and gives black.
    if (hex && hex[0] == '#') std::sscanf(hex + 1, "%02x%02x%02x", &r, &g, &b);
    auto lin = [](unsigned v) {
        const float c = static_cast<float>(v) / 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return {lin(r), lin(g), lin(b), alpha};
}

Piece& Piece::transform(const mat4& m) {
    for (vec3& v : p) v = vec3(m * vec4(v, 1));
    // A mirroring matrix, such as a scale of -1 on one axis, turns triangles inside out. Swapping
    // two corners of each restores the outward winding that Model::add derives its normals from.
    if (glm::determinant(mat3(m)) < 0)
        for (size_t t = 0; t + 2 < i.size(); t += 3) std::swap(i[t + 1], i[t + 2]);
    return *this;
}

Piece& Piece::append(const Piece& o) {
    const auto base = static_cast<uint32_t>(p.size());
    int gbase = 0;
    // Moves the other piece's smoothing groups past the highest one here, so that points of the
    // two that coincide keep separate normals. With groups 0 and 1 here, the other's group 0
    // becomes 2. Its flat and round flags are not taken over.
    for (int x : g) gbase = std::max(gbase, x + 1);
    p.insert(p.end(), o.p.begin(), o.p.end());
    for (int x : o.g) g.push_back(x + gbase);
    for (uint32_t x : o.i) i.push_back(x + base);
    return *this;
}

mat4 at(vec3 t) { return glm::translate(mat4(1), t); }

mat4 at(vec3 t, vec3 e, vec3 s) {
    // Each matrix multiplies on the right, so a point meets them in reverse: scale first, then
    // roll, pitch, yaw and finally the move. The scale thus acts along the shape's own axes.
    mat4 m = glm::translate(mat4(1), t);
    // Yaw, then pitch, then roll, as the scene files' Euler angles read.
    m = glm::rotate(m, glm::radians(e.y), vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(e.x), vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(e.z), vec3(0, 0, 1));
    return glm::scale(m, s);
}

// --- shapes ---------------------------------------------------------------------------------------

Piece roundBox(vec3 size, float radius, int arc, float step) {
    const vec3 h = size * 0.5f;
    const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}) * 0.98f);
    if (r < 0.02f) arc = std::min(arc, 1);  // a bevel this small shows no facets
    // Returns the ascending coordinates at which the grid cuts one axis, from -half to half. With
    // half = 1, r = 0.2, arc = 2 and step = 0 they are -1, -0.941, -0.8, 0.8, 0.941 and 1.
    auto samples = [&](float half) {
        std::vector<float> s;
        if (r > 0)
            for (int k = 0; k < arc; ++k) s.push_back(-(half - r) - r * std::cos(static_cast<float>(k) * kPi * 0.5f / static_cast<float>(arc)));
        else
            s.push_back(-half);
        // The flat middle, cut into rows no wider than `step` so the AO bake has points to shade,
        // or (step < 0) only near its ends, where what it stands on or meets shades it.
        const float flat = half - r;
        const int rows = step > 0 ? std::max(1, static_cast<int>(std::ceil(2 * flat / step))) : 1;
        if (step < 0) {
            std::vector<float> in;
            for (float d : {0.25f, 0.8f})
                if (d < flat) in.push_back(d);
            s.push_back(-flat);
            for (float d : in) s.push_back(-flat + d);
            for (auto it = in.rbegin(); it != in.rend(); ++it) s.push_back(flat - *it);
            s.push_back(flat);
            std::sort(s.begin() + (r > 0 ? arc : 1), s.end());
        } else {
            for (int k = 0; k <= rows; ++k) s.push_back(-flat + 2 * flat * static_cast<float>(k) / static_cast<float>(rows));
        }
        if (r > 0)
            for (int k = arc - 1; k >= 0; --k) s.push_back((half - r) + r * std::cos(static_cast<float>(k) * kPi * 0.5f / static_cast<float>(arc)));
        else
            s.push_back(half);
        // A flat of zero width (a ball-like box) would give a doubled row.
        s.erase(std::unique(s.begin(), s.end(), [](float a, float b) { return std::abs(a - b) < 1e-7f; }), s.end());
        return s;
    };
    const std::vector<float> axis[3] = {samples(h.x), samples(h.y), samples(h.z)};
    Piece out;
    out.flat = r <= 0;
    for (int a = 0; a < 3; ++a) {
        // Taking the next two axes in cyclic order makes u cross v point along +a, which is why
        // the quads below wind one way on the positive side and the other way on the negative.
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        for (int sign : {1, -1}) {
            const auto& su = axis[u];
            const auto& sv = axis[v];
            // Each face gets its own grid of vertices. Along the edges they repeat positions of
            // the neighbouring faces, and Model::add welds their normals there because they share
            // group 0.
            const auto base = static_cast<uint32_t>(out.p.size());
            for (float fv : sv)
                for (float fu : su) {
                    vec3 q;
                    q[a] = sign * h[a];
                    q[u] = fu;
                    q[v] = fv;
                    if (r > 0) {
                        // Pulls the point from the sharp box onto the rounded one: the nearest
                        // point of the inner box plus r along the offset. With h = 1 and r = 0.2,
                        // (1, 1, 0) has the inner point (0.8, 0.8, 0) and lands at (0.941, 0.941,
                        // 0). On the flat middle the offset already has length r, so nothing
                        // moves.
                        const vec3 inner = glm::clamp(q, -(h - r), h - r);
                        const vec3 d = q - inner;
                        if (glm::length(d) > 1e-7f) q = inner + glm::normalize(d) * r;
                    }
                    out.vert(q);
                }
            const auto nu = static_cast<uint32_t>(su.size());
            for (uint32_t j = 0; j + 1 < sv.size(); ++j)
                for (uint32_t k = 0; k + 1 < nu; ++k) {
                    const uint32_t p00 = base + j * nu + k, p10 = p00 + 1, p11 = p00 + nu + 1, p01 = p00 + nu;
                    if (sign > 0) out.quad(p00, p10, p11, p01);
                    else out.quad(p00, p01, p11, p10);
                }
        }
    }
    return out;
}

Piece lathe(const std::vector<vec2>& profile, int segments, const std::vector<int>& creases) {
    Piece out;
    // A creased profile point is entered twice, closing one smoothing group and opening the next.
    // Three points with a crease at index 1 become four rows in groups 0, 0, 1, 1, so both sides
    // of the edge keep their own normals.
    std::vector<std::pair<vec2, int>> rows;
    int group = 0;
    for (int k = 0; k < static_cast<int>(profile.size()); ++k) {
        rows.push_back({profile[k], group});
        if (std::find(creases.begin(), creases.end(), k) != creases.end()) rows.push_back({profile[k], ++group});
    }
    const auto n = static_cast<uint32_t>(segments);
    for (const auto& [pt, grp] : rows)
        for (uint32_t s = 0; s < n; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(n);
            const float r = std::abs(pt.x) < 1e-6f ? 0.0f : pt.x;  // a pole is one point, not a sliver ring
            out.vert({r * std::cos(a), pt.y, r * std::sin(a)}, grp);
        }
    for (uint32_t k = 0; k + 1 < rows.size(); ++k) {
        if (rows[k].second != rows[k + 1].second) continue;  // the crease's zero-height ring
        for (uint32_t s = 0; s < n; ++s) {
            // Wraps s + 1 back to 0 so that the seam reuses the first column. The winding faces
            // outward for a profile that climbs; one listed from top to bottom would come out
            // inside out.
            const uint32_t a = k * n + s, b = (k + 1) * n + s, c = (k + 1) * n + (s + 1) % n, d = k * n + (s + 1) % n;
            out.quad(a, b, c, d);
        }
    }
    return out;
}

Piece ellipsoid(vec3 r, int segments, int rings) {
    std::vector<vec2> prof;
    for (int k = 0; k <= rings; ++k) {
        const float phi = kPi * static_cast<float>(k) / static_cast<float>(rings);
        prof.push_back({std::sin(phi), -std::cos(phi)});
    }
    Piece p = lathe(prof, segments);
    p.transform(glm::scale(mat4(1), r));
    p.round = true;
    return p;
}

Piece roundCylinder(float radius, float height, float bevel, int segments) {
    const float b = std::clamp(bevel, 0.0f, std::min(radius, height * 0.5f) * 0.95f);
    std::vector<vec2> prof{{0, 0}};
    for (int k = 0; k <= 3; ++k) {
        const float t = kPi * 0.5f * static_cast<float>(k) / 3.0f;
        prof.push_back({radius - b + b * std::sin(t), b - b * std::cos(t)});
    }
    for (int k = 0; k <= 3; ++k) {
        const float t = kPi * 0.5f * static_cast<float>(k) / 3.0f;
        prof.push_back({radius - b + b * std::cos(t), height - b + b * std::sin(t)});
    }
    prof.push_back({0, height});
    return lathe(prof, segments);
}

Piece tube(const std::vector<vec3>& path, const std::vector<float>& radius, int segments) {
    Piece out;
    const size_t n = path.size();
    if (n < 2) return out;
    // A radius list shorter than the path repeats its last entry, so a single value gives an even
    // tube; an empty list means 0.05.
    auto rad = [&](size_t k) { return radius.empty() ? 0.05f : radius[std::min(k, radius.size() - 1)]; };
    std::vector<vec3> T(n);
    for (size_t k = 0; k < n; ++k) {
        const vec3 d = path[std::min(k + 1, n - 1)] - path[k > 0 ? k - 1 : 0];
        T[k] = glm::normalize(d);
    }
    // A path that starts nearly upright uses x as the helper, because y would make the cross
    // product almost zero and leave N without a direction.
    vec3 helper = std::abs(T[0].y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    vec3 N = glm::normalize(glm::cross(helper, T[0]));
    const auto segs = static_cast<uint32_t>(segments);
    for (size_t k = 0; k < n; ++k) {
        if (k > 0) {  // parallel transport keeps the rings from twisting
            N = N - T[k] * glm::dot(N, T[k]);
            N = glm::normalize(N);
        }
        const vec3 B = glm::cross(T[k], N);
        for (uint32_t s = 0; s < segs; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segs);
            out.vert(path[k] + rad(k) * (std::cos(a) * N + std::sin(a) * B));
        }
    }
    for (uint32_t k = 0; k + 1 < n; ++k)
        for (uint32_t s = 0; s < segs; ++s) {
            const uint32_t a = k * segs + s, b = (k + 1) * segs + s, c = (k + 1) * segs + (s + 1) % segs,
                           d = k * segs + (s + 1) % segs;
            out.quad(a, d, c, b);
        }
    // Round-ish caps: a point a little beyond each end.
    const uint32_t c0 = out.vert(path[0] - T[0] * rad(0) * 0.6f);
    // The tip shares the end ring's vertices, so smoothing runs over the rim and the short cone
    // reads as rounded. A path whose ends meet is not joined up; it gets both caps like an open
    // one.
    const uint32_t c1 = out.vert(path[n - 1] + T[n - 1] * rad(n - 1) * 0.6f);
    const auto last = static_cast<uint32_t>((n - 1) * segs);
    for (uint32_t s = 0; s < segs; ++s) {
        out.tri(c0, (s + 1) % segs, s);
        out.tri(c1, last + s, last + (s + 1) % segs);
    }
    return out;
}

Piece prism(const std::vector<vec2>& outline, float depth) {
    Piece out;
    out.flat = true;
    const float z = depth * 0.5f;
    vec2 c(0);
    for (vec2 v : outline) c += v;
    c /= static_cast<float>(outline.size());
    const auto n = static_cast<uint32_t>(outline.size());
    // Vertex 0 is the front centre and 1 the back centre, then come n front and n back corners: 2
    // to 4 and 5 to 7 for a triangle. The index sums below rely on this order.
    const uint32_t cf = out.vert({c, z}), cb = out.vert({c, -z});
    for (uint32_t k = 0; k < n; ++k) out.vert({outline[k], z});
    for (uint32_t k = 0; k < n; ++k) out.vert({outline[k], -z});
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t a = k, b = (k + 1) % n;
        out.tri(cf, 2 + a, 2 + b);
        out.tri(cb, 2 + n + b, 2 + n + a);
        out.quad(2 + a, 2 + n + a, 2 + n + b, 2 + b);
    }
    return out;
}

Piece slab(vec2 size, float thickness) {
    Piece p = roundBox({size.x, thickness, size.y}, 0);
    p.transform(at({0, thickness * 0.5f, 0}));
    return p;
}

// --- models ---------------------------------------------------------------------------------------

int Model::material(const Material& m) {
    // The name alone decides: a second material with a known name but another colour gets the
    // first one's index, and its own values are dropped.
    for (size_t k = 0; k < materials.size(); ++k)
        if (materials[k].name == m.name) return static_cast<int>(k);
    materials.push_back(m);
    return static_cast<int>(materials.size() - 1);
}

int Model::node(const std::string& name, vec3 t, int parent) {
    Node n;
    n.name = name;
    n.t = t;
    n.parent = parent;
    nodes.push_back(std::move(n));
    return static_cast<int>(nodes.size() - 1);
}

int Model::find(const std::string& name) const {
    for (size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k].name == name) return static_cast<int>(k);
    return -1;
}

vec3 Model::worldOrigin(int n) const {
    vec3 o(0);
    // Nodes carry only a translation, so summing offsets up the parent chain is enough. The chain
    // has to end in -1 for the loop to stop.
    for (; n >= 0; n = nodes[static_cast<size_t>(n)].parent) o += nodes[static_cast<size_t>(n)].t;
    return o;
}

namespace {
// Identifies a point for smoothing by its position, rounded to a tenth of a millimetre, and its
// group, so vertices computed on different faces still match. 0.12341 and 0.12344 both give 1234.
struct WeldKey {
    long long x, y, z;
    int g;
    bool operator==(const WeldKey& o) const { return x == o.x && y == o.y && z == o.z && g == o.g; }
};
// bakeAO also seeds each vertex's random turn from this hash, so a change here alters the baked
// shading and not just the lookup speed.
struct WeldHash {
    size_t operator()(const WeldKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 73856093ull ^ static_cast<uint64_t>(k.y) * 19349663ull ^
                     static_cast<uint64_t>(k.z) * 83492791ull ^ static_cast<uint64_t>(k.g);
        return static_cast<size_t>(h);
    }
};
WeldKey keyOf(vec3 p, int g) {
    return {std::llround(p.x * 1e4f), std::llround(p.y * 1e4f), std::llround(p.z * 1e4f), g};
}
}  // namespace

// Takes the piece by value because it transforms it. The points move first and the normals are
// derived from them afterwards, so uneven scales need no separate normal matrix.
void Model::add(int nodeIndex, int mat, Piece piece, const mat4& m) {
    piece.transform(m);
    Node& nd = nodes[static_cast<size_t>(nodeIndex)];
    Prim* prim = nullptr;
    for (Prim& p : nd.prims)
        if (p.material == mat) prim = &p;
    if (!prim) {
        nd.prims.push_back(Prim{});
        prim = &nd.prims.back();
        prim->material = mat;
    }
    const auto base = static_cast<uint32_t>(prim->pos.size());
    if (piece.flat) {
        for (size_t t = 0; t + 2 < piece.i.size(); t += 3) {
            const vec3 a = piece.p[piece.i[t]], b = piece.p[piece.i[t + 1]], c = piece.p[piece.i[t + 2]];
            const vec3 cr = glm::cross(b - a, c - a);
            if (glm::length(cr) < 1e-12f) continue;
            const vec3 n = glm::normalize(cr);
            for (vec3 v : {a, b, c}) {
                prim->idx.push_back(static_cast<uint32_t>(prim->pos.size()));
                prim->pos.push_back(v);
                prim->nrm.push_back(n);
                prim->ao.push_back(1);
                // The index that the occluder pushed at the end of this method will get. It
                // matches only because exactly one is pushed for a piece that adds vertices.
                prim->piece.push_back(static_cast<int>(nd.occluders.size()));
            }
        }
    } else {
        // First pass: sums the face normals at each welded point. The cross products stay
        // unnormalised, so large triangles weigh more, and the sums must be complete before the
        // second pass emits a vertex.
        std::unordered_map<WeldKey, vec3, WeldHash> acc;
        for (size_t t = 0; t + 2 < piece.i.size(); t += 3) {
            const uint32_t ia = piece.i[t], ib = piece.i[t + 1], ic = piece.i[t + 2];
            const vec3 cr = glm::cross(piece.p[ib] - piece.p[ia], piece.p[ic] - piece.p[ia]);
            for (uint32_t v : {ia, ib, ic}) acc[keyOf(piece.p[v], piece.g[v])] += cr;
        }
        std::vector<uint32_t> remap(piece.p.size(), UINT32_MAX);
        for (size_t t = 0; t + 2 < piece.i.size(); t += 3) {
            const uint32_t ia = piece.i[t], ib = piece.i[t + 1], ic = piece.i[t + 2];
            const vec3 cr = glm::cross(piece.p[ib] - piece.p[ia], piece.p[ic] - piece.p[ia]);
            if (glm::length(cr) < 1e-12f) continue;  // degenerate (poles, collapsed rings)
            for (uint32_t v : {ia, ib, ic}) {
                if (remap[v] == UINT32_MAX) {
                    vec3 n = acc[keyOf(piece.p[v], piece.g[v])];
                    n = glm::length(n) > 1e-20f ? glm::normalize(n) : vec3(0, 1, 0);
                    remap[v] = static_cast<uint32_t>(prim->pos.size());
                    prim->pos.push_back(piece.p[v]);
                    prim->nrm.push_back(n);
                    prim->ao.push_back(1);
                    prim->piece.push_back(static_cast<int>(nd.occluders.size()));
                }
                prim->idx.push_back(remap[v]);
            }
        }
    }
    // A piece that left no vertices must not add an occluder, as the bounds below would stay
    // inverted.
    if (prim->pos.size() == base) return;
    vec3 lo(1e9f), hi(-1e9f);
    for (size_t k = base; k < prim->pos.size(); ++k) {
        lo = glm::min(lo, prim->pos[k]);
        hi = glm::max(hi, prim->pos[k]);
    }
    // The origin is read now, so occluders do not follow if the node or a parent is moved later.
    // Set up the parent chain before adding pieces.
    const vec3 o = worldOrigin(nodeIndex);
    nd.occluders.push_back({piece.round, o + (lo + hi) * 0.5f, (hi - lo) * 0.5f, static_cast<int>(nd.occluders.size())});
}

void Model::mergeColours(bool withTint) {
    auto tinted = [&](int mat) { return materials[static_cast<size_t>(mat)].name.rfind("tint", 0) == 0; };
    auto foldable = [&](int mat) {
        const Material& m = materials[static_cast<size_t>(mat)];
        return !m.unlit && !m.blend && !m.doubleSided && (withTint || !tinted(mat));
    };
    for (Node& nd : nodes) {
        std::vector<size_t> fold;
        for (size_t k = 0; k < nd.prims.size(); ++k)
            if (foldable(nd.prims[k].material)) fold.push_back(k);
        if (fold.size() < 2) continue;
        // The merged part keeps the tint if any part had one, else the surface and highlight of
        // its largest part on a white material (the colours are in the vertices).
        int tintMat = -1;
        size_t largest = fold[0];
        for (size_t k : fold) {
            if (tinted(nd.prims[k].material) && tintMat < 0) tintMat = nd.prims[k].material;
            if (nd.prims[k].idx.size() > nd.prims[largest].idx.size()) largest = k;
        }
        int mat = tintMat;
        if (mat < 0) {
            // A copy, since material() below may grow the list and move its elements. Nodes whose
            // largest part has the same material end up sharing one white version through the
            // name.
            Material white = materials[static_cast<size_t>(nd.prims[largest].material)];
            white.name = "painted_" + white.name;
            white.color = vec4(1);
            mat = material(white);
        }
        Prim out;
        out.material = mat;
        for (size_t k : fold) {
            const Prim& p = nd.prims[k];
            const Material& m = materials[static_cast<size_t>(p.material)];
            const bool own = tinted(p.material);
            // In a node with a tinted part and a brown one, the first gets (1, 1, 1, 1) and the
            // second its brown with alpha 0, so the tint passes it by. Without a tinted part alpha
            // is 1, over the white material.
            const vec4 c = own ? vec4(1) : vec4(vec3(m.color), tintMat < 0 ? 1.0f : 0.0f);
            const auto base = static_cast<uint32_t>(out.pos.size());
            out.pos.insert(out.pos.end(), p.pos.begin(), p.pos.end());
            out.nrm.insert(out.nrm.end(), p.nrm.begin(), p.nrm.end());
            out.ao.insert(out.ao.end(), p.ao.begin(), p.ao.end());
            out.piece.insert(out.piece.end(), p.piece.begin(), p.piece.end());
            for (size_t v = 0; v < p.pos.size(); ++v) out.col.push_back(p.col.empty() ? c : p.col[v] * c);
            for (uint32_t i : p.idx) out.idx.push_back(base + i);
        }
        std::vector<Prim> rest;
        rest.push_back(std::move(out));
        for (size_t k = 0; k < nd.prims.size(); ++k)
            if (!foldable(nd.prims[k].material)) rest.push_back(std::move(nd.prims[k]));
        nd.prims = std::move(rest);
    }
}

size_t Model::triangles() const {
    size_t n = 0;
    for (const Node& nd : nodes)
        for (const Prim& p : nd.prims) n += p.idx.size() / 3;
    return n;
}

namespace {
// Distance along the ray to the shape, or a negative number for a miss. A start inside counts as
// a hit at once.
float hitBox(vec3 o, vec3 d, const Occluder& b) {
    const vec3 lo = b.centre - b.half, hi = b.centre + b.half;
    // Clips the ray to the span between each pair of faces; what survives all three axes lies in
    // the box. Starting t0 at 0 discards what is behind the start and makes a start inside return
    // 0. From the origin along +z, a box across the ray from z = 0.2 to 0.4 returns 0.2.
    float t0 = 0, t1 = 1e9f;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-8f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return -1;
            continue;
        }
        float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return -1;
    }
    return t0;
}

float hitEllipsoid(vec3 o, vec3 d, const Occluder& e) {
    const vec3 h = glm::max(e.half, vec3(1e-4f));
    // Rescales space until the ellipsoid is a unit sphere. The direction is scaled but not
    // normalised again, so t still measures distance along the original ray.
    const vec3 oo = (o - e.centre) / h, dd = d / h;
    const float a = glm::dot(dd, dd), b = 2 * glm::dot(oo, dd), c = glm::dot(oo, oo) - 1;
    if (c < 0) return 0;
    const float disc = b * b - 4 * a * c;
    if (disc < 0) return -1;
    const float t = (-b - std::sqrt(disc)) / (2 * a);
    return t >= 0 ? t : -1;
}
}  // namespace

void Model::bakeAO(uint64_t seed, int rays) {
    struct Occ {
        Occluder o;
        size_t owner;
    };
    std::vector<Occ> occ;
    // Nodes with occludes off cast nothing, not even on their own other pieces, but their vertices
    // are still shaded below.
    for (size_t n = 0; n < nodes.size(); ++n)
        if (nodes[n].occludes)
            for (const Occluder& o : nodes[n].occluders) occ.push_back({o, n});
    // Cosine-weighted directions on a spiral; each vertex turns the set by its own angle.
    std::vector<vec3> dirs;
    for (int k = 0; k < rays; ++k) {
        // Spreads points evenly over the unit disc and lifts them onto the hemisphere, which
        // crowds the directions towards the normal, so the rays can count equally. `rays` has to
        // be at least 1, as the shade is divided by it.
        const float u = (static_cast<float>(k) + 0.5f) / static_cast<float>(rays);
        const float r = std::sqrt(u), phi = static_cast<float>(k) * 2.39996323f;
        dirs.push_back({r * std::cos(phi), r * std::sin(phi), std::sqrt(1 - u)});
    }
    for (size_t n = 0; n < nodes.size(); ++n) {
        const vec3 origin = worldOrigin(static_cast<int>(n));
        for (Prim& prim : nodes[n].prims)
            for (size_t v = 0; v < prim.pos.size(); ++v) {
                const vec3 P = origin + prim.pos[v];
                const vec3 N = prim.nrm[v];
                // The turn depends on position and seed only, so vertices doubled at one point get
                // the same angle and the order of the parts does not matter.
                const WeldKey k = keyOf(P, 0);
                Rng rng(seed ^ WeldHash{}(k));
                const float spin = rng.uniform() * 2 * kPi;
                const vec3 helper = std::abs(N.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
                const vec3 tx = glm::normalize(glm::cross(helper, N)), ty = glm::cross(N, tx);
                const float cs = std::cos(spin), sn = std::sin(spin);
                const vec3 start = P + N * 0.004f;
                float shade = 0;
                for (const vec3& d0 : dirs) {
                    const vec3 d = (d0.x * cs - d0.y * sn) * tx + (d0.x * sn + d0.y * cs) * ty + d0.z * N;
                    float best = aoRange;
                    // The ground is the plane y = 0: from a height of 0.1 with d.y = -0.5 it is
                    // 0.2 away. Level and rising rays miss it, as do rays that start below it.
                    if (ground && d.y < -1e-4f && start.y >= 0) best = std::min(best, -start.y / d.y);
                    for (const Occ& o : occ) {
                        // Both numbers are needed, because piece indices start at 0 again in each
                        // node.
                        if (o.owner == n && o.o.piece == prim.piece[v]) continue;  // a shape never shades itself
                        const float t = o.o.round ? hitEllipsoid(start, d, o.o) : hitBox(start, d, o.o);
                        if (t >= 0 && t < best) best = t;
                    }
                    // A hit counts less the farther away it is: with a range of 0.22, one at 0.055
                    // adds 0.75 and one near the limit almost nothing.
                    if (best < aoRange) shade += 1 - best / aoRange;
                }
                // At a strength of 0.85 an average shade of 0.5 gives 0.575; a fully enclosed
                // vertex would reach 0.15 and is held at 0.2.
                prim.ao[v] = std::clamp(1 - aoStrength * shade / static_cast<float>(rays), 0.2f, 1.0f);
            }
    }
}

}  // namespace mg
