// Models from .glb files: what a good file gives, and one clear line for each way a file from
// outside can be wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/core/log.hpp"
#include "platform/render/mesh_asset.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/scene/scene_files.hpp"
#include "platform/render/glb_fixture.hpp"

using namespace ds;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes that run at the same time apart, and remove_all
// clears whatever an earlier run with the same id left. Both subfolders are made here because
// write() opens a file but creates no folders. The caller removes the directory.
fs::path scratchDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("ds_mesh_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d / "models");
    fs::create_directories(d / "scenes");
    return d;
}

// Binary mode keeps the bytes of a .glb as they are. An existing file is replaced, which the scene
// test relies on when it rewrites s.json and square.glb. The stream closes on return, so a loader
// called next sees the whole file.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

}  // namespace

TEST(MeshLoader, AGoodFileGivesItsNodesPartsAndMaterialsInOurAxes) {
    std::string err;
    auto a = parseMeshFile(glbfix::glb(glbfix::square()), "square.glb", &err);
    ASSERT_TRUE(a) << err;
    ASSERT_EQ(a->nodes.size(), 2u);
    EXPECT_EQ(a->roots, std::vector<int>{0});
    EXPECT_EQ(a->findNode("Door"), 1);
    EXPECT_EQ(a->nodes[1].parent, 0);
    // Column 3 of the matrix is the translation. Body has no transform of its own, so Door's 2 m
    // reach the root unchanged.
    const Vec3 door = Vec3(a->nodes[1].toRoot[3]);
    EXPECT_NEAR(door.y, 2, 1e-6f);

    ASSERT_EQ(a->parts.size(), 2u);
    const MeshPart& p = a->parts[0];
    ASSERT_EQ(p.vertices.size(), 4u);
    ASSERT_EQ(p.indices.size(), 6u);
    EXPECT_TRUE(p.hasUv);
    EXPECT_FALSE(a->parts[1].hasUv);
    // glTF's +X is our -X.
    EXPECT_NEAR(p.boundsMin.x, -1, 1e-6f);
    // Negating x turns the first square's 0..1 into -1..0 and the second's 1.5..2.5 into
    // -2.5..-1.5, so the old maximum becomes the new minimum.
    EXPECT_NEAR(p.boundsMax.x, 0, 1e-6f);
    EXPECT_NEAR(a->parts[1].boundsMin.x, -2.5f, 1e-6f);
    // Every triangle faces the way its normals say, after the mirror.
    for (const MeshPart& part : a->parts)
        for (std::size_t i = 0; i < part.indices.size(); i += 3) {
            // Mirroring one axis turns the winding round. The file's (0,0,0), (1,0,0), (1,1,0) has
            // a cross product along +Z, but with x negated the same order gives -Z, against the
            // normal. The dot product is positive only if the index order is swapped along with
            // the mirror.
            const auto &v0 = part.vertices[part.indices[i]], &v1 = part.vertices[part.indices[i + 1]], &v2 = part.vertices[part.indices[i + 2]];
            EXPECT_GT(glm::dot(glm::cross(v1.position - v0.position, v2.position - v0.position), v0.normal), 0);
        }
    // The second part had no normals: made from its faces, towards +Z as the first part's.
    EXPECT_NEAR(a->parts[1].vertices[0].normal.z, 1, 1e-5f);
    // Only the fixture's first vertex has red 128, the others have 255. Searching them all leaves
    // the loader free to reorder vertices.
    bool dimVertex = false;
    for (const auto& v : p.vertices) dimVertex = dimVertex || v.color[0] == 128;
    EXPECT_TRUE(dimVertex) << "vertex colours are kept";

    ASSERT_EQ(a->materials.size(), 2u);
    EXPECT_FLOAT_EQ(a->materials[0].color.y, 0.25f);
    EXPECT_EQ(a->materials[0].surface, Surface::Brick);
    EXPECT_FLOAT_EQ(a->materials[0].specular, 0.4f);
    EXPECT_FALSE(a->materials[0].tint);
    EXPECT_TRUE(a->materials[1].tint);

    // Drawing the whole file places both nodes; naming the door draws it in its own frame.
    EXPECT_EQ(a->placedParts().size(), 4u);
    // Both nodes use the one mesh of two primitives, so the whole file gives 2 x 2 = 4 placed
    // parts and node 1 alone gives 2. Its transform is the identity because the door's 2 m offset
    // is left out when it is drawn by itself.
    const auto doorParts = a->placedParts(1);
    ASSERT_EQ(doorParts.size(), 2u);
    EXPECT_EQ(doorParts[0].transform, Mat4(1));
    auto [centre, radius] = a->bounds();
    // Across both nodes x runs from -2.5 to 0 and y from 0 to 1 for the body and 2 to 3 for the
    // door, so the centre is (-1.25, 1.5). The half diagonal is sqrt(1.25² + 1.5²), about 1.95,
    // hence a radius above 1.9.
    EXPECT_NEAR(centre.x, -1.25f, 1e-5f);
    EXPECT_NEAR(centre.y, 1.5f, 1e-5f);
    EXPECT_GT(radius, 1.9f);
}

