/*
 * Keeps a Text in step with the language: refresh notes the revision it drew from, and lateUpdate
 * calls it again once the service's revision differs.
 */
#include "platform/services/localized_text.hpp"

#include "platform/core/log.hpp"
#include "platform/services/localization.hpp"
#include "platform/ui/text.hpp"

namespace ds {

void LocalizedText::setTerm(std::string t) {
    term_ = std::move(t);
    // A disabled component only keeps the term; onEnable shows it later.
    if (isActiveAndEnabled()) refresh();
}

void LocalizedText::refresh() {
    Localization* l = world().system<Localization>();
    // Noted before the early returns, so an object without a term or a Text does not refresh again
    // every frame.
    shownRevision_ = l ? l->revision() : 0;
    if (term_.empty()) return;  // no term: the Text keeps its own words (a name, a number)
    Text* text = object().getComponent<Text>();
    if (!text) {
        if (!warned_) log::error("LocalizedText on \"{}\": the object has no Text to show \"{}\" on", object().path(), term_);
        warned_ = true;
        return;
    }
    text->setText(l ? std::string(l->translate(term_)) : term_);
}

void LocalizedText::lateUpdate() {
    Localization* l = world().system<Localization>();
    if (l && l->revision() != shownRevision_) refresh();
}

void LocalizedText::describe(ClassInfo<LocalizedText>& c) {
    c.property("term", &LocalizedText::termValue, &LocalizedText::setTerm).method("Refresh", &LocalizedText::refresh);
}
DS_REGISTER(LocalizedText)

}  // namespace ds
