/*
 * Turns the bytes of a binary glTF file into a MeshAsset: parts, materials and a node tree, with X
 * mirrored throughout. loadMesh goes through readMesh, which reads the file, to parseMeshFile,
 * which runs parse. parse checks the container and its JSON before the glTF reader runs, then
 * converts materials, meshes and nodes in that order, because parts are checked against the
 * materials and nodes copy lists of part numbers. A bad file is reported by throwing Refusal,
 * which parseMeshFile turns into null and an error text. Results and failures share one
 * process-wide map behind a mutex, where releaseMeshGeometry swaps a full model for one without
 * triangles.
 */
#include "platform/render/mesh_asset.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#if DS_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif
#include "platform/render/detail/gltf.hpp"

#include "platform/core/detail/bounded_json.hpp"
#include "platform/services/asset_paths.hpp"

namespace ds {

namespace {

namespace tg = tinygltf;

// Has no base class, so a refusal thrown inside parse's JSON block passes its BoundedJsonError
// handler and reaches parseMeshFile with its text unchanged.
struct Refusal {
    std::string what;
};

[[noreturn]] void refuse(std::string what) { throw Refusal{std::move(what)}; }

// Copies the bytes out because p may be at any alignment; reading through a cast pointer would be
// undefined. The caller vouches for the four bytes.
std::uint32_t readU32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // glTF is little-endian, as every machine the game runs on
}

// The container's frame: a 12-byte header, then a JSON chunk and an optional BIN chunk. Checked
// here so the JSON can go through the bounded reader before the glTF reader sees it.
std::string_view jsonChunk(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // 20 bytes are the 12-byte header plus the first chunk's length and type, so the fixed-offset
    // reads below stay inside the data once this has passed.
    if (bytes.size() < 20 || std::memcmp(b, "glTF", 4) != 0) refuse("not a binary glTF file (.glb)");
    if (readU32(b + 4) != 2) refuse(fmt::format("glTF version {}; only version 2 is read", readU32(b + 4)));
    // The length must match exactly: a file cut short is refused, and so is one with bytes added
    // at the end.
    if (readU32(b + 8) != bytes.size()) refuse(fmt::format("the header says {} bytes but the file has {}", readU32(b + 8), bytes.size()));
    const std::uint32_t len = readU32(b + 12);
    if (readU32(b + 16) != 0x4E4F534Au) refuse("the first chunk is not the JSON chunk");
    // Written as a subtraction, which cannot go below zero after the size test above; len + 20
    // could wrap round in 32 bits and let a huge length through.
    if (len > bytes.size() - 20) refuse("the JSON chunk runs past the end of the file");
    return bytes.substr(20, len);
}

// Gives 0 for a type not listed, which elements() turns into a refusal.
int componentBytes(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Matrix accessors fall to 0 as well, so elements() refuses them along with unknown kinds.
int componentsOf(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        default: return 0;
    }
}

// An accessor's elements, every byte of them checked to lie inside its buffer.
struct Elements {
    // Borrowed from the tg::Model's buffer, so an Elements must not outlive the model or a change
    // to its buffers.
    const unsigned char* data = nullptr;
    std::size_t count = 0, stride = 0;
    int components = 0, type = 0;
    bool normalized = false;

    // Reads component c of element i as a float. Nothing is checked here: i must be below count
    // and c below components. With packed float triples the stride is 12, so element 2, component
    // 1 starts at byte 2 * 12 + 4 = 28.
    float get(std::size_t i, int c) const {
        const unsigned char* p = data + i * stride + static_cast<std::size_t>(c) * static_cast<std::size_t>(componentBytes(type));
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.f : *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? v / 65535.f : v;
            }
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                // Signed types have one more negative step than positive ones: -128 / 127 is about
                // -1.008, so the result is held at -1.
                const auto v = static_cast<std::int8_t>(*p);
                return normalized ? std::max(v / 127.f, -1.f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? std::max(v / 32767.f, -1.f) : v;
            }
            default: return 0;
        }
    }
    // Reads element i as a vertex number. The default branch takes four bytes whatever the type
    // is, so expect() must first have limited the type to the three unsigned ones; a narrower type
    // landing there would read past the element.
    std::uint32_t index(std::size_t i) const {
        const unsigned char* p = data + i * stride;
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            default: return readU32(p);
        }
    }
};