// Normals quantised to normalized signed bytes or shorts (as the generator writes them) read as
// the same unit normals, a byte's -128 as -1.
TEST(MeshLoader, QuantisedNormalsReadAsUnitNormals) {
    // The bytes in first are one whole stride: three components, then padding up to a multiple of
    // four. The wanted normal is in our axes, after the mirror.
    struct Case { int type; int stride; std::vector<unsigned char> first; Vec3 want; };
    // A signed byte is divided by 127, so 127 gives 1, while 0x80 is -128 and gives about -1.008,
    // which has to be clamped to -1. The short is little-endian: 0xff, 0x7f is 32767, which gives
    // 1.
    const Case cases[] = {
        {5120, 4, {0, 0, 127, 0}, {0, 0, 1}},
        {5120, 4, {0, 0x80, 0, 0}, {0, -1, 0}},
        {5122, 8, {0xff, 0x7f, 0, 0, 0, 0, 0, 0}, {-1, 0, 0}},  // +X in glTF is our -X
    };
    for (const Case& c : cases) {
        glbfix::Model m = glbfix::square();
        m.json["accessors"][1]["componentType"] = c.type;
        m.json["accessors"][1]["normalized"] = true;
        m.json["bufferViews"][1]["byteStride"] = c.stride;
        // Four normals take 16 bytes as bytes or 32 as shorts. Both fit in the 48 bytes the float
        // normals had, so the views after this one keep their offsets.
        m.json["bufferViews"][1]["byteLength"] = 4 * c.stride;
        for (int v = 0; v < 4; ++v)
            std::copy(c.first.begin(), c.first.end(), m.bin.begin() + 48 + v * c.stride);
        std::string err;
        auto a = parseMeshFile(glbfix::glb(m), "square.glb", &err);
        ASSERT_TRUE(a) << err;
        for (const auto& v : a->parts[0].vertices) {
            EXPECT_NEAR(v.normal.x, c.want.x, 1e-5f);
            EXPECT_NEAR(v.normal.y, c.want.y, 1e-5f);
            EXPECT_NEAR(v.normal.z, c.want.z, 1e-5f);
        }
    }
}

