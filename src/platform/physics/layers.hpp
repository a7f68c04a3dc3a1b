#pragma once
// Physics layers: 32 of them (Object::layer 0..31), named in one process-wide table, and masks of
// layers for queries and for which layers collide with which.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/reflection.hpp"

namespace ds {

inline constexpr int kLayerCount = 32;

// A set of layers, bit n for layer n. Scene files write it as an int (the bits); code and the
// automation driver may also give a layer name or a list of layer names.
struct LayerMask {
    std::uint32_t bits = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(std::uint32_t b) : bits(b) {}
    constexpr bool has(int layer) const { return layer >= 0 && layer < kLayerCount && (bits >> layer) & 1u; }
    friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

inline constexpr LayerMask kAllLayers{0xffffffffu};
// Every layer but "Ignore Raycast" (2): what queries look at unless told otherwise.
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << 2)};

class Layers {
public:
    // The layer with this name, or -1.
    static int nameToLayer(std::string_view name);
    // The name of a layer ("" for an unnamed one or one out of range).
    static std::string layerToName(int layer);
    // Names a layer; an index out of 0..31 is logged and ignored.
    static void setName(int layer, std::string name);
    // The mask of the named layers; unknown names are logged and left out.
    static LayerMask mask(std::initializer_list<std::string_view> names);
    // Back to the built-in names ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5).
    static void reset();
};

template <>
struct ValueTraits<LayerMask> {
    static constexpr ValueKind kind = ValueKind::Int;
    static std::string from(const Value& v, LayerMask& out);
    static Value to(LayerMask m) { return static_cast<int>(m.bits); }
};

}  // namespace ds