// Follows accessor to buffer view to buffer, testing each number before using it, and refuses the
// file at the first bad link. After it returns, get() and index() may be called for any element
// below count without further checks. `what` names the place in the file for the error text.
Elements elements(const tg::Model& m, int accessor, const std::string& what, std::size_t maxCount) {
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= m.accessors.size()) refuse(fmt::format("{}: accessor {} does not exist", what, accessor));
    const tg::Accessor& a = m.accessors[static_cast<std::size_t>(accessor)];
    if (a.sparse.isSparse) refuse(fmt::format("{}: sparse accessors are not read", what));
    // Also bounds the multiplication further down, so it has to come before it.
    if (a.count > maxCount) refuse(fmt::format("{}: {} elements, more than the {} allowed", what, a.count, maxCount));
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size())
        refuse(fmt::format("{}: accessor {} has no buffer view", what, accessor));
    const tg::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= m.buffers.size()) refuse(fmt::format("{}: buffer view {} names no buffer", what, a.bufferView));
    const std::size_t bufLen = m.buffers[static_cast<std::size_t>(v.buffer)].data.size();
    // The offset is tested first so that the subtraction cannot wrap; adding offset and length
    // instead could overflow and pass.
    if (v.byteOffset > bufLen || v.byteLength > bufLen - v.byteOffset)
        refuse(fmt::format("{}: buffer view {} runs past its buffer", what, a.bufferView));
    Elements e;
    e.components = componentsOf(a.type);
    e.type = a.componentType;
    e.normalized = a.normalized;
    const int cb = componentBytes(a.componentType);
    if (e.components == 0 || cb == 0) refuse(fmt::format("{}: accessor {} has an unknown element type", what, accessor));
    const std::size_t elem = static_cast<std::size_t>(e.components) * static_cast<std::size_t>(cb);
    // A stride of 0 means the elements are packed one after the other, so the step is the
    // element's own size.
    e.stride = v.byteStride ? v.byteStride : elem;
    // A stride below the element size would make neighbours overlap. The upper end is glTF's own
    // limit and keeps the product below small.
    if (e.stride < elem || e.stride > 252) refuse(fmt::format("{}: buffer view {} has a stride of {} bytes", what, a.bufferView, e.stride));
    e.count = a.count;
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 and offset 4 need 4 + 32 + 12 = 48. An empty accessor skips the test, since none
    // of its data is read.
    if (e.count > 0) {
        // count and stride are bounded above, so this cannot overflow.
        const std::size_t need = a.byteOffset + e.stride * (e.count - 1) + elem;
        // The offset is compared by itself too, because a huge one could wrap the sum round to a
        // small number.
        if (a.byteOffset > v.byteLength || need > v.byteLength) refuse(fmt::format("{}: accessor {} runs past its buffer view", what, accessor));
    }
    e.data = m.buffers[static_cast<std::size_t>(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    return e;
}

// Refuses an accessor whose component count or type is not in the lists. Call it before reading
// elements: the readers below use fixed component numbers and rely on it for those to exist.
void expect(const Elements& e, std::initializer_list<int> components, std::initializer_list<int> types, const std::string& what) {
    if (std::find(components.begin(), components.end(), e.components) == components.end() ||
        std::find(types.begin(), types.end(), e.type) == types.end())
        refuse(fmt::format("{}: the accessor's element type is not one glTF allows here", what));
}

float number(const tg::Value& v, float fallback) {
    return v.IsNumber() ? static_cast<float>(v.GetNumberAsDouble()) : fallback;
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Our axes are glTF's with X mirrored.
const Mat4 kMirror = glm::scale(Mat4(1), Vec3(-1, 1, 1));

// Lenient with numbers and strict with names: a factor that is out of range or not finite is
// brought into 0..1, while an unknown surface name refuses the whole file.
MeshMaterial readMaterial(const tg::Material& src) {
    MeshMaterial out;
    out.name = src.name;
    const auto& f = src.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4)
        out.color = Vec4(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]), static_cast<float>(f[3]));
    // The finite test comes before the clamp because std::clamp hands a NaN straight back.
    for (int c = 0; c < 4; ++c) out.color[c] = std::isfinite(out.color[c]) ? std::clamp(out.color[c], 0.f, 1.f) : 1.f;
    // True only when the name starts with the word: "tint_body" counts, "body tint" does not.
    out.tint = src.name.rfind("tint", 0) == 0;
    // BLEND with an alpha of practically 1 is drawn as opaque. Alpha is then set to 1 for all that
    // does not blend, so an OPAQUE material with alpha 0.5 does not carry a stray 0.5 on.
    out.blend = src.alphaMode == "BLEND" && out.color.w < 0.999f;
    if (!out.blend) out.color.w = 1;
    out.doubleSided = src.doubleSided;
    Vec3 emissive(0);
    if (src.emissiveFactor.size() == 3)
        for (int c = 0; c < 3; ++c) emissive[c] = std::isfinite(src.emissiveFactor[static_cast<std::size_t>(c)]) ? std::clamp(static_cast<float>(src.emissiveFactor[static_cast<std::size_t>(c)]), 0.f, 1.f) : 0.f;
    out.unlit = src.extensions.count("KHR_materials_unlit") > 0 || glm::length(emissive) > 0;
    // A glowing material often has a black base colour, which would draw black when unlit, so the
    // emissive colour takes its place. Base (0, 0, 0) with emissive (1, 0.5, 0) gives (1, 0.5, 0);
    // alpha stays as settled above.
    if (out.unlit && glm::length(Vec3(out.color)) < 1e-4f) out.color = Vec4(emissive, out.color.w);
    if (src.extras.IsObject()) {
        if (src.extras.Has("surface")) {
            const tg::Value& v = src.extras.Get("surface");
            const std::string name = v.IsString() ? v.Get<std::string>() : "";
            auto k = surfaceByName(name);
            // "none" is let through by name here, whether or not surfaceByName knows it, and means
            // no surface.
            if (!k && name != "none") refuse(fmt::format("material \"{}\": unknown surface \"{}\" ({})", src.name, name, surfaceNames()));
            out.surface = k ? *k : Surface::None;
        }
        if (src.extras.Has("specular")) out.specular = std::clamp(number(src.extras.Get("specular"), 0), 0.f, 1.f);
        // The clamp settles infinities but passes a NaN, hence this test after it.
        if (!std::isfinite(out.specular)) out.specular = 0;
    }
    return out;
}

