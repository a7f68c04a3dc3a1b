#pragma once
// A language entry of the menu: its button switches the game to `code` ("es", "fr", ...).
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class LanguageSwitch : public Behaviour {
    DS_CLASS(LanguageSwitch)

    std::string code;

    // Switches to `code`.
    void Apply() { SetLanguage(code); }
    // Switches to the given code; an unknown one gives English (see Localization::setLanguage).
    void SetLanguage(const std::string& languageCode);
};

}  // namespace ds
