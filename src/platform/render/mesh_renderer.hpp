#pragma once
// A coloured primitive drawn at its object's transform. Compound things (a person, a car, a
// building) are objects with several MeshRenderers, one per part.
//
// Every primitive is centred on its object's origin, so the transform's scale is its size in
// metres: box, sphere and cylinder fill the unit cube; the capsule is 1 wide and 2 tall along Y
// (the capsule collider's default); plane is 1 x 1 lying flat facing +Y; quad is 1 x 1 standing
// up facing -Z (towards a camera behind it looking along +Z). Plane and quad show both sides.
//
// Or a model from a file: `mesh` names a .glb under the asset folders ("models/car.glb"), in
// metres (the scale multiplies it), and `primitive` is not used. With `node` empty every node of
// the file is drawn where the file puts it; with a node's name, only that node and what hangs
// from it, in the node's own frame, so an object placed at the node's pivot (a wheel, a door, an
// arm) turns it. platform/render/mesh_asset.hpp says what is read from the file.
#include <string>

#include "platform/core/object.hpp"
#include "platform/render/material.hpp"

namespace ds {

enum class Primitive { Box, Sphere, Cylinder, Capsule, Plane, Quad };
inline constexpr int kPrimitiveCount = 6;
const char* primitiveName(Primitive p);  // "box", "sphere", ...

// Scene files name the primitive ("box"); anything else is an error naming the field.
template <>
struct ValueTraits<Primitive> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, Primitive& out);
    static Value to(Primitive p) { return primitiveName(p); }
};

class MeshRenderer : public Component {
    DS_CLASS(MeshRenderer)

    Primitive primitive = Primitive::Box;
    std::string mesh;  // a .glb under the asset folders; empty: the primitive
    std::string node;  // one node of the mesh (and its children); empty: all of it
    Color color{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 draws see-through (water, glass)
    bool castShadows = true;
    bool receiveShadows = true;
    bool unlit = false;  // shows its colour as is: lamps, signal lights, screens
    Surface surface = Surface::None;  // a texture over the colour, projected from the object's box
    float specular = 0;               // 0..1, the sun's highlight
    bool visible = true;
    // When set, the material's colour, unlit flag, surface and specular are drawn instead of the
    // renderer's own.
    Handle<Material> material;

    Color drawColor() const;
    bool drawUnlit() const;
    Surface drawSurface() const;
    float drawSpecular() const;
    // Swaps the material (null goes back to the renderer's own colour).
    void setMaterial(Material* m) { material = m; }
};

}  // namespace ds
