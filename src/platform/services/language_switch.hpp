#pragma once
// A language entry of the menu: its button switches the game to `code` ("es", "fr", ...). Its
// `mark` (a tick, optional) shows, when the entry is shown, whether `code` is the language in use;
// after that the menu's own bindings move the marks.
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class LanguageSwitch : public Behaviour {
    DS_CLASS(LanguageSwitch)

    std::string code;
    Handle<Object> mark;

    // Switches to `code`.
    void Apply() { SetLanguage(code); }
    // Switches to the given code; an unknown one gives English (see Localization::setLanguage).
    void SetLanguage(const std::string& languageCode);

    void onEnable() override;
};

}  // namespace ds
