#pragma once
// A material: how a MeshRenderer's surface looks, shared by every renderer that names it. Scene
// files keep materials on objects of their own (a "Materials" group) and renderers refer to them
// by path; game code swaps a renderer's material at run time (a car washed clean).
//
//   { "name": "CleanCar", "components": [{ "class": "Material", "color": "#e53935" }] }
//   { "class": "MeshRenderer", "primitive": "box", "material": "Materials/DirtyCar" }
#include "platform/core/object.hpp"

namespace ds {

class Material : public Component {
    DS_CLASS(Material)

    Color color{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 draws see-through
    bool unlit = false;
};

}  // namespace ds
