/*
 * Keeps the names of the 32 layers in one table and turns names into indices and bit masks. The
 * mask builder and the value reader both resolve names through the same lookup, so a rename or
 * reset changes what later names mean, while masks already built hold bits and do not follow it.
 */
#include "platform/physics/layers.hpp"

#include <array>

#include "platform/core/log.hpp"

namespace ds {

namespace {
// Slot 3 and the slots from 6 up stay empty, which is how a layer counts as unnamed.
std::array<std::string, kLayerCount> builtInNames() {
    std::array<std::string, kLayerCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
}

std::array<std::string, kLayerCount>& names() {
    static std::array<std::string, kLayerCount> n = builtInNames();
    return n;
}
}  // namespace

int Layers::nameToLayer(std::string_view name) {
    // An unnamed slot holds an empty string, so without this test an empty name would match slot 3
    // of the built-in table.
    if (name.empty()) return -1;
    auto& n = names();
    for (int i = 0; i < kLayerCount; ++i)
        if (n[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::layerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return names()[static_cast<std::size_t>(layer)];
}

void Layers::setName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        log::error("layer {} cannot be named \"{}\": layers are 0..31", layer, name);
        return;
    }
    names()[static_cast<std::size_t>(layer)] = std::move(name);
}

LayerMask Layers::mask(std::initializer_list<std::string_view> list) {
    LayerMask m;
    for (std::string_view s : list) {
        int l = nameToLayer(s);
        if (l < 0) log::error("layer mask: no layer is named \"{}\"", s);
        else m.bits |= 1u << l;
    }
    return m;
}

void Layers::reset() { names() = builtInNames(); }

// Returns an empty string on success, else the error text. The bits gather in a local, so a list
// with one bad name leaves out untouched.
std::string ValueTraits<LayerMask>::from(const Value& v, LayerMask& out) {
    if (auto p = v.as<int>()) return out.bits = static_cast<std::uint32_t>(*p), "";
    auto one = [](const std::string& s, std::uint32_t& bits) -> std::string {
        int l = Layers::nameToLayer(s);
        if (l < 0) return "no layer is named \"" + s + "\"";
        bits |= 1u << l;
        return "";
    };
    std::uint32_t bits = 0;
    if (auto s = v.as<std::string>()) {
        if (auto err = one(*s, bits); !err.empty()) return err;
        return out.bits = bits, "";
    }
    if (auto l = v.as<Value::List>()) {
        for (const Value& e : *l) {
            auto s = e.as<std::string>();
            if (!s) return "expected layer names in the list";
            if (auto err = one(*s, bits); !err.empty()) return err;
        }
        return out.bits = bits, "";
    }
    return "expected a layer mask: an int, a layer name or a list of layer names";
}

}  // namespace ds
