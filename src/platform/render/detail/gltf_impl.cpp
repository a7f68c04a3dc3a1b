// The glTF reader's own code, compiled once here with the switches of gltf.hpp.
#define TINYGLTF_IMPLEMENTATION
#include "platform/render/detail/gltf.hpp"
