// Model files (.glb) as a modder or a damaged disk may leave them: read with the loader's limits.
// A refusal must say why; a model it takes must hold together (every index inside its part,
// every node's parent and part real).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "platform/render/mesh_asset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz::scratch();  // quiet logs
    std::string error;
    auto a = ds::parseMeshFile(fuzz::asText(data, size), "fuzz.glb", &error);
    if (!a) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const ds::MeshPart& p : a->parts) {
        for (std::uint32_t i : p.indices)
            if (i >= p.vertices.size()) __builtin_trap();
        for (std::uint32_t i : p.farIndices)
            if (i >= p.vertices.size()) __builtin_trap();
        for (std::uint32_t i : p.distantIndices)
            if (i >= p.vertices.size()) __builtin_trap();
    }
    for (const ds::MeshNode& n : a->nodes) {
        if (n.parent >= static_cast<int>(a->nodes.size())) __builtin_trap();
        for (int p : n.parts)
            if (p < 0 || p >= static_cast<int>(a->parts.size())) __builtin_trap();
    }
    for (std::size_t i = 0; i < a->nodes.size(); ++i) (void)a->placedParts(static_cast<int>(i));
    (void)a->bounds();
    return 0;
}
