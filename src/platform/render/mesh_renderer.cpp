/*
 * Converts primitive names to and from text, registers the renderer's fields and picks the look it
 * is drawn with. Text conversion reports failure through the returned string, where empty means
 * success. The check registered with the fields loads the named model, so a bad path or node name
 * shows up as a field fault. The draw getters ask the material handle on each call, falling back
 * to the renderer's own values.
 */
#include "platform/render/mesh_renderer.hpp"

#include <array>

#include <fmt/format.h>

#include "platform/render/mesh_asset.hpp"

namespace ds {

namespace {
// Indexed by the enum's value, so the order must match Primitive: "capsule" at 3 is
// Primitive::Capsule. Both error texts below spell the list out again.
constexpr std::array<const char*, kPrimitiveCount> kNames = {"box", "sphere", "cylinder", "capsule", "plane", "quad"};
}

const char* primitiveName(Primitive p) {
    // A negative value wraps to a huge index here, so one bound check covers both ends.
    auto i = static_cast<std::size_t>(p);
    return i < kNames.size() ? kNames[i] : "?";
}

std::string ValueTraits<Primitive>::from(const Value& v, Primitive& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a primitive name: box, sphere, cylinder, capsule, plane or quad";
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (*s == kNames[i]) return out = static_cast<Primitive>(i), "";
    return "unknown primitive \"" + *s + "\" (box, sphere, cylinder, capsule, plane or quad)";
}

void MeshRenderer::describe(ClassInfo<MeshRenderer>& c) {
    c.field("primitive", &MeshRenderer::primitive)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows)
        .field("unlit", &MeshRenderer::unlit)
        .field("visible", &MeshRenderer::visible)
        .field("material", &MeshRenderer::material)
        .field("surface", &MeshRenderer::surface)
        .field("specular", &MeshRenderer::specular)
        .field("mesh", &MeshRenderer::mesh)
        .field("node", &MeshRenderer::node)
        .check([](const MeshRenderer& mr, std::vector<FieldFault>& faults) {
            // Negated so that NaN, which fails every comparison, is reported too.
            if (!(mr.specular >= 0 && mr.specular <= 1)) faults.push_back({"specular", "must be between 0 and 1"});
            if (mr.mesh.empty()) {
                if (!mr.node.empty()) faults.push_back({"node", "names a node but the renderer has no mesh"});
                return;
            }
            std::string error;
            auto asset = loadMesh(mr.mesh, &error);
            if (!asset) {
                faults.push_back({"mesh", error});
            } else if (!mr.node.empty() && asset->findNode(mr.node) < 0) {
                std::string names;
                for (const MeshNode& n : asset->nodes)
                    if (!n.name.empty()) names += (names.empty() ? "" : ", ") + n.name;
                faults.push_back({"node", fmt::format("no node \"{}\" in {} (its nodes: {})", mr.node, mr.mesh, names.empty() ? "none named" : names)});
            }
        });
}

Color MeshRenderer::drawColor() const {
    // The material replaces the value outright, with no blending: its specular of 0 wins over the
    // renderer's 0.5.
    if (const Material* m = material.get()) return m->color;
    return color;
}

Surface MeshRenderer::drawSurface() const {
    if (const Material* m = material.get()) return m->surface;
    return surface;
}

float MeshRenderer::drawSpecular() const {
    if (const Material* m = material.get()) return m->specular;
    return specular;
}

bool MeshRenderer::drawUnlit() const {
    if (const Material* m = material.get()) return m->unlit;
    return unlit;
}
DS_REGISTER(MeshRenderer)

}  // namespace ds
