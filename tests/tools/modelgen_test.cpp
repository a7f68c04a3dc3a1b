// The model generator: same seed, same bytes; what it writes reads back as sound glTF whose
// faces and normals point outwards; the baked occlusion darkens what is hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <set>
#include <string>

#include "gltf.hpp"
#include "models.hpp"

namespace {

using mg::vec3;

tinygltf::Model readBack(const std::vector<unsigned char>& bytes) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model g;
    std::string err, warn;
    EXPECT_TRUE(loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()))) << err;
    return g;
}

template <typename T>
const T* data(const tinygltf::Model& g, int accessor) {
    const auto& a = g.accessors[static_cast<size_t>(accessor)];
    const auto& v = g.bufferViews[static_cast<size_t>(a.bufferView)];
    return reinterpret_cast<const T*>(g.buffers[0].data.data() + v.byteOffset + a.byteOffset);
}

uint32_t index(const tinygltf::Model& g, int accessor, size_t i) {
    const auto& a = g.accessors[static_cast<size_t>(accessor)];
    switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return data<uint16_t>(g, accessor)[i];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return data<uint32_t>(g, accessor)[i];
        default: ADD_FAILURE() << "index type " << a.componentType; return 0;
    }
}

TEST(ModelGenerator, TheSameSeedWritesTheSameBytesAndAnotherSeedChangesThem) {
    for (const mg::ModelInfo& info : mg::allModels()) {
        const auto a = mg::toGlb(info.build(7));
        const auto b = mg::toGlb(info.build(7));
        EXPECT_EQ(a, b) << info.file;
        EXPECT_GT(a.size(), 1000u) << info.file;
    }
    const std::vector<std::string> parts = {"window:1.4,1.2,0.04", "shelf:2,1.8,0.4", "box:7,3,0.2", "pan:0.32,0.06,0.32"};
    EXPECT_EQ(mg::toGlb(mg::fitted(7, parts)), mg::toGlb(mg::fitted(7, parts)));
    // Trees and hair are shaped by the seed, not only shaded by it.
    EXPECT_NE(mg::trees(7).nodes[1].prims[0].pos, mg::trees(8).nodes[1].prims[0].pos);
}

