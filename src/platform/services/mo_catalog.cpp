/*
 * Reads a compiled gettext catalogue into a map from original to translation. load takes in the
 * whole file and hands it to parse, which checks the header, then that both tables fit, then each
 * string, and copies the strings out. The order matters, because the Reader's number reads do no
 * checking of their own. One bad entry fails the whole catalogue, so a caller gets a complete one
 * or none.
 */
#include "platform/services/mo_catalog.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace ds {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kHeaderSize = 28;

struct Reader {
    std::string_view bytes;
    bool swapped = false;

    // Does not check the position: parse must first have shown that the header and both tables lie
    // inside the bytes.
    std::uint32_t u32(std::size_t at) const {
        // Going through unsigned char keeps bytes above 0x7f from being sign-extended into the
        // higher bits.
        auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
        std::uint32_t v = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        if (swapped) v = (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
        return v;
    }

    // The string of table entry i, or an error.
    bool string(std::size_t table, std::size_t i, std::string_view& out, std::string& error, const char* what) const {
        std::size_t at = table + 8 * i;
        // Both numbers come from the file, so the test below subtracts instead of adding them: off
        // + len could wrap round in 32 bits and pass. Testing off first keeps the subtraction from
        // going below zero.
        std::uint32_t len = u32(at), off = u32(at + 4);
        // The string is followed by a NUL that its length leaves out.
        if (off > bytes.size() || len >= bytes.size() - off) {
            error = fmt::format("{} {} lies outside the file (offset {}, length {}, file size {})", what, i, off, len,
                                bytes.size());
            return false;
        }
        // Inside the file thanks to the test above: with 100 bytes and offset 90, a length of 9
        // looks at byte 99, and 10 has already been refused.
        if (bytes[off + len] != '\0') {
            error = fmt::format("{} {} is not NUL-terminated", what, i);
            return false;
        }
        out = bytes.substr(off, len);
        return true;
    }
};

}  // namespace

std::optional<MoCatalog> MoCatalog::parse(std::string_view bytes, std::string* error) {
    std::string err;
    auto fail = [&](std::string msg) -> std::optional<MoCatalog> {
        if (error) *error = std::move(msg);
        return std::nullopt;
    };
    if (bytes.size() < kHeaderSize)
        return fail(fmt::format("too short for a catalogue ({} bytes, the header alone is {})", bytes.size(), kHeaderSize));
    Reader r{bytes};
    std::uint32_t magic = r.u32(0);
    // The first number is read as little-endian; if it comes out reversed, the file is big-endian
    // and every later u32 is turned round.
    if (magic == kMagicSwapped) r.swapped = true;
    else if (magic != kMagic) return fail(fmt::format("not a compiled catalogue (magic number {:#010x})", magic));
    std::uint32_t revision = r.u32(4);
    if ((revision >> 16) > 1) return fail(fmt::format("unsupported format revision {}", revision >> 16));
    std::uint32_t count = r.u32(8), originals = r.u32(12), translations = r.u32(16);
    auto tableFits = [&](std::uint32_t table) {
        // Dividing avoids an overflow in 8 * count. With 100 bytes and a table at 28, 72 / 8
        // allows 9 entries.
        return table <= bytes.size() && count <= (bytes.size() - table) / 8;
    };
    if (!tableFits(originals) || !tableFits(translations))
        return fail(fmt::format("its tables of {} entries lie outside the file ({} bytes)", count, bytes.size()));

    MoCatalog cat;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view id, str;
        if (!r.string(originals, i, id, err, "original string")) return fail(err);
        if (!r.string(translations, i, str, err, "translation")) return fail(err);
        // Plural entries hold "singular\0plural" and their forms NUL-separated: keep the first.
        id = id.substr(0, id.find('\0'));
        str = str.substr(0, str.find('\0'));
        // emplace leaves an existing entry alone, so the first of two equal ids counts, while a
        // repeated empty id replaces the header.
        if (id.empty()) cat.header_ = std::string(str);
        else cat.entries_.emplace(std::string(id), std::string(str));
    }
    return cat;
}

std::optional<MoCatalog> MoCatalog::load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = fmt::format("{}: cannot be read", file.string());
        return std::nullopt;
    }
    // The extra parentheses keep this from being read as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string err;
    auto cat = parse(bytes, &err);
    if (!cat && error) *error = fmt::format("{}: {}", file.string(), err);
    return cat;
}

const std::string* MoCatalog::find(std::string_view msgid) const {
    auto it = entries_.find(msgid);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string MoCatalog::headerField(std::string_view name) const {
    std::string_view h = header_;
    while (!h.empty()) {
        std::size_t nl = h.find('\n');
        std::string_view line = h.substr(0, nl);
        // The colon must follow the name directly, so "Language" does not match a line starting
        // "Language-Team:".
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            std::string_view v = line.substr(name.size() + 1);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            return std::string(v);
        }
        if (nl == std::string_view::npos) break;
        h.remove_prefix(nl + 1);
    }
    return {};
}

}  // namespace ds
