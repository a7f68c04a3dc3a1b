// Binary glTF out through tinygltf's writer. The game reads x mirrored (its frame is left-handed),
// so positions, normals and node offsets flip x here and every triangle turns its winding back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gltf.hpp"
#include "mesh.hpp"

namespace mg {

namespace {
// Holds the single binary buffer that every buffer view points into. Blocks are only ever
// appended, so an offset handed out earlier stays right while the vector grows and moves its
// storage.
struct Bin {
    std::vector<unsigned char> bytes;
    // Pads to a multiple of four before copying, then returns where the block starts. glTF wants
    // data aligned to its component size, and four suits floats, 32-bit indices and the byte
    // attributes alike. After the 6 bytes of one triangle's 16-bit indices, two zeros go in and
    // the next block starts at 8.
    size_t put(const void* data, size_t n) {
        while (bytes.size() % 4) bytes.push_back(0);
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, data, n);
        return at;
    }
};

// Returns the new view's index, which accessors store. Buffer 0 is the only buffer, and toGlb adds
// it after all views exist.
int view(tinygltf::Model& g, size_t offset, size_t length, int target) {
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = offset;
    v.byteLength = length;
    v.target = target;
    g.bufferViews.push_back(v);
    return static_cast<int>(g.bufferViews.size() - 1);
}

// The count is in elements, not bytes or components: 10 positions count as 10, though they hold 30
// floats. The accessor's own byte offset stays at zero, so it reads from the start of its view.
// With normalized set, readers map the integers back to the unit range.
int accessor(tinygltf::Model& g, int bufferView, int componentType, size_t count, int type, bool normalized = false) {
    tinygltf::Accessor a;
    a.bufferView = bufferView;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    a.normalized = normalized;
    g.accessors.push_back(a);
    return static_cast<int>(g.accessors.size() - 1);
}
}  // namespace