// Every file reads back through tinygltf with unique node names, matching attribute counts,
// indices inside their vertices, unit normals, occlusion in range, and triangles that turn
// counter-clockwise seen from where their normals point (glTF's front faces, after the mirror).
TEST(ModelGenerator, EveryModelReadsBackAsSoundGltfWithOutwardFaces) {
    for (const mg::ModelInfo& info : mg::allModels()) {
        SCOPED_TRACE(info.file);
        const tinygltf::Model g = readBack(mg::toGlb(info.build(24)));
        ASSERT_EQ(g.scenes.size(), 1u);
        std::set<std::string> names;
        for (const auto& n : g.nodes) EXPECT_TRUE(names.insert(n.name).second) << "node name twice: " << n.name;
        size_t backwards = 0, triangles = 0, worst = 0;
        std::string worstMesh;
        for (const auto& mesh : g.meshes) {
            const size_t before = backwards;
            for (const auto& p : mesh.primitives) {
                const int pos = p.attributes.at("POSITION"), nrm = p.attributes.at("NORMAL"), col = p.attributes.at("COLOR_0");
                const size_t count = g.accessors[static_cast<size_t>(pos)].count;
                ASSERT_EQ(g.accessors[static_cast<size_t>(nrm)].count, count);
                ASSERT_EQ(g.accessors[static_cast<size_t>(col)].count, count);
                ASSERT_TRUE(g.accessors[static_cast<size_t>(col)].normalized);
                ASSERT_GE(p.material, 0);
                const float* P = data<float>(g, pos);
                // Normals are quantised: normalized bytes, four to a vertex.
                const tinygltf::Accessor& na = g.accessors[static_cast<size_t>(nrm)];
                ASSERT_EQ(na.componentType, TINYGLTF_COMPONENT_TYPE_BYTE);
                ASSERT_TRUE(na.normalized);
                ASSERT_EQ(g.bufferViews[static_cast<size_t>(na.bufferView)].byteStride, 4u);
                const auto* NB = data<std::int8_t>(g, nrm);
                std::vector<float> nv(3 * count);
                for (size_t v = 0; v < count; ++v)
                    for (int c = 0; c < 3; ++c) nv[3 * v + static_cast<size_t>(c)] = std::max(NB[4 * v + static_cast<size_t>(c)] / 127.f, -1.f);
                const float* N = nv.data();
                const unsigned char* C = data<unsigned char>(g, col);
                const bool tinted = g.materials[static_cast<size_t>(p.material)].name.rfind("tint", 0) == 0;
                for (size_t v = 0; v < count; ++v) {
                    const vec3 n(N[3 * v], N[3 * v + 1], N[3 * v + 2]);
                    ASSERT_NEAR(glm::length(n), 1.0f, 0.015f);
                    // Where the vertex is grey occlusion only (a tinted part), never black: at
                    // most 80 % shade. Folded parts carry their own colours, dark ones too.
                    if (tinted && C[4 * v + 3] == 255) {
                        ASSERT_GE(C[4 * v], 50);
                    }
                }
                const size_t ni = g.accessors[static_cast<size_t>(p.indices)].count;
                ASSERT_EQ(ni % 3, 0u);
                for (size_t t = 0; t < ni; t += 3) {
                    uint32_t k[3];
                    for (int c = 0; c < 3; ++c) {
                        k[c] = index(g, p.indices, t + static_cast<size_t>(c));
                        ASSERT_LT(k[c], count);
                    }
                    auto at = [&](uint32_t i) { return vec3(P[3 * i], P[3 * i + 1], P[3 * i + 2]); };
                    const vec3 face = glm::cross(at(k[1]) - at(k[0]), at(k[2]) - at(k[0]));
                    const vec3 avg(N[3 * k[0]] + N[3 * k[1]] + N[3 * k[2]], N[3 * k[0] + 1] + N[3 * k[1] + 1] + N[3 * k[2] + 1],
                                   N[3 * k[0] + 2] + N[3 * k[1] + 2] + N[3 * k[2] + 2]);
                    ++triangles;
                    if (glm::dot(face, avg) < 0) ++backwards;
                }
            }
            if (backwards - before > worst) {
                worst = backwards - before;
                worstMesh = mesh.name;
            }
        }
        EXPECT_GT(triangles, 0u);
        // A handful of slivers where a shape is pinched may turn; a wrong winding turns half.
        EXPECT_LT(backwards, triangles / 100 + 1) << backwards << " of " << triangles << ", most in " << worstMesh << " (" << worst << ")";
    }
}

