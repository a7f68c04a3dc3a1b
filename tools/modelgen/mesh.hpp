#pragma once
// The model generator's mesh kit: shapes built as positions and triangles, placed into named
// nodes, with smooth normals, baked ambient occlusion in the vertex colours and materials.
//
// Everything is authored in the game's own axes (x right, y up, z forward, metres, origin at the
// model's base); the glTF writer mirrors x into glTF's right-handed frame. Nothing here draws
// on the clock or on the library's random generators: a model is a pure function of its seed.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mg {

using glm::mat3;
using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// Small, fast and the same everywhere (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    float uniform();                          // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int pick(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t s_;
};
uint64_t hashName(const std::string& s);

// Colour from "#rrggbb" (sRGB, as the scene files write it) to linear, as glTF stores it.
vec4 srgb(const char* hex, float alpha = 1);

struct Material {
    std::string name;          // a name starting with "tint" takes the renderer's colour in game
    vec4 color{1, 1, 1, 1};    // linear
    bool unlit = false;        // lamps, lights, screens
    bool blend = false;        // see-through (alpha < 1)
    bool doubleSided = false;
    std::string surface;       // a layer of the game's texture array ("brick", "metal", ...)
    float specular = 0;
};

// A shape before it is placed: positions, triangles (counter-clockwise seen from outside) and a
// smoothing group per vertex. Vertices at one position in one group share a normal; `flat`
// gives every triangle its own face normal.
struct Piece {
    std::vector<vec3> p;
    std::vector<int> g;
    std::vector<uint32_t> i;
    bool flat = false;
    bool round = false;        // occludes as an ellipsoid rather than a box

    uint32_t vert(vec3 v, int group = 0) {
        p.push_back(v);
        g.push_back(group);
        return static_cast<uint32_t>(p.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { tri(a, b, c); tri(a, c, d); }
    Piece& transform(const mat4& m);
    Piece& append(const Piece& o);
};

// --- shapes (local frame; place them with a matrix) ----------------------------------------------
// A box of `size` centred on the origin with every edge rounded by `radius` (clamped to fit).
// `step` > 0 also cuts the flat faces into rows at most that far apart; `step` < 0 cuts rows
// only a quarter and four fifths of a metre in from each edge (enough for the AO bake where
// the box meets the floor or a neighbour, without paying for rows across a whole wall).
Piece roundBox(vec3 size, float radius, int arc = 2, float step = 0);
// Ellipsoid of half-extents `r`.
Piece ellipsoid(vec3 r, int segments = 16, int rings = 10);
// Surface of revolution around +y: `profile` is (radius, height) from bottom to top; a point
// whose radius is 0 closes the shape there. `creases` lists profile indices where the surface
// turns a sharp edge (a new smoothing group starts).
Piece lathe(const std::vector<vec2>& profile, int segments = 16, const std::vector<int>& creases = {});
// A cylinder along +y from 0 to `height` with rounded rims.
Piece roundCylinder(float radius, float height, float bevel, int segments = 16);
// A tube along a path with a radius per point; ends closed with round caps.
Piece tube(const std::vector<vec3>& path, const std::vector<float>& radius, int segments = 8);
// A polygon in the xy plane (counter-clockwise, convex or star-shaped from its centroid)
// extruded along z from -depth/2 to depth/2, flat-shaded.
Piece prism(const std::vector<vec2>& outline, float depth);
// A flat rectangle facing +y (road paint, decals), flat-shaded.
Piece slab(vec2 size, float thickness = 0.01f);

// Matrix helpers.
mat4 at(vec3 t);
mat4 at(vec3 t, vec3 eulerDeg, vec3 scale = vec3(1));

// --- models ---------------------------------------------------------------------------------------
struct Prim {
    int material = 0;
    std::vector<vec3> pos, nrm;
    std::vector<float> ao;
    std::vector<vec4> col;     // per vertex when parts of several colours share one primitive:
                               // rgb (linear), a = how much of the object's own colour applies
    std::vector<int> piece;    // per vertex: the piece it came from (its occluder's index)
    std::vector<uint32_t> idx;
};

struct Occluder {
    bool round = false;
    vec3 centre{0}, half{0};   // model frame, axis-aligned
    int piece = 0;             // which piece of its node it wraps
};

struct Node {
    std::string name;
    int parent = -1;
    vec3 t{0};                 // relative to the parent (or the model's origin)
    std::vector<Prim> prims;
    std::vector<Occluder> occluders;
    bool occludes = true;      // shades the others' vertices in the AO bake
};

struct Model {
    std::string name;
    std::vector<Material> materials;
    std::vector<Node> nodes;
    bool ground = true;        // the AO bake darkens what is near y = 0
    float aoRange = 0.5f;      // metres an occluder reaches
    float aoStrength = 0.8f;

    int material(const Material& m);           // by name; adds it the first time
    int node(const std::string& name, vec3 t, int parent = -1);
    int find(const std::string& name) const;
    vec3 worldOrigin(int node) const;
    // Places a piece in a node (local to the node's origin) with one material.
    void add(int node, int material, Piece piece, const mat4& m = mat4(1));
    // Fills every vertex's AO from the model's occluders and the ground.
    void bakeAO(uint64_t seed, int rays = 20);
    // Folds each node's opaque lit parts into one primitive, their colours into the vertices: a
    // software rasteriser pays for every draw and every part's own far detail, and a window's
    // frame and sill differ from its glass only in colour. Parts in a `tint` material stay tinted
    // (vertex alpha 1) while the others keep their own colour (alpha 0); with `withTint` false
    // the tinted parts stay apart. Call after bakeAO.
    void mergeColours(bool withTint = true);
    size_t triangles() const;
};

// Serialises to binary glTF 2.0 (one buffer, positions, normals, COLOR_0 = AO). Same model, same
// bytes.
std::vector<unsigned char> toGlb(const Model& m);
bool writeGlb(const Model& m, const std::string& path, std::string* err);

}  // namespace mg
