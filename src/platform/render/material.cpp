/*
 * Registers Material with its four fields by name, and reports a specular value out of range.
 */
#include "platform/render/material.hpp"

namespace ds {

void Material::describe(ClassInfo<Material>& c) {
    c.field("color", &Material::color)
        .field("unlit", &Material::unlit)
        .field("surface", &Material::surface)
        .field("specular", &Material::specular)
        .check([](const Material& m, std::vector<FieldFault>& faults) {
            // Negated so that NaN, which fails both comparisons, is reported too.
            if (!(m.specular >= 0 && m.specular <= 1)) faults.push_back({"specular", "must be between 0 and 1"});
        });
}
DS_REGISTER(Material)

}  // namespace ds