// A fitted part's name is its kind and its size; a name that is not one is refused, not drawn
// at some size it does not say.
// Parts of one node that differ only in colour fold into one primitive with the colours in the
// vertices: tinted parts with alpha 1 (they take the object's colour), the others with their own
// colour and alpha 0; see-through and unlit parts stay primitives of their own.
TEST(ModelGenerator, FoldedPartsKeepTheirColoursInTheVertices) {
    mg::Model m;
    const int win = m.node("Window", {0, 0, 0});
    const int tint = m.material(mg::tint()), frame = m.material(mg::solid("frame", "#ff0000"));
    m.add(win, tint, mg::roundBox({1, 1, 0.1f}, 0));
    m.add(win, frame, mg::roundBox({0.1f, 1, 0.2f}, 0), mg::at({0.6f, 0, 0}));
    mg::Material pane = mg::solid("pane", "#88aaff");
    pane.blend = true;
    pane.color.a = 0.5f;
    m.add(win, m.material(pane), mg::roundBox({1, 1, 0.02f}, 0));
    m.add(win, m.material(mg::glow("lamp", "#ffffff")), mg::roundBox({0.1f, 0.1f, 0.1f}, 0), mg::at({0, 0.7f, 0}));
    const int fence = m.node("Fence", {3, 0, 0});
    m.add(fence, m.material(mg::solid("red", "#ff0000")), mg::roundBox({1, 1, 0.1f}, 0));
    m.add(fence, m.material(mg::solid("white", "#ffffff")), mg::roundBox({1, 0.1f, 0.1f}, 0), mg::at({0, 0.6f, 0}));
    m.mergeColours();

    const auto& w = m.nodes[static_cast<size_t>(win)].prims;
    ASSERT_EQ(w.size(), 3u) << "tint and frame folded; glass and lamp apart";
    EXPECT_EQ(w[0].material, tint);
    ASSERT_EQ(w[0].col.size(), w[0].pos.size());
    int tinted = 0, own = 0;
    for (size_t v = 0; v < w[0].pos.size(); ++v) {
        if (w[0].pos[v].x > 0.52f) {  // the frame
            EXPECT_EQ(w[0].col[v], mg::vec4(1, 0, 0, 0));
            ++own;
        } else {
            EXPECT_EQ(w[0].col[v], mg::vec4(1));
            ++tinted;
        }
    }
    EXPECT_GT(tinted, 0);
    EXPECT_GT(own, 0);
    const auto& f = m.nodes[static_cast<size_t>(fence)].prims;
    ASSERT_EQ(f.size(), 1u);
    const mg::Material& painted = m.materials[static_cast<size_t>(f[0].material)];
    EXPECT_EQ(painted.color, mg::vec4(1)) << "the colours are in the vertices";
    EXPECT_NE(painted.name.rfind("tint", 0), 0u) << "nothing of the fence takes the object's colour";
    for (const mg::vec4& c : f[0].col) EXPECT_EQ(c.a, 1.0f);

    // Written out: COLOR_0 carries the frame's red with alpha 0.
    const tinygltf::Model g = readBack(mg::toGlb(m));
    const auto& prim = g.meshes[0].primitives[0];
    const auto* col = data<unsigned char>(g, prim.attributes.at("COLOR_0"));
    const auto* pos = data<float>(g, prim.attributes.at("POSITION"));
    bool sawFrame = false;
    for (size_t v = 0; v < g.accessors[static_cast<size_t>(prim.attributes.at("POSITION"))].count; ++v)
        if (-pos[v * 3] > 0.52f) {  // x is mirrored in the file
            sawFrame = true;
            EXPECT_EQ(col[v * 4 + 1], 0);
            EXPECT_EQ(col[v * 4 + 3], 0);
        }
    EXPECT_TRUE(sawFrame);
}

TEST(ModelGenerator, FittedPartNamesGiveAKindAndASize) {
    struct Case {
        const char* name;
        bool ok;
        const char* kind;
        vec3 size;
    };
    const Case cases[] = {
        {"window:1.4,1.2,0.04", true, "window", {1.4f, 1.2f, 0.04f}}, {"box:7,3,0.2", true, "box", {7, 3, 0.2f}},
        {"box7,3,0.2", false, "", {}}, {"box:7,3", false, "", {}}, {"box:7,3,0.2x", false, "", {}},
        {"box:0,3,1", false, "", {}}, {"box:-1,3,1", false, "", {}}, {"box:1,3,900", false, "", {}}, {"box:nan,1,1", false, "", {}},
    };
    for (const Case& c : cases) {
        std::string kind;
        vec3 size(0);
        EXPECT_EQ(mg::parsePart(c.name, kind, size), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(size, c.size);
        }
    }
    // The parts are laid side by side and each is about its size: a 7 m wall stays a 7 m wall.
    const mg::Model m = mg::fitted(1, {"box:7,3,0.2", "nonsense"});
    ASSERT_EQ(m.nodes.size(), 1u);
    vec3 lo(1e9f), hi(-1e9f);
    for (const auto& p : m.nodes[0].prims)
        for (vec3 v : p.pos) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    EXPECT_LT(glm::length(hi - lo - vec3(7, 3, 0.2f)), 1e-3f);
}

