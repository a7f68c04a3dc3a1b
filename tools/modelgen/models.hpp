#pragma once
// The game's models, each a pure function of the seed. The node names are what the prefabs'
// MeshRenderer `node` fields name: renaming one breaks the scene check, not the game.
#include <cstdint>
#include <string>
#include <vector>

#include "mesh.hpp"

namespace mg {

struct ModelInfo {
    const char* file;              // under models/, without ".glb"
    Model (*build)(uint64_t seed);
};

const std::vector<ModelInfo>& allModels();

Model people(uint64_t seed);       // heads, hair styles, bodies, hands, shoes, every wardrobe item
Model vehicles(uint64_t seed);     // car body, cabin, roof, lights, tyres, rims, bikes, trucks
Model street(uint64_t seed);       // lamps, signals, signs, benches, bins, barriers, kerbs, paint
Model trees(uint64_t seed);        // trees and bushes in several shapes



// Parts fitted to the sizes the scenes give them, named "kind:x,y,z" (see fitted.cpp).
Model fitted(uint64_t seed, const std::vector<std::string>& parts);
std::vector<std::string> fittedParts(const std::string& file);  // one name a line, # comments
bool parsePart(const std::string& name, std::string& kind, vec3& size);
const char* fittedFile(const std::string& part);  // which file holds the part: fitted_boxes or fitted_parts

// Shared helpers for the builders.
Material tint(const char* name = "tint", float specular = 0);
Material solid(const char* name, const char* hex, float specular = 0, const char* surface = "");
Material glow(const char* name, const char* hex);

// A node holding one rounded box fitted to `size` (the size the old part had), in `mat`.
int fitBox(Model& m, const std::string& name, vec3 size, float radius, int mat, vec3 at = vec3(0));
// A node holding one rounded cylinder along y of diameter size.x and height size.y.
int fitCylinder(Model& m, const std::string& name, vec3 size, int mat, vec3 at = vec3(0));
int fitBall(Model& m, const std::string& name, vec3 size, int mat, vec3 at = vec3(0));

}  // namespace mg
