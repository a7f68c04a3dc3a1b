#pragma once
// Shows a term on the Text of its own object in the chosen language, and again after every
// language switch. With no term it leaves the Text's own words alone (a prefab's label that shows
// a name or a number in every language).
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class LocalizedText : public Behaviour {
    DS_CLASS(LocalizedText)

    const std::string& term() const { return term_; }
    void setTerm(std::string t);
    // Writes the translation now (also done on enable and after a switch).
    void refresh();

    void onEnable() override { refresh(); }
    void lateUpdate() override;

private:
    std::string termValue() const { return term_; }
    std::string term_;
    std::uint64_t shownRevision_ = 0;
    bool warned_ = false;
};

}  // namespace ds
