#pragma once
// tinygltf as the game builds it: no image decoding or writing, no file access. These switches
// must stay those of src/platform/render/detail/gltf.hpp, since the tests link the generator
// against the game's one copy of tinygltf's code.
#include <fstream>  // the library's code names std::ofstream without including it

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>
