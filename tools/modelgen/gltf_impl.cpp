// tinygltf's code for the modelgen tool alone; the game and its tests use the game's copy.
#define TINYGLTF_IMPLEMENTATION
#include "gltf.hpp"