// Builds one part from one primitive. Positions come first because their count is what the other
// attributes must match; indices must be checked and turned before missing normals are made from
// them; the reordering and simpler sets come last because they work on the finished triangles. The
// material number is only copied, and parse checks it.
MeshPart readPart(const tg::Model& m, const tg::Primitive& p, const std::string& what, const MeshLimits& limits) {
    // The reader leaves -1 when the file gives no mode, and glTF's default is triangles.
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) refuse(fmt::format("{}: only triangles are drawn (mode {})", what, p.mode));
    auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) refuse(what + ": no POSITION");
    const Elements P = elements(m, pos->second, what + " POSITION", limits.maxVerticesPerPart);
    expect(P, {3}, {TINYGLTF_COMPONENT_TYPE_FLOAT}, what + " POSITION");
    const std::size_t n = P.count;
    auto sameCount = [&](const Elements& e, const char* name) {
        if (e.count != n) refuse(fmt::format("{} {}: {} elements for {} positions", what, name, e.count, n));
    };
    MeshPart part;
    part.material = p.material;
    part.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 v(-P.get(i, 0), P.get(i, 1), P.get(i, 2));
        if (!finite(v)) refuse(what + ": a position that is not a finite number");
        part.vertices[i].position = v;
    }
    bool hasNormals = false;
    if (auto it = p.attributes.find("NORMAL"); it != p.attributes.end()) {
        const Elements N = elements(m, it->second, what + " NORMAL", limits.maxVerticesPerPart);
        // Floats, or quantised to normalized bytes or shorts (KHR_mesh_quantization): a quarter
        // of the download for the same look.
        expect(N, {3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT}, what + " NORMAL");
        if (N.type != TINYGLTF_COMPONENT_TYPE_FLOAT && !N.normalized) refuse(what + " NORMAL: quantised normals must be normalized");
        sameCount(N, "NORMAL");
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 v(-N.get(i, 0), N.get(i, 1), N.get(i, 2));
            const float len = glm::length(v);
            // Dividing by the length also evens out what quantising did to it. A zero or
            // non-finite normal becomes straight up, so the shader gets a unit vector.
            part.vertices[i].normal = finite(v) && len > 1e-6f ? v / len : Vec3(0, 1, 0);
        }
        hasNormals = true;
    }
    if (auto it = p.attributes.find("TEXCOORD_0"); it != p.attributes.end()) {
        const Elements T = elements(m, it->second, what + " TEXCOORD_0", limits.maxVerticesPerPart);
        expect(T, {2}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}, what + " TEXCOORD_0");
        sameCount(T, "TEXCOORD_0");
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 uv(T.get(i, 0), T.get(i, 1));
            part.vertices[i].uv = std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : Vec2(0);
        }
        part.hasUv = true;
    }
    if (auto it = p.attributes.find("COLOR_0"); it != p.attributes.end()) {
        const Elements C = elements(m, it->second, what + " COLOR_0", limits.maxVerticesPerPart);
        expect(C, {3, 4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT}, what + " COLOR_0");
        sameCount(C, "COLOR_0");
        Elements c = C;
        // Integer colours are read as fractions even when the file leaves the flag out; otherwise
        // a byte of 128 would arrive as 128 and be clamped to full brightness.
        c.normalized = c.normalized || c.type != TINYGLTF_COMPONENT_TYPE_FLOAT;
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k) {
                // Colours with three components get an alpha of 1; asking get() for a fourth would
                // read the next element's bytes.
                const float f = k < c.components ? c.get(i, k) : 1.f;
                // Rounds to the nearest step instead of cutting off: 0.5 * 255 = 127.5 is stored
                // as 128.
                part.vertices[i].color[k] = static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(f) ? f : 1.f, 0.f, 1.f) * 255.f));
            }
    }
    if (p.indices >= 0) {
        const Elements I = elements(m, p.indices, what + " indices", limits.maxIndicesPerPart);
        expect(I, {1}, {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}, what + " indices");
        part.indices.resize(I.count);
        for (std::size_t i = 0; i < I.count; ++i) {
            part.indices[i] = I.index(i);
            // The later steps use these numbers to address the vertices without looking again, so
            // one past the end must stop here.
            if (part.indices[i] >= n) refuse(fmt::format("{}: index {} is past the {} vertices", what, part.indices[i], n));
        }
    } else {
        // Cannot trip with the default limits, where 65536 vertices stand against 1000000 indices;
        // it matters when a caller passes its own.
        if (n > limits.maxIndicesPerPart) refuse(fmt::format("{}: {} vertices without indices, more than allowed", what, n));
        part.indices.resize(n);
        for (std::size_t i = 0; i < n; ++i) part.indices[i] = static_cast<std::uint32_t>(i);
    }
    // Has to come before the loops below, which touch i + 1 and i + 2 without a test.
    if (part.indices.size() % 3 != 0) refuse(fmt::format("{}: {} indices is not a whole number of triangles", what, part.indices.size()));
    // Mirroring X turns every triangle round; turn them back.
    for (std::size_t i = 0; i < part.indices.size(); i += 3) std::swap(part.indices[i + 1], part.indices[i + 2]);
    if (!hasNormals) {
        // Smooth normals: each vertex adds up the normals of the triangles that use it. A cross
        // product is as long as twice the triangle's area, so large triangles weigh more than
        // slivers. Corners that share a position but not an index are not joined and keep a hard
        // edge.
        std::vector<Vec3> acc(n, Vec3(0));
        for (std::size_t i = 0; i < part.indices.size(); i += 3) {
            const Vec3 a = part.vertices[part.indices[i]].position, b = part.vertices[part.indices[i + 1]].position,
                       c = part.vertices[part.indices[i + 2]].position;
            const Vec3 fn = glm::cross(b - a, c - a);  // counter-clockwise outward in our axes
            for (int k = 0; k < 3; ++k) acc[part.indices[i + static_cast<std::size_t>(k)]] += fn;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const float len = glm::length(acc[i]);
            // A vertex in no triangle, or one whose triangles cancel out, has no direction to
            // normalise and gets straight up.
            part.vertices[i].normal = len > 1e-12f && std::isfinite(len) ? acc[i] / len : Vec3(0, 1, 0);
        }
    }
    if (n > 0) {
        // Starts from a real vertex, since starting at zero would stretch the box to the origin.
        // Without vertices the box stays at zero.
        part.boundsMin = part.boundsMax = part.vertices[0].position;
        for (const auto& v : part.vertices) {
            part.boundsMin = glm::min(part.boundsMin, v.position);
            part.boundsMax = glm::max(part.boundsMax, v.position);
        }
    }
    // Triangles in the order the vertex cache likes, then outside ones first so the inside is
    // hidden before it is shaded; and a quarter of them for far away.
