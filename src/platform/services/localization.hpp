#pragma once
// Translations: a term is the English sentence itself (gettext's msgid), and text(term) gives it in
// the chosen language, or the term as written when the catalogue has none.
//
// One catalogue per language, <dir>/<code>.mo, compiled by the build from assets/locale/<code>.po.
// The choice is kept in the settings store under platformKey("locale", "language") as an index into
// languages() (the store keeps numbers only), so the order of that list never changes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/services/mo_catalog.hpp"

namespace ds {

class SettingsStore;

class Localization : public System {
public:
    struct Language {
        std::string_view code;  // "en", "es", ...
        std::string_view name;  // in the language itself: "Español"
    };
    // Index 0 is English, the fallback.
    static const std::vector<Language>& languages();
    static std::optional<int> indexOf(std::string_view code);
    static std::string storeKey();  // "platform.locale.language"

    struct Options {
        // Folders holding <code>.mo, searched in order; empty means locale/ under every asset folder.
        std::vector<std::filesystem::path> dirs;
        // Where the choice is kept; null keeps it for this run only. Must outlive the service.
        SettingsStore* store = nullptr;
    };
    // Starts in the stored language (English when none is stored or the stored index is bad).
    Localization();
    explicit Localization(Options options);

    // The current world's service, or null.
    static Localization* current();
    // The game's way in: the current service's translation, or the term when there is no service.
    static std::string text(std::string_view term);

    // The translation, or the term itself. A term missing from the catalogue is logged once.
    std::string_view translate(std::string_view term) const;

    // Switches language and stores the choice. An unknown code logs one line, switches to English
    // and returns false (the store is left alone).
    bool setLanguage(std::string_view code);
    const std::string& language() const { return code_; }
    int languageIndex() const { return index_; }
    // Moves on every switch, so texts on screen know to fetch theirs again.
    std::uint64_t revision() const { return revision_; }
    // Null when the language's catalogue could not be loaded (then every term shows as written).
    const MoCatalog* catalogue() const { return catalogue_ ? &*catalogue_ : nullptr; }

private:
    void load(int index);

    std::vector<std::filesystem::path> dirs_;
    SettingsStore* store_;
    std::string code_ = "en";
    int index_ = 0;
    std::optional<MoCatalog> catalogue_;
    std::uint64_t revision_ = 0;
    mutable std::set<std::string, std::less<>> missing_;  // terms already reported
};

}  // namespace ds
