#include "platform/ui/image.hpp"

#include "platform/ui/text.hpp"

namespace ds {

bool Image::hasShownText() const {
    for (Transform* c : transform().children()) {
        const Object& o = c->object();
        if (!o.activeInScene()) continue;
        if (auto* t = o.getComponent<Text>(); t && t->enabled() && !t->text().empty()) return true;
    }
    return false;
}

void Image::describe(ClassInfo<Image>& c) {
    c.inherits<Behaviour>()
        .field("color", &Image::color)
        .field("texture", &Image::texture)
        .field("raycastTarget", &Image::raycastTarget)
        .field("onlyWithText", &Image::onlyWithText);
}
DS_REGISTER(Image)

}  // namespace ds