#if DS_HAVE_MESHOPTIMIZER
    if (!part.indices.empty() && n > 0) {
        // The first pass writes into tmp and the second back into part.indices, so the result ends
        // up where it started. The overdraw pass needs cache-ordered input, so the two cannot
        // change places; 1.05 lets it give up about 5 percent of the cache gain.
        std::vector<std::uint32_t> tmp(part.indices.size());
        meshopt_optimizeVertexCache(tmp.data(), part.indices.data(), part.indices.size(), n);
        meshopt_optimizeOverdraw(part.indices.data(), tmp.data(), tmp.size(), &part.vertices[0].position.x, n, sizeof(MeshVertexData), 1.05f);
        // A quarter of the triangles for far away, and about a tenth, looser, for a few dozen pixels
        // across: there a software rasteriser shades whole 4x4 blocks for triangles of a pixel or two.
        auto simplified = [&](std::size_t target, float error) {
            std::vector<std::uint32_t> lod(part.indices.size());
            float err = 0;
            const std::size_t got = meshopt_simplify(lod.data(), part.indices.data(), part.indices.size(), &part.vertices[0].position.x, n,
                                                     sizeof(MeshVertexData), target / 3 * 3, error, 0, &err);
            // The simplifier may stop early when the error limit is reached. An empty result, or
            // one that keeps three quarters or more, is dropped: from 300 indices, 222 are kept
            // and 225 are not. Empty tells the renderer to use the next finer set.
            lod.resize(got >= 3 && got < part.indices.size() * 3 / 4 ? got : 0);
            return lod;
        };
        // Below 96 triangles there is no far set, and below 48 no distant one either.
        if (part.indices.size() >= 3 * 96) part.farIndices = simplified(part.indices.size() / 4, 0.02f);
        if (part.indices.size() >= 3 * 48) {
            part.distantIndices = simplified(part.indices.size() / 10, 0.05f);
            // The distant set is weighed against the set it would replace, which is the full one
            // when no far set was made. With 300 far indices, 225 distant ones stay and 228 are
            // dropped.
            const std::size_t far = part.farIndices.empty() ? part.indices.size() : part.farIndices.size();
            if (part.distantIndices.size() * 4 > far * 3) part.distantIndices.clear();  // no real saving
        }
    }
