/*
 * Turns terms into the chosen language through one loaded catalogue. The constructor settles the
 * search folders, reads the stored index and loads; setLanguage loads again and then stores the
 * choice. Both go through load, which sets index, code and catalogue together and moves the
 * revision on, the sign by which texts on screen notice a switch.
 */
#include "platform/services/localization.hpp"

#include "platform/core/log.hpp"
#include "platform/services/asset_paths.hpp"
#include "platform/services/settings_store.hpp"

#include <system_error>

namespace ds {
namespace {

// Enough to name every missing term of a scene without growing without end.
constexpr std::size_t kMaxReportedMissing = 256;

std::string joinDirs(const std::vector<std::filesystem::path>& dirs) {
    std::string s;
    for (const auto& d : dirs) s += (s.empty() ? "" : ", ") + d.string();
    return s;
}

}  // namespace

const std::vector<Localization::Language>& Localization::languages() {
    // Stored as indexes: only ever append.
    static const std::vector<Language> list = {
        {"en", "English"}, {"es", "Español"}, {"fr", "Français"}, {"de", "Deutsch"},
        {"pt", "Português"}, {"tr", "Türkçe"}, {"ru", "Русский"},
    };
    return list;
}

std::optional<int> Localization::indexOf(std::string_view code) {
    const auto& l = languages();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].code == code) return static_cast<int>(i);
    return std::nullopt;
}

std::string Localization::storeKey() { return platformKey("locale", "language"); }

Localization::Localization() : Localization(Options{}) {}

Localization::Localization(Options options) : dirs_(std::move(options.dirs)), store_(options.store) {
    if (dirs_.empty())
        for (const auto& d : assetSearchDirs()) dirs_.push_back(d / "locale");
    int index = 0;
    if (store_ && store_->hasKey(storeKey())) {
        int stored = store_->getInt(storeKey(), 0);
        // With seven languages, 6 is the last index accepted; 7 or -1 starts in English. load does
        // not check its index, so the range has to be settled here.
        if (stored >= 0 && stored < static_cast<int>(languages().size())) index = stored;
        else
            log::warn("localization: stored language index {} under \"{}\" is not one of 0..{}; using English", stored,
                      storeKey(), languages().size() - 1);
    }
    load(index);
}

Localization* Localization::current() {
    World* w = World::current();
    return w ? w->system<Localization>() : nullptr;
}

std::string Localization::text(std::string_view term) {
    if (Localization* l = current()) return std::string(l->translate(term));
    return std::string(term);
}

// The view returned points into the catalogue or at the caller's own term, so it must not be kept
// across a language switch; text() gives a copy instead.
std::string_view Localization::translate(std::string_view term) const {
    if (term.empty()) return term;
    if (catalogue_) {
        // An entry with an empty translation counts as missing.
        if (const std::string* t = catalogue_->find(term); t && !t->empty()) return *t;
        // The size is tested first, so once the set is full nothing more is inserted or logged.
        // load clears the set, which lets a term be reported again for the next language.
        if (missing_.size() < kMaxReportedMissing && missing_.insert(std::string(term)).second)
            log::warn("localization: no {} text for \"{}\"; showing it as written", code_, term);
    }
    return term;
}

bool Localization::setLanguage(std::string_view code) {
    auto index = indexOf(code);
    if (!index) {
        log::warn("localization: unknown language code \"{}\"; using English", code);
        load(0);
        return false;
    }
    load(*index);
    if (store_) store_->setInt(storeKey(), *index);
    return true;
}

void Localization::load(int index) {
    const Language& lang = languages()[static_cast<std::size_t>(index)];
    index_ = index;
    code_ = std::string(lang.code);
    catalogue_.reset();
    missing_.clear();
    // The constructor's load already makes this 1, which leaves 0 free to mean "no service" in
    // LocalizedText.
    ++revision_;
    std::string file = code_ + ".mo";
    for (const auto& dir : dirs_) {
        std::error_code ec;
        auto path = dir / file;
        // The error code form does not throw on a folder that cannot be read; the search just
        // moves on.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::string error;
        catalogue_ = MoCatalog::load(path, &error);
        if (!catalogue_) log::error("localization: {}; terms show as written", error);
        // The first file found settles the search, even when it fails to parse.
        return;
    }
    log::error("localization: no catalogue {} in {}; terms show as written", file, joinDirs(dirs_));
}

}  // namespace ds
