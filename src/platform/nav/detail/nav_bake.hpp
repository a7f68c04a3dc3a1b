#pragma once
// Engine-internal: the baked navigation mesh file. Detour's own tile data, headed by a hash of
// the geometry and settings it was made from and a checksum of the rest, so a file made from
// other geometry, by another version, or damaged on disk is told apart and never used.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nav/detail/detour_world.hpp"

namespace ds::navbake {

std::uint64_t geometryHash(const NavGeometry& g, const NavMeshSettings& s);

std::vector<unsigned char> encode(const NavTiles& tiles, std::uint64_t geometryHash);

enum class Read { Ok, Missing, Stale, Damaged };
// Reads the file into `out` when it holds a sound mesh made from this geometry; `why` says what
// is wrong otherwise.
Read load(const std::filesystem::path& file, std::uint64_t geometryHash, NavTiles& out, std::string& why);
Read decode(const std::vector<unsigned char>& bytes, std::uint64_t geometryHash, NavTiles& out, std::string& why);

// Writes through a temporary file and a rename, so a reader never sees half a file. Empty when
// written, else why not.
std::string save(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

}  // namespace ds::navbake