#endif
    return part;
}

// A full matrix wins over separate translation, rotation and scale; without one, missing pieces
// keep their neutral values. Scale applies first, then rotation, then translation.
Mat4 nodeMatrix(const tg::Node& node, const std::string& what) {
    Mat4 m(1);
    if (node.matrix.size() == 16) {
        // glTF and glm both store matrices column by column, so the numbers copy straight across.
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
    } else {
        Vec3 t(0), s(1);
        glm::quat r(1, 0, 0, 0);
        if (node.translation.size() == 3) t = Vec3(node.translation[0], node.translation[1], node.translation[2]);
        if (node.scale.size() == 3) s = Vec3(node.scale[0], node.scale[1], node.scale[2]);
        if (node.rotation.size() == 4)
            r = glm::normalize(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                         static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
        m = glm::translate(Mat4(1), t) * glm::mat4_cast(r) * glm::scale(Mat4(1), s);
    }
    // Tested after the conversion to float, which also catches a double too large for one.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(glm::value_ptr(m)[i])) refuse(what + ": its transform is not finite");
    // Mirrors into glTF's axes, applies the transform and mirrors back. The mirror is its own
    // inverse, so (K a K)(K b K) = K (a b) K: converted transforms can be chained up the tree
    // without further correction. A shift of 2 along X becomes -2, and Y and Z shifts stay.
    return kMirror * m * kMirror;
}

// Leaves by exception on the first thing wrong, so a caller gets a whole model or none.
std::shared_ptr<const MeshAsset> parse(std::string_view bytes, const std::string& name, const MeshLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) refuse(fmt::format("the file is {} bytes; at most {} are read", bytes.size(), limits.maxFileBytes));
    const std::string_view json = jsonChunk(bytes);
    try {
        detail::JsonLimits jl;
        jl.maxDepth = 16;
        // Used only for the depth limit and the look at the buffers, then dropped; the glTF reader
        // parses the same JSON again by itself.
        const auto doc = detail::parseBoundedJson(json, jl);
        // Only the file's own chunk: a reference to another file is never followed.
        if (doc.is_object() && doc.contains("buffers") && doc["buffers"].is_array())
            for (const auto& b : doc["buffers"])
                if (b.is_object() && b.contains("uri") && !(b["uri"].is_string() && b["uri"].get<std::string>().rfind("data:", 0) == 0))
                    refuse("a buffer refers to another file; only self-contained .glb files are read");
    } catch (const detail::BoundedJsonError& e) {
        refuse("its JSON chunk: " + std::string(e.what()));
    }

    tg::TinyGLTF reader;
    // Claims success without decoding, so a file with pictures in it still loads; none of them
    // reach the MeshAsset.
    reader.SetImageLoader([](tg::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) { return true; }, nullptr);
    tg::FsCallbacks none{};  // a self-contained file needs no other
    reader.SetFsCallbacks(none);
    tg::Model model;
    std::string err, warn;
    // The cast to 32 bits loses nothing: jsonChunk has already matched the size against a 32-bit
    // number in the header.
    if (!reader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned int>(bytes.size()), "")) {
        // The reader's text may span lines, but the error is promised as one line.
        std::string line = err.empty() ? "not a usable glTF file" : err;
        std::replace(line.begin(), line.end(), '\n', ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        refuse(line);
    }
    for (const tg::Buffer& b : model.buffers)
        if (!b.uri.empty() && b.uri.rfind("data:", 0) != 0) refuse("a buffer refers to another file (\"" + b.uri + "\"); only self-contained .glb files are read");

    if (model.nodes.size() > static_cast<std::size_t>(limits.maxNodes)) refuse(fmt::format("{} nodes, more than the {} allowed", model.nodes.size(), limits.maxNodes));
    if (model.meshes.size() > static_cast<std::size_t>(limits.maxMeshes)) refuse(fmt::format("{} meshes, more than the {} allowed", model.meshes.size(), limits.maxMeshes));
    if (model.materials.size() > static_cast<std::size_t>(limits.maxMaterials))
        refuse(fmt::format("{} materials, more than the {} allowed", model.materials.size(), limits.maxMaterials));

    auto asset = std::make_shared<MeshAsset>();
    asset->file = name;
    // One entry for each glTF material in the same order, so a primitive's material number works
    // as an index unchanged.
    for (const tg::Material& mat : model.materials) asset->materials.push_back(readMaterial(mat));

    // Each mesh's primitives become parts; nodes that share a mesh share its parts.
    std::vector<std::vector<int>> meshParts(model.meshes.size());
    // Counts a mesh once however many nodes draw it, since they share its parts.
    std::size_t vertices = 0;
    for (std::size_t mi = 0; mi < model.meshes.size(); ++mi) {
        const tg::Mesh& mesh = model.meshes[mi];
        for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
            const std::string what = fmt::format("mesh {} (\"{}\") primitive {}", mi, mesh.name, pi);
            MeshPart part = readPart(model, mesh.primitives[pi], what, limits);
            // A primitive without a material has -1 and passes; it is drawn plain white.
            if (part.material >= static_cast<int>(asset->materials.size())) refuse(fmt::format("{}: material {} does not exist", what, part.material));
            vertices += part.vertices.size();
            if (vertices > limits.maxVerticesPerFile) refuse(fmt::format("more than {} vertices in the file", limits.maxVerticesPerFile));
            // Taken before the push, so it is the number the part is about to get: with two
            // primitives in mesh 0 its list is 0, 1 and mesh 1 starts at 2.
            meshParts[mi].push_back(static_cast<int>(asset->parts.size()));
            asset->parts.push_back(std::move(part));
        }
    }

    // Sized in full before the loop, because a node may set the parent of one further on and the
    // reference n must stay valid.
    asset->nodes.resize(model.nodes.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const tg::Node& src = model.nodes[i];
        MeshNode& n = asset->nodes[i];
        n.name = src.name;
        const std::string what = fmt::format("node {} (\"{}\")", i, src.name);
        n.local = nodeMatrix(src, what);
        if (src.mesh >= 0) {
            if (static_cast<std::size_t>(src.mesh) >= meshParts.size()) refuse(fmt::format("{}: mesh {} does not exist", what, src.mesh));
            n.parts = meshParts[static_cast<std::size_t>(src.mesh)];
        }
        for (int c : src.children) {
            if (c < 0 || static_cast<std::size_t>(c) >= model.nodes.size()) refuse(fmt::format("{}: child {} does not exist", what, c));
            // A parent already set means a second parent, or the same child listed twice by one
            // node. Either would draw the child twice.
            if (asset->nodes[static_cast<std::size_t>(c)].parent != -1 || static_cast<std::size_t>(c) == i)
                refuse(fmt::format("{}: node {} has more than one parent", what, c));
            asset->nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
            n.children.push_back(c);
        }
    }
    // The scene's top nodes; without scenes, every node without a parent.
    if (!model.scenes.empty()) {
        // A default scene that is missing or out of range falls back to the first one. Nodes
        // outside the chosen scene stay in the list and can be found by name, but are not drawn
        // from the roots.
        const std::size_t s = model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size()
                                  ? static_cast<std::size_t>(model.defaultScene) : 0;
        for (int r : model.scenes[s].nodes) {
            if (r < 0 || static_cast<std::size_t>(r) >= asset->nodes.size()) refuse(fmt::format("scene {}: node {} does not exist", s, r));
            // Such a node would be drawn once by itself and once through its parent. A root listed
            // twice is simply taken once.
            if (asset->nodes[static_cast<std::size_t>(r)].parent != -1) refuse(fmt::format("scene {}: node {} is another node's child", s, r));
            if (std::find(asset->roots.begin(), asset->roots.end(), r) == asset->roots.end()) asset->roots.push_back(r);
        }
    } else {
        for (std::size_t i = 0; i < asset->nodes.size(); ++i)
            if (asset->nodes[i].parent == -1) asset->roots.push_back(static_cast<int>(i));
    }
    // Transforms to the root up each node's chain of parents; a chain longer than the limit is
    // too deep or a loop (every node has one parent at most, so nothing else can loop).
    for (std::size_t i = 0; i < asset->nodes.size(); ++i) {
        // Each parent is multiplied on the left: node C under B under A ends as A * B * C. The
        // node itself counts as depth 1, so with a limit of 32 a chain of 32 passes and one of 33
        // does not. placedParts walks the children with no guard of its own and relies on loops
        // having been refused here.
        Mat4 m = asset->nodes[i].local;
        int depth = 1;
        for (int p = asset->nodes[i].parent; p >= 0; p = asset->nodes[static_cast<std::size_t>(p)].parent) {
            if (++depth > limits.maxDepth) refuse(fmt::format("node {}: nested deeper than {} (or in a loop)", i, limits.maxDepth));
            m = asset->nodes[static_cast<std::size_t>(p)].local * m;
        }
        asset->nodes[i].toRoot = m;
    }
    return asset;
}

