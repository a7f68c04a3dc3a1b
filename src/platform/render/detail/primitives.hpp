#pragma once
// The primitive meshes, built on the CPU once (the renderer uploads them; tests check them).
#include <cstdint>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/render/mesh_renderer.hpp"

namespace ds::render {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles, counter-clockwise seen from outside
    float boundingRadius = 0;            // around the object's origin, at scale 1
    bool twoSided = false;               // plane and quad: drawn without back-face culling
};

// Round primitives come in two levels of detail: full, and coarse for things far away or small
// on screen and for shadows. Flat ones are the same at both.
enum class Detail { Full, Coarse };
MeshData buildPrimitive(Primitive p, Detail detail = Detail::Full);

}  // namespace ds::render
