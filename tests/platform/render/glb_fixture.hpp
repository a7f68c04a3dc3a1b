#pragma once
// A small model written as a binary glTF file, for the loader's tests: two nodes (a body and a
// door hung 2 m above it), one mesh of two primitives: a 1 m square of a plain material facing +Z
// with normals, UVs and vertex colours, and beside it (from x 1.5 to 2.5) a square of a tint. Tests bend the JSON or the buffer to make bad files.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace glbfix {

struct Model {
    nlohmann::json json;
    std::vector<unsigned char> bin;
};

template <class T>
void put(std::vector<unsigned char>& b, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
}

inline Model square() {
    Model m;
    // positions 0..47, normals 48..95, uvs 96..127, colours 128..143, indices 144..155
    const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (auto& p : pos) for (float f : p) put(m.bin, f);
    for (int i = 0; i < 4; ++i) { put(m.bin, 0.f); put(m.bin, 0.f); put(m.bin, 1.f); }
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& p : uv) for (float f : p) put(m.bin, f);
    for (int i = 0; i < 4; ++i) { m.bin.push_back(static_cast<unsigned char>(i == 0 ? 128 : 255)); m.bin.push_back(255); m.bin.push_back(255); m.bin.push_back(255); }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) put(m.bin, i);
    for (auto& p : pos) { put(m.bin, p[0] + 1.5f); put(m.bin, p[1]); put(m.bin, p[2]); }  // 156..203
    using nlohmann::json;
    m.json = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", json::array({{{"nodes", {0}}}})},
        {"nodes", json::array({{{"name", "Body"}, {"mesh", 0}, {"children", {1}}},
                               {{"name", "Door"}, {"mesh", 0}, {"translation", {0, 2, 0}}}})},
        {"materials", json::array({{{"name", "paint"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1, 1}}}},
                                    {"extras", {{"surface", "brick"}, {"specular", 0.4}}}},
                                   {{"name", "tint_body"}}})},
        {"meshes", json::array({{{"primitives", json::array({
            {{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}, {"COLOR_0", 3}}}, {"indices", 4}, {"material", 0}},
            {{"attributes", {{"POSITION", 5}}}, {"indices", 4}, {"material", 1}}})}}})},
        {"accessors", json::array({
            {{"bufferView", 0}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}, {"min", {0, 0, 0}}, {"max", {1, 1, 0}}},
            {{"bufferView", 1}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}},
            {{"bufferView", 2}, {"componentType", 5126}, {"count", 4}, {"type", "VEC2"}},
            {{"bufferView", 3}, {"componentType", 5121}, {"normalized", true}, {"count", 4}, {"type", "VEC4"}},
            {{"bufferView", 4}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}},
            {{"bufferView", 5}, {"componentType", 5126}, {"count", 4}, {"type", "VEC3"}}})},
        {"bufferViews", json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 48}},
                                     {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 48}},
                                     {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 32}},
                                     {{"buffer", 0}, {"byteOffset", 128}, {"byteLength", 16}},
                                     {{"buffer", 0}, {"byteOffset", 144}, {"byteLength", 12}},
                                     {{"buffer", 0}, {"byteOffset", 156}, {"byteLength", 48}}})},
        {"buffers", json::array({{{"byteLength", 204}}})},
    };
    return m;
}

// The container: header, JSON chunk (padded with spaces), BIN chunk (padded with zeros).
inline std::string glb(const Model& m) {
    std::string json = m.json.dump();
    while (json.size() % 4) json += ' ';
    std::vector<unsigned char> bin = m.bin;
    while (bin.size() % 4) bin.push_back(0);
    std::vector<unsigned char> out;
    const std::uint32_t total = static_cast<std::uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size()));
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    put(out, std::uint32_t{2});
    put(out, total);
    put(out, static_cast<std::uint32_t>(json.size()));
    put(out, std::uint32_t{0x4E4F534A});
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        put(out, static_cast<std::uint32_t>(bin.size()));
        put(out, std::uint32_t{0x004E4942});
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return std::string(out.begin(), out.end());
}

}  // namespace glbfix
