/*
 * Converts primitives to and from their names, registers MeshRenderer's fields and settles whether
 * a renderer's look comes from its material or from itself.
 */
#include "platform/render/mesh_renderer.hpp"

#include <array>

namespace ds {

namespace {
// Indexed by the enumeration's value, so the order here must stay that of Primitive.
constexpr std::array<const char*, kPrimitiveCount> kNames = {"box", "sphere", "cylinder", "capsule", "plane", "quad"};
}

const char* primitiveName(Primitive p) {
    auto i = static_cast<std::size_t>(p);
    return i < kNames.size() ? kNames[i] : "?";
}

std::string ValueTraits<Primitive>::from(const Value& v, Primitive& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a primitive name: box, sphere, cylinder, capsule, plane or quad";
    // The comma assigns out and then yields the empty string that means success; on failure out
    // stays untouched.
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
        .field("material", &MeshRenderer::material);
}

// A material replaces the renderer's colour outright, alpha included; the two are not multiplied.
Color MeshRenderer::drawColor() const {
    if (const Material* m = material.get()) return m->color;
    return color;
}

bool MeshRenderer::drawUnlit() const {
    if (const Material* m = material.get()) return m->unlit;
    return unlit;
}
DS_REGISTER(MeshRenderer)

}  // namespace ds
