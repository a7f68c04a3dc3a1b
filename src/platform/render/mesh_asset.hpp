#pragma once
// Meshes from binary glTF files (.glb), read into the engine's own axes and kept once per
// process. The window's renderer draws them; headless runs read them too, for the scene check
// and for code that places a moving part where the model put it.
//
// The file is a model's whole set of parts: each node with a mesh is drawn at its transform in
// the file. glTF's axes are right-handed (+Y up, the model's front towards +Z); ours are
// left-handed, so X is mirrored on reading and the triangles turned round: the model's front
// faces the object's forward and its right side the object's right.
//
// Materials: the base colour factor times the vertex colours; a material named "tint..." takes
// the MeshRenderer's own colour instead (one car model in any paint); KHR_materials_unlit or an
// emissive factor draws unlit; BLEND with alpha below 1 is see-through. A material's extras may
// name a surface of the game's texture array ({"surface": "brick", "specular": 0.3}).
// The file must carry its buffer inside: references to other files are refused.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/render/surfaces.hpp"

namespace ds {

// What an outside file may hold at most; past any of these it is refused.
struct MeshLimits {
    std::size_t maxFileBytes = 32u * 1024u * 1024u;
    int maxNodes = 256;
    int maxDepth = 32;
    int maxMeshes = 128;
    int maxMaterials = 64;
    std::size_t maxVerticesPerPart = 65536;
    std::size_t maxIndicesPerPart = 1000000;
    std::size_t maxVerticesPerFile = 400000;
};

struct MeshVertexData {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    std::uint8_t color[4] = {255, 255, 255, 255};  // linear, times the material's colour
};

struct MeshMaterial {
    std::string name;
    Vec4 color{1};         // linear light; alpha below 1 is see-through when blend
    bool tint = false;     // the renderer's colour stands in for `color`
    bool unlit = false;
    bool blend = false;
    bool doubleSided = false;
    Surface surface = Surface::None;
    float specular = 0;    // 0..1
};

// One draw: triangles of one material, in the space of the node that holds them.
struct MeshPart {
    std::vector<MeshVertexData> vertices;
    std::vector<std::uint32_t> indices;     // counter-clockwise seen from outside (our axes)
    std::vector<std::uint32_t> farIndices;  // a simpler set of the same vertices for far away; empty: same
    std::vector<std::uint32_t> distantIndices;  // simpler still, for a few dozen pixels across; empty: farIndices
    int material = -1;                      // into MeshAsset::materials; -1: plain white
    bool hasUv = false;                     // else the texture is projected from the object's box
    Vec3 boundsMin{0}, boundsMax{0};
};

struct MeshNode {
    std::string name;
    int parent = -1;
    Mat4 local{1};   // to the parent's space
    Mat4 toRoot{1};  // to the file's root space
    std::vector<int> parts;  // into MeshAsset::parts
    std::vector<int> children;
};

struct MeshAsset {
    std::string file;  // as named ("models/car.glb")
    std::vector<MeshNode> nodes;
    std::vector<int> roots;  // the scene's top nodes
    std::vector<MeshPart> parts;
    std::vector<MeshMaterial> materials;
    // False in the copy kept once the renderer has the triangles on the GPU: the parts keep
    // their material and bounds but no vertices or indices.
    bool geometry = true;
    // The node with this name, or -1.
    int findNode(std::string_view name) const;
    // Every part under `node` (or under every root for -1), each with its transform into the
    // frame being drawn: the file's root, or the node's own frame when one is named.
    struct PlacedPart {
        int part;
        Mat4 transform;
    };
    std::vector<PlacedPart> placedParts(int node = -1) const;
    // Sphere around every part drawn by placedParts(node), in that frame.
    std::pair<Vec3, float> bounds(int node = -1) const;
};

// Reads a .glb from memory. `name` is used in errors. Null and *error (one line, without the
// file's name) when the bytes are not a usable model.
std::shared_ptr<const MeshAsset> parseMeshFile(std::string_view bytes, const std::string& name, std::string* error,
                                               const MeshLimits& limits = {});

// The model at an asset path ("models/car.glb"), read once per process and shared. Null and
// *error ("models/car.glb: what is wrong") when it is missing or bad; a failure is remembered too.
// With `geometry`, the returned model has its vertices and indices even when the cached one let
// them go (the file is then read again, and the full copy is not kept).
std::shared_ptr<const MeshAsset> loadMesh(const std::string& assetPath, std::string* error = nullptr, bool geometry = false);
// Lets the cached model's vertices and indices go (once they are on the GPU); what holds the full
// model keeps it until it lets go too.
void releaseMeshGeometry(const std::string& assetPath);
// Forgets every model read (tests that rewrite a file).
void clearMeshCache();

// Where a node of a model sits in the file's root frame (engine axes), to place the object that
// turns it. nullopt when the file or the node is not there.
std::optional<Mat4> meshNodeTransform(const std::string& assetPath, std::string_view node);

}  // namespace ds
