/*
 * Registers the material's colour and unlit flag as named fields.
 */
#include "platform/render/material.hpp"

namespace ds {

void Material::describe(ClassInfo<Material>& c) {
    c.field("color", &Material::color).field("unlit", &Material::unlit);
}
DS_REGISTER(Material)

}  // namespace ds