// One entry for each path spelled exactly as asked for, holding either a model or the reason there
// is none. The mutex covers the map; the models are const and can be read without it.
struct Cache {
    std::mutex mutex;
    struct Entry {
        std::shared_ptr<const MeshAsset> asset;
        std::string error;
    };
    std::map<std::string, Entry, std::less<>> entries;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive at once.
Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

// The first match in file order wins when names repeat.
int MeshAsset::findNode(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

// Walks the tree with its own stack. A named node starts at the identity, so its own local
// transform is left out and the parts come in its frame; roots start at their local transform. A
// part shared by several nodes appears once for each. A number past the last node gives an empty
// list.
std::vector<MeshAsset::PlacedPart> MeshAsset::placedParts(int node) const {
    std::vector<PlacedPart> out;
    std::vector<std::pair<int, Mat4>> stack;
    if (node >= 0 && static_cast<std::size_t>(node) < nodes.size()) stack.push_back({node, Mat4(1)});
    else if (node < 0)
        for (int r : roots) stack.push_back({r, nodes[static_cast<std::size_t>(r)].local});
    while (!stack.empty()) {
        // A copy, not a reference: the entry is popped next, and the pushes below may move the
        // stack's storage.
        auto [i, m] = stack.back();
        stack.pop_back();
        const MeshNode& n = nodes[static_cast<std::size_t>(i)];
        for (int p : n.parts) out.push_back({p, m});
        for (int c : n.children) stack.push_back({c, m * nodes[static_cast<std::size_t>(c)].local});
    }
    return out;
}

// Encloses the transformed corners of each part's box, not the vertices themselves, so the sphere
// may be larger than the tightest one but needs only eight points a part.
std::pair<Vec3, float> MeshAsset::bounds(int node) const {
    Vec3 lo(1e30f), hi(-1e30f);
    bool any = false;
    for (const PlacedPart& pp : placedParts(node)) {
        const MeshPart& p = parts[static_cast<std::size_t>(pp.part)];
        if (p.vertices.empty()) continue;
        for (int k = 0; k < 8; ++k) {
            // The three bits of k choose min or max on each axis: k = 5 (binary 101) is max X, min
            // Y, max Z.
            const Vec3 c((k & 1) ? p.boundsMax.x : p.boundsMin.x, (k & 2) ? p.boundsMax.y : p.boundsMin.y, (k & 4) ? p.boundsMax.z : p.boundsMin.z);
            const Vec3 w = Vec3(pp.transform * Vec4(c, 1));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        any = true;
    }
    if (!any) return {Vec3(0), 0.f};
    // The centre of the box and half its diagonal: a box of 2 by 2 by 1 has a diagonal of 3 and so
    // a radius of 1.5.
    return {(lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f};
}

// The border where exceptions become a null result. *error is written only on failure, and may be
// null.
std::shared_ptr<const MeshAsset> parseMeshFile(std::string_view bytes, const std::string& name, std::string* error, const MeshLimits& limits) {
    try {
        return parse(bytes, name, limits);
    } catch (const Refusal& r) {
        if (error) *error = r.what;
    } catch (const std::exception& e) {  // the glTF reader's own (bad_alloc, a JSON type error)
        if (error) *error = std::string("not a usable glTF file: ") + e.what();
    }
    return nullptr;
}

namespace {

// Runs the checks from cheapest to dearest and stops at the first that fails, so an entry ends
// with a model or an error text. It does not touch the cache; loadMesh decides whether to store
// the result.
Cache::Entry readMesh(const std::string& assetPath) {
    Cache::Entry entry;
    const std::filesystem::path rel(assetPath);
    // The root name is tested separately because on Windows "C:car.glb" counts as relative
    // although it names a drive.
    bool inside = !assetPath.empty() && rel.is_relative() && !rel.has_root_name();
    for (const auto& part : rel)
        if (part == "..") inside = false;
    if (!inside) {
        entry.error = fmt::format("{}: a mesh is named by a path inside the asset folders (\"models/car.glb\")", assetPath);
    } else if (rel.extension() != ".glb") {
        entry.error = fmt::format("{}: only binary glTF files (.glb) are read", assetPath);
    } else if (auto file = findAsset(assetPath); !file) {
        entry.error = fmt::format("{}: no such file in the asset folders", assetPath);
    } else {
        std::ifstream in(*file, std::ios::binary);
        std::error_code ec;
        // The error_code form reports a failure through ec instead of throwing past loadMesh. The
        // size is compared with the limit before that much memory is taken.
        const auto size = std::filesystem::file_size(*file, ec);
        const MeshLimits limits;
        if (!in || ec) {
            entry.error = fmt::format("{}: cannot be read", assetPath);
        } else if (size > limits.maxFileBytes) {
            entry.error = fmt::format("{}: the file is {} bytes; at most {} are read", assetPath, size, limits.maxFileBytes);
        } else {
            std::string bytes(static_cast<std::size_t>(size), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            std::string why;
            entry.asset = parseMeshFile(bytes, assetPath, &why, limits);
            if (!entry.asset) entry.error = fmt::format("{}: {}", assetPath, why);
        }
    }
    return entry;
}

}  // namespace

std::shared_ptr<const MeshAsset> loadMesh(const std::string& assetPath, std::string* error, bool geometry) {
    Cache& c = cache();
    // Held while the file is read and parsed, so two threads asking for the same path read it
    // once; the price is that requests for other models wait too.
    std::lock_guard lock(c.mutex);
    if (auto it = c.entries.find(assetPath); it != c.entries.end()) {
        if (!it->second.asset && error) *error = it->second.error;
        // The cached model will do when the caller does not need triangles, when it still has
        // them, or when it is a remembered failure, which comes back as null.
        if (!geometry || !it->second.asset || it->second.asset->geometry) return it->second.asset;
        Cache::Entry again = readMesh(assetPath);  // let go earlier; wanted again (another window)
        if (!again.asset && error) *error = again.error;
        return again.asset;
    }
    Cache::Entry entry = readMesh(assetPath);
    if (!entry.asset && error) *error = entry.error;
    // Copied out before the entry is moved into the map, which leaves the local one empty.
    auto asset = entry.asset;
    c.entries.emplace(assetPath, std::move(entry));
    return asset;
}

// Does nothing for a path never loaded, one that failed, or a model already stripped, so calling
// it twice does no harm.
void releaseMeshGeometry(const std::string& assetPath) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find(assetPath);
    if (it == c.entries.end() || !it->second.asset || !it->second.asset->geometry) return;
    const MeshAsset& full = *it->second.asset;
    // A new object is built because the cached one is const and may be in use elsewhere; clearing
    // its vectors would pull the triangles from under those holders.
    auto light = std::make_shared<MeshAsset>();
    light->file = full.file;
    light->nodes = full.nodes;
    light->roots = full.roots;
    light->materials = full.materials;
    light->geometry = false;
    light->parts.reserve(full.parts.size());
    // One stripped part for each full one in the same order, so the part numbers held by the nodes
    // still fit.
    for (const MeshPart& p : full.parts) {
        MeshPart q;
        q.material = p.material;
        q.hasUv = p.hasUv;
        q.boundsMin = p.boundsMin;
        q.boundsMax = p.boundsMax;
        light->parts.push_back(std::move(q));
    }
    // Must come last: `full` refers to the model this entry holds, and replacing it may destroy
    // that model.
    it->second.asset = std::move(light);
}

// Forgets remembered failures too, so a file that has since been repaired is read again. Models
// already handed out live on through their own pointers.
void clearMeshCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.entries.clear();
}

// Asks for no geometry, as the stripped copy keeps its nodes and transforms. The result includes
// the node's own local transform as well as its parents'.
std::optional<Mat4> meshNodeTransform(const std::string& assetPath, std::string_view node) {
    auto a = loadMesh(assetPath);
    if (!a) return std::nullopt;
    const int i = a->findNode(node);
    if (i < 0) return std::nullopt;
    return a->nodes[static_cast<std::size_t>(i)].toRoot;
}

}  // namespace ds