// The shapes fill the size they are given, their normals point away from the centre, and the
// x mirror of the file leaves the object's left on its left once read in the game's frame.
TEST(ModelGenerator, ShapesFillTheirSizeWithOutwardNormals) {
    struct Case {
        const char* name;
        mg::Piece piece;
        vec3 half;
    };
    const Case cases[] = {
        {"round box", mg::roundBox({0.4f, 0.2f, 1.0f}, 0.05f), {0.2f, 0.1f, 0.5f}},
        {"sharp box", mg::roundBox({1, 2, 3}, 0), {0.5f, 1, 1.5f}},
        {"ellipsoid", mg::ellipsoid({0.3f, 0.5f, 0.2f}), {0.3f, 0.5f, 0.2f}},
        {"cylinder", mg::roundCylinder(0.25f, 1.0f, 0.05f).transform(mg::at({0, -0.5f, 0})), {0.25f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mg::Model m;
        const int n = m.node("Shape", {-2, 0, 0});
        m.add(n, m.material(mg::tint()), c.piece);
        vec3 lo(1e9f), hi(-1e9f);
        for (const auto& p : m.nodes[0].prims)
            for (size_t v = 0; v < p.pos.size(); ++v) {
                lo = glm::min(lo, p.pos[v]);
                hi = glm::max(hi, p.pos[v]);
                if (glm::length(p.pos[v]) > 0.05f) {
                    EXPECT_GT(glm::dot(p.nrm[v], p.pos[v] / c.half), 0) << v;
                }
            }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hi[a], c.half[a], 0.02f * c.half[a] + 1e-4f) << a;
            EXPECT_NEAR(lo[a], -c.half[a], 0.02f * c.half[a] + 1e-4f) << a;
        }
        const tinygltf::Model g = readBack(mg::toGlb(m));
        ASSERT_EQ(g.nodes.size(), 1u);
        EXPECT_DOUBLE_EQ(g.nodes[0].translation[0], 2.0);  // the game's -x is glTF's +x
    }
}

// A wall standing on the ground is darker at its foot than at its top, and a face pressed
// close to another shape is darker than the same face left open.
TEST(ModelGenerator, BakedOcclusionDarkensWhatIsHidden) {
    mg::Model m;
    m.aoRange = 1.0f;
    const int mat = m.material(mg::tint());
    const int wall = m.node("Wall", {0, 1, 0});
    m.add(wall, mat, mg::roundBox({4, 2, 0.2f}, 0, 2, 0.25f));
    const int post = m.node("Post", {0, 1, 0.35f});
    m.add(post, mat, mg::roundBox({0.3f, 2, 0.3f}, 0));
    m.bakeAO(1);
    float foot = 0, top = 0, nearPost = 1, open = 0;
    for (const auto& p : m.nodes[static_cast<size_t>(wall)].prims)
        for (size_t v = 0; v < p.pos.size(); ++v) {
            if (p.nrm[v].z < 0.9f) continue;  // the front face, towards the post
            const vec3 w = p.pos[v] + vec3(0, 1, 0);
            if (std::abs(w.x) > 1.9f && w.y < 0.01f) foot = std::max(foot, p.ao[v]);
            if (std::abs(w.x) > 1.9f && w.y > 1.99f) top = std::max(top, p.ao[v]);
            if (std::abs(w.x) < 0.2f && std::abs(w.y - 1) < 1.1f) nearPost = std::min(nearPost, p.ao[v]);
            if (std::abs(w.x) > 1.9f) open = std::max(open, p.ao[v]);
        }
    EXPECT_LT(foot, top - 0.1f);
    EXPECT_LT(nearPost, open - 0.2f);
}

}  // namespace
