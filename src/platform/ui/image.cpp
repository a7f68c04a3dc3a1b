/*
 * Registers Image's fields, checks its style and icon names, and tells whether a label on it has
 * anything to show.
 */
#include "platform/ui/image.hpp"

#include <algorithm>
#include <iterator>

#include "platform/render/detail/ui_art.hpp"
#include "platform/ui/text.hpp"

namespace ds {

bool Image::hasShownText() const {
    // Looks at direct children only: a Text nested deeper does not count.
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
        .field("onlyWithText", &Image::onlyWithText)
        .field("style", &Image::style)
        .field("icon", &Image::icon)
        .check([](const Image& im, std::vector<FieldFault>& faults) {
            // A new style must be added here and to the message below, or it is reported as a
            // fault. The empty string passes because it selects the default.
            static const char* const styles[] = {"", "flat", "button", "panel", "round"};
            if (std::find(std::begin(styles), std::end(styles), im.style) == std::end(styles))
                faults.push_back({"style", "\"" + im.style + "\" is not a style (flat, button, panel, round)"});
            // An empty icon means no symbol, so it skips the lookup.
            if (!im.icon.empty() && !render::isIcon(im.icon)) faults.push_back({"icon", "\"" + im.icon + "\" is not an icon"});
        });
}
DS_REGISTER(Image)

}  // namespace ds