// Materials and nodes are written in the model's own order with none skipped, so material numbers
// in primitives and parent numbers in nodes serve as glTF indices unchanged. Geometry collects in
// bin, and only offsets and indices into it are recorded until the buffer is attached at the end.
std::vector<unsigned char> toGlb(const Model& m) {
    tinygltf::Model g;
    g.asset.version = "2.0";
    g.asset.generator = "Day Shift model generator";
    Bin bin;
    bool unlitUsed = false;
    for (const Material& mat : m.materials) {
        tinygltf::Material gm;
        gm.name = mat.name;
        gm.pbrMetallicRoughness.baseColorFactor = {mat.color.r, mat.color.g, mat.color.b, mat.color.a};
        gm.pbrMetallicRoughness.metallicFactor = 0;
        // Specular 0 gives a fully rough 1.0, 0.5 gives 0.7 and 1 gives 0.4.
        gm.pbrMetallicRoughness.roughnessFactor = 1.0 - 0.6 * mat.specular;
        gm.doubleSided = mat.doubleSided;
        if (mat.blend) gm.alphaMode = "BLEND";
        if (mat.unlit) {
            gm.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
            unlitUsed = true;
        }
        // Extras carry what the standard material has no field for. A key is left out when it is
        // empty or zero, so a reader must take a missing key as that value.
        tinygltf::Value::Object extras;
        if (!mat.surface.empty()) extras["surface"] = tinygltf::Value(mat.surface);
        if (mat.specular > 0) extras["specular"] = tinygltf::Value(static_cast<double>(mat.specular));
        if (!extras.empty()) gm.extras = tinygltf::Value(extras);
        g.materials.push_back(gm);
    }
    // Listed once however many materials use it, and not as required, so a reader without it may
    // still load the model with ordinary shading.
    if (unlitUsed) g.extensionsUsed.push_back("KHR_materials_unlit");
    g.extensionsUsed.push_back("KHR_mesh_quantization");
    // Required, because core glTF allows only float normals and these are signed bytes.
    g.extensionsRequired.push_back("KHR_mesh_quantization");

    // Child lists are gathered apart from the nodes, since a parent may come later in the array
    // than its child and not be in g.nodes yet.
    std::vector<std::vector<int>> children(m.nodes.size());
    std::vector<int> roots;
    for (size_t n = 0; n < m.nodes.size(); ++n) {
        const Node& nd = m.nodes[n];
        tinygltf::Node gn;
        gn.name = nd.name;
        if (nd.t != vec3(0)) gn.translation = {-nd.t.x, nd.t.y, nd.t.z};
        if (!nd.prims.empty()) {
            tinygltf::Mesh mesh;
            mesh.name = nd.name;
            for (const Prim& p : nd.prims) {
                if (p.idx.empty()) continue;
                std::vector<float> pos;
                // Normals quantised to bytes (KHR_mesh_quantization), padded to four for alignment:
                // the download is what a phone waits for, and the shading cannot tell.
                std::vector<std::int8_t> nrm;
                std::vector<unsigned char> col;
                // The bounds start inside out so that the first vertex sets both. They are taken
                // after the flip, because mirroring swaps the ends: x from 1 to 3 becomes -3 to
                // -1. glTF demands these bounds on positions.
                vec3 lo(1e9f), hi(-1e9f);
                for (size_t v = 0; v < p.pos.size(); ++v) {
                    const vec3 q(-p.pos[v].x, p.pos[v].y, p.pos[v].z);
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                    pos.insert(pos.end(), {q.x, q.y, q.z});
                    const vec3 raw(-p.nrm[v].x, p.nrm[v].y, p.nrm[v].z);
                    const float len = glm::length(raw);
                    // A zero, tiny or non-finite normal cannot be scaled to unit length, so it
                    // becomes straight up.
                    const vec3 n = std::isfinite(len) && len > 1e-6f ? raw / len : vec3(0, 1, 0);
                    // A component of 0.6 becomes 76 and -1 becomes -127; the clamp keeps rounding
                    // error in the division from passing 127.
                    for (int c = 0; c < 3; ++c) nrm.push_back(static_cast<std::int8_t>(std::lround(std::clamp(n[c], -1.0f, 1.0f) * 127.0f)));
                    nrm.push_back(0);
                    // Colours may be absent altogether, which means white, but otherwise need one
                    // entry per position, as normals and ao do.
                    const vec4 c = p.col.empty() ? vec4(1) : p.col[v];
                    auto u8 = [](float f) { return static_cast<unsigned char>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
                    const float ao = p.ao[v];
                    // Occlusion is baked into the colour and leaves alpha alone: red 0.8 with ao
                    // 0.5 is stored as 102.
                    col.insert(col.end(), {u8(c.r * ao), u8(c.g * ao), u8(c.b * ao), u8(c.a)});
                }
                tinygltf::Primitive gp;
                gp.mode = TINYGLTF_MODE_TRIANGLES;
                gp.material = p.material;
                const size_t nv = p.pos.size();
                int acc = accessor(g, view(g, bin.put(pos.data(), pos.size() * 4), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, nv, TINYGLTF_TYPE_VEC3);
                g.accessors[static_cast<size_t>(acc)].minValues = {lo.x, lo.y, lo.z};
                g.accessors[static_cast<size_t>(acc)].maxValues = {hi.x, hi.y, hi.z};
                gp.attributes["POSITION"] = acc;
                const int normals = view(g, bin.put(nrm.data(), nrm.size()), nrm.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
                // Each normal is three bytes read at steps of four; without the stride a reader
                // would take them as tightly packed and run into the padding.
                g.bufferViews[static_cast<size_t>(normals)].byteStride = 4;
                gp.attributes["NORMAL"] = accessor(g, normals, TINYGLTF_COMPONENT_TYPE_BYTE, nv, TINYGLTF_TYPE_VEC3, true);
                gp.attributes["COLOR_0"] =
                    accessor(g, view(g, bin.put(col.data(), col.size()), col.size(), TINYGLTF_TARGET_ARRAY_BUFFER),
                             TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, nv, TINYGLTF_TYPE_VEC4, true);
                // Mirrored x turns the winding: swap each triangle's last two corners back.
                if (nv <= 65535) {
                    // With 65535 vertices the highest index is 65534, so 65535, which glTF bars as
                    // an index value, never appears.
                    std::vector<uint16_t> idx;
                    for (size_t t = 0; t + 2 < p.idx.size(); t += 3)
                        idx.insert(idx.end(), {static_cast<uint16_t>(p.idx[t]), static_cast<uint16_t>(p.idx[t + 2]),
                                               static_cast<uint16_t>(p.idx[t + 1])});
                    gp.indices = accessor(g, view(g, bin.put(idx.data(), idx.size() * 2), idx.size() * 2,
                                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, idx.size(), TINYGLTF_TYPE_SCALAR);
                } else {
                    std::vector<uint32_t> idx;
                    for (size_t t = 0; t + 2 < p.idx.size(); t += 3) idx.insert(idx.end(), {p.idx[t], p.idx[t + 2], p.idx[t + 1]});
                    gp.indices = accessor(g, view(g, bin.put(idx.data(), idx.size() * 4), idx.size() * 4,
                                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, idx.size(), TINYGLTF_TYPE_SCALAR);
                }
                mesh.primitives.push_back(gp);
            }
            g.meshes.push_back(mesh);
            gn.mesh = static_cast<int>(g.meshes.size() - 1);
        }
        g.nodes.push_back(gn);
        if (nd.parent >= 0) children[static_cast<size_t>(nd.parent)].push_back(static_cast<int>(n));
        else roots.push_back(static_cast<int>(n));
    }
    for (size_t n = 0; n < m.nodes.size(); ++n) g.nodes[n].children = children[n];
    while (bin.bytes.size() % 4) bin.bytes.push_back(0);
    // The buffer copies the bytes, so this must follow the last put.
    tinygltf::Buffer buf;
    buf.data = bin.bytes;
    g.buffers.push_back(buf);
    tinygltf::Scene scene;
    scene.name = m.name;
    scene.nodes = roots;
    g.scenes.push_back(scene);
    g.defaultScene = 0;

    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The two flags turn pretty printing off and binary output on.
    writer.WriteGltfSceneToStream(&g, out, false, true);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// Writes beside the target and then renames, so a file already at path is left alone while the
// bytes go out. On failure it returns false and sets err, which may be null.
bool writeGlb(const Model& m, const std::string& path, std::string* err) {
    const auto bytes = toGlb(m);
    const std::string tmp = path + ".tmp";
    {
        // The enclosing braces close the stream, and so flush it, before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            if (err) *err = path + ": cannot write";
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (err) *err = path + ": cannot replace";
        return false;
    }
    return true;
}

}  // namespace mg
