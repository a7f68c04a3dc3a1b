#pragma once
// A material: how a MeshRenderer's surface looks, shared by every renderer that names it. Scene
// files keep materials on objects of their own (a "Materials" group) and renderers refer to them
// by path; game code swaps a renderer's material at run time (a car washed clean).
//
//   { "name": "CleanCar", "components": [{ "class": "Material", "color": "#e53935", "specular": 0.6 }] }
//   { "name": "Lawn", "components": [{ "class": "Material", "color": "#5d9b3a", "surface": "grass" }] }
//   { "class": "MeshRenderer", "primitive": "box", "material": "Materials/DirtyCar" }
#include "platform/core/object.hpp"
#include "platform/render/surfaces.hpp"

namespace ds {

class Material : public Component {
    DS_CLASS(Material)

    Color color{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 draws see-through
    bool unlit = false;
    Surface surface = Surface::None;  // a texture of the game's own (surfaces.hpp) over the colour
    float specular = 0;               // 0..1: how brightly the sun shines back off it
};

}  // namespace ds
