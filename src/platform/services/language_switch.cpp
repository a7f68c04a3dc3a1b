/*
 * Ties a menu entry to the world's Localization: choosing the entry hands its code to the service,
 * and enabling it compares that code with the language in use to show or hide the mark.
 */
#include "platform/services/language_switch.hpp"

#include "platform/core/log.hpp"
#include "platform/services/localization.hpp"

namespace ds {

void LanguageSwitch::SetLanguage(const std::string& languageCode) {
    Localization* l = world().system<Localization>();
    if (!l) {
        log::error("LanguageSwitch on \"{}\": no localization service in this world; \"{}\" not applied", object().path(),
                   languageCode);
        return;
    }
    l->setLanguage(languageCode);
}

void LanguageSwitch::onEnable() {
    Object* m = mark.get();
    if (!m) return;
    const Localization* l = world().system<Localization>();
    // With no service there is no language in use, so the mark is hidden.
    m->setActive(l && l->language() == code);
}

void LanguageSwitch::describe(ClassInfo<LanguageSwitch>& c) {
    c.field("code", &LanguageSwitch::code)
        .field("mark", &LanguageSwitch::mark)
        .method("Apply", &LanguageSwitch::Apply)
        .method("SetLanguage", &LanguageSwitch::SetLanguage);
}
DS_REGISTER(LanguageSwitch)

}  // namespace ds
