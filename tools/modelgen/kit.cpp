/*
 * Supplies the shared pieces models are built from, materials and single-shape parts, along with
 * the table of models that main walks. Each fit function adds a node at the given place, hangs one
 * shape on it and returns the node's index, so the caller can go on building from it.
 */
#include <algorithm>

#include "models.hpp"

namespace mg {

Material tint(const char* name, float specular) {
    Material m;
    m.name = name;
    m.specular = specular;
    return m;
}

Material solid(const char* name, const char* hex, float specular, const char* surface) {
    Material m;
    m.name = name;
    m.color = srgb(hex);
    m.specular = specular;
    m.surface = surface;
    return m;
}

Material glow(const char* name, const char* hex) {
    Material m = solid(name, hex);
    m.unlit = true;
    return m;
}

int fitBox(Model& m, const std::string& name, vec3 size, float radius, int mat, vec3 at_) {
    const int n = m.node(name, at_);
    m.add(n, mat, roundBox(size, radius));
    return n;
}

int fitCylinder(Model& m, const std::string& name, vec3 size, int mat, vec3 at_) {
    const int n = m.node(name, at_);
    const float r = size.x * 0.5f, h = size.y;
    // Only size.x sets the radius; size.z is not read. The edge rounding is a quarter of the
    // smaller of radius and height: a size of 2, 1, 2 gives 0.25.
    m.add(n, mat, roundCylinder(r, h, std::min(r, h) * 0.25f, 20), at({0, -h * 0.5f, 0}));
    return n;
}

int fitBall(Model& m, const std::string& name, vec3 size, int mat, vec3 at_) {
    const int n = m.node(name, at_);
    m.add(n, mat, ellipsoid(size * 0.5f, 16, 10));
    return n;
}

const std::vector<ModelInfo>& allModels() {
    static const std::vector<ModelInfo> list = {
        {"people", &people},   {"vehicles", &vehicles}, {"street", &street},
        {"trees", &trees},
    };
    return list;
}

}  // namespace mg