TEST(MeshLoader, BadFilesAreRefusedWithOneLineSayingWhy) {
    using Bend = std::function<void(glbfix::Model&)>;
    struct Case {
        const char* what;
        // With no bend and no raw text the plain square is loaded, and only the limits can make it
        // fail.
        Bend bend;
        std::string raw;  // used instead of the bent model when set
        MeshLimits limits;
        const char* says;
    };
    // The limits sit just below what the square needs: 4 vertices in a part against 3, and 2 nodes
    // against 1.
    MeshLimits tiny;
    tiny.maxVerticesPerPart = 3;
    MeshLimits fewNodes;
    fewNodes.maxNodes = 1;
    // Each bend breaks one rule. Accessor 0 needs 4 x 12 = 48 bytes, all of its view, so an offset
    // of 4 runs past the end. Indices start at byte 144 with two bytes each, so 144 + 4 is the low
    // byte of the third. Byte 4 starts the first position's y. The loop case also drops the
    // scenes, since Body and Door are then each other's child and a listed root would be a child
    // as well.
    const Case cases[] = {
        {"not a glb", nullptr, "{\"asset\":{}}", {}, "not a binary glTF"},
        {"cut short", nullptr, glbfix::glb(glbfix::square()).substr(0, 40), {}, "header says"},
        {"accessor past its view", [](glbfix::Model& m) { m.json["accessors"][0]["byteOffset"] = 4; }, "", {}, "runs past its buffer view"},
        {"view past its buffer", [](glbfix::Model& m) { m.json["bufferViews"][2]["byteLength"] = 4000; }, "", {}, "past"},
        {"accessor that does not exist", [](glbfix::Model& m) { m.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 99; }, "", {}, "accessor 99 does not exist"},
        {"positions as integers", [](glbfix::Model& m) { m.json["accessors"][0]["componentType"] = 5123; }, "", {}, "element type"},
        {"normals as plain bytes", [](glbfix::Model& m) { m.json["accessors"][1]["componentType"] = 5120; }, "", {}, "must be normalized"},
        {"index past the vertices", [](glbfix::Model& m) { m.bin[144 + 4] = 9; }, "", {}, "index 9 is past the 4 vertices"},
        {"count past the limits", nullptr, "", tiny, "more than the 3 allowed"},
        {"huge count", [](glbfix::Model& m) { m.json["accessors"][4]["count"] = 4000000000u; }, "", {}, "more than"},
        {"too many nodes", nullptr, "", fewNodes, "2 nodes, more than the 1 allowed"},
        {"a root that is a child", [](glbfix::Model& m) { m.json["scenes"][0]["nodes"] = {1}; }, "", {}, "another node's child"},
        {"a node loop", [](glbfix::Model& m) { m.json["nodes"][1]["children"] = {0}; m.json.erase("scenes"); m.json.erase("scene"); }, "", {}, "loop"},
        {"a buffer in another file", [](glbfix::Model& m) { m.json["buffers"][0]["uri"] = "../../secret.bin"; }, "", {}, "another file"},
        {"a surface the game has not", [](glbfix::Model& m) { m.json["materials"][0]["extras"]["surface"] = "marble"; }, "", {}, "unknown surface \"marble\""},
        {"lines, not triangles", [](glbfix::Model& m) { m.json["meshes"][0]["primitives"][1]["mode"] = 1; }, "", {}, "only triangles"},
        {"NaN position", [](glbfix::Model& m) { const float nan = std::nanf(""); std::memcpy(&m.bin[4], &nan, 4); }, "", {}, "not a finite number"},
        {"deep JSON", [](glbfix::Model& m) { nlohmann::json j = 1; for (int i = 0; i < 40; ++i) j = nlohmann::json::array({j}); m.json["extras"] = j; }, "", {}, "nested deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.raw;
        if (bytes.empty()) {
            // A fresh square for each case, so one bend never carries into the next.
            glbfix::Model m = glbfix::square();
            if (c.bend) c.bend(m);
            bytes = glbfix::glb(m);
        }
        std::string err;
        auto a = parseMeshFile(bytes, "bad.glb", &err, c.limits);
        EXPECT_FALSE(a);
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

// Files are found through the asset folders, read once, and a scene names the file and the node;
// the scene check names a missing or bad mesh and a missing node.
TEST(MeshLoader, ScenesNameMeshesAndTheCheckerNamesWhatIsWrong) {
    const fs::path dir = scratchDir("scenes");
    write(dir / "models" / "square.glb", glbfix::glb(glbfix::square()));
    write(dir / "models" / "broken.glb", "glTF nonsense");
    const char* old = std::getenv("DAYSHIFT_ASSETS");
    // The text is copied because setenv may invalidate the pointer getenv returned. Afterwards old
    // only tells whether the variable was set at all.
    const std::string kept = old ? old : "";
    ::setenv("DAYSHIFT_ASSETS", dir.c_str(), 1);
    // Models cached by earlier tests would otherwise answer for paths that now lead to the scratch
    // folder.
    clearMeshCache();

    struct Case {
        const char* fields;
        const char* field;  // where the complaint is; empty: none
        const char* says;
    };
    // Each fields string is pasted into the MeshRenderer object of a one-object scene, so it must
    // be valid JSON members without a trailing comma.
    const Case cases[] = {
        {R"("mesh": "models/square.glb")", "", ""},
        {R"("mesh": "models/square.glb", "node": "Door")", "", ""},
        {R"("mesh": "models/missing.glb")", "MeshRenderer.mesh", "models/missing.glb: no such file"},
        {R"("mesh": "models/broken.glb")", "MeshRenderer.mesh", "models/broken.glb: "},
        {R"("mesh": "../outside.glb")", "MeshRenderer.mesh", "inside the asset folders"},
        {R"("mesh": "models/square.gltf")", "MeshRenderer.mesh", ".glb"},
        {R"("mesh": "models/square.glb", "node": "Wheel")", "MeshRenderer.node", "no node \"Wheel\" in models/square.glb (its nodes: Body, Door)"},
        {R"("node": "Door")", "MeshRenderer.node", "no mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        write(dir / "scenes" / "s.json",
              std::string(R"({"objects":[{"name":"Car","components":[{"class":"MeshRenderer",)") + c.fields + "}]}]}");
        // The same s.json is overwritten for each case, and a new SceneFiles reads it without
        // anything kept from the case before.
        SceneFiles files(dir);
        const auto errors = files.check("scenes/s.json");
        if (!*c.field) {
            for (const auto& e : errors) ADD_FAILURE() << e.text();
            continue;
        }
        // Exactly one complaint is wanted, so a bad mesh must not also be reported as a missing
        // node. The assert also guards the errors[0] reads below.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].field, c.field);
        EXPECT_EQ(errors[0].object, "Car");
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
    }
    // The node's place in the file, for code that sets a part's pivot.
    auto door = meshNodeTransform("models/square.glb", "Door");
    ASSERT_TRUE(door);
    EXPECT_NEAR((*door)[3].y, 2, 1e-6f);
    EXPECT_FALSE(meshNodeTransform("models/square.glb", "Wheel"));
    // Once the triangles are on the GPU the cache keeps the nodes, materials and bounds only;
    // a renderer that needs the triangles again (another window) gets them read afresh.
    auto full = loadMesh("models/square.glb", nullptr, true);
    // The third argument asks for the triangles, even where the cache holds only the light form.
    ASSERT_TRUE(full && full->geometry && !full->parts.empty() && !full->parts[0].vertices.empty());
    releaseMeshGeometry("models/square.glb");
    EXPECT_FALSE(full->parts[0].vertices.empty()) << "what holds the full model keeps it";
    // Without that argument the light form is enough: the part count, bounds and nodes remain, but
    // the vertex and index arrays are empty.
    auto light = loadMesh("models/square.glb");
    ASSERT_TRUE(light);
    EXPECT_FALSE(light->geometry);
    EXPECT_EQ(light->parts.size(), full->parts.size());
    EXPECT_TRUE(light->parts[0].vertices.empty() && light->parts[0].indices.empty());
    EXPECT_EQ(light->parts[0].boundsMax, full->parts[0].boundsMax);
    EXPECT_EQ(light->findNode("Door"), full->findNode("Door"));
    // This reads the file again, so it has to come before square.glb is overwritten below.
    auto again = loadMesh("models/square.glb", nullptr, true);
    ASSERT_TRUE(again && again->geometry);
    EXPECT_EQ(again->parts[0].vertices.size(), full->parts[0].vertices.size());
    // Read once: a file changed on disk is not read again until the cache is cleared.
    write(dir / "models" / "square.glb", "changed");
    // "changed" is no model, so a successful load here can only come from the cache. After the
    // clear the same call reads the disk and fails.
    EXPECT_TRUE(loadMesh("models/square.glb"));
    clearMeshCache();
    EXPECT_FALSE(loadMesh("models/square.glb"));

    clearMeshCache();
    // A variable that was not set is removed again rather than left as an empty string, so later
    // tests in this process find the environment as it was.
    if (old) ::setenv("DAYSHIFT_ASSETS", kept.c_str(), 1);
    else ::unsetenv("DAYSHIFT_ASSETS");
    fs::remove_all(dir);
}
