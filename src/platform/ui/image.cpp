/*
 * Registers Image and exposes its colour, texture path and raycast flag as named fields.
 */
#include "platform/ui/image.hpp"

namespace ds {

void Image::describe(ClassInfo<Image>& c) {
    c.inherits<Behaviour>()
        .field("color", &Image::color)
        .field("texture", &Image::texture)
        .field("raycastTarget", &Image::raycastTarget);
}
DS_REGISTER(Image)

}  // namespace ds
