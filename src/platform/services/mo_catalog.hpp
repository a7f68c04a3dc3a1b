#pragma once
// A compiled gettext catalogue (.mo), read with nothing but the standard library.
//
// The file is a table of (length, offset) pairs for the original strings and one for their
// translations, little- or big-endian by its magic number. Entries of plural forms keep their
// first form; the header entry (msgid "") is kept apart.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class MoCatalog {
public:
    // Null with a message in *error (what is wrong, and at which entry) when the bytes are not a
    // well-formed catalogue.
    static std::optional<MoCatalog> parse(std::string_view bytes, std::string* error = nullptr);
    // The same for a file; the message names the file.
    static std::optional<MoCatalog> load(const std::filesystem::path& file, std::string* error = nullptr);

    // The translation of msgid, or null when the catalogue has none.
    const std::string* find(std::string_view msgid) const;
    std::size_t size() const { return entries_.size(); }
    const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }
    // The header's value for a field ("Language", "Content-Type"), empty when absent.
    std::string headerField(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> entries_;
    std::string header_;
};

}  // namespace ds
