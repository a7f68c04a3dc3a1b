#pragma once
// "line L, column C" (both from 1) of a byte offset, for messages about files people edit.
#include <filesystem>
#include <string>
#include <string_view>

namespace ds {

inline std::string lineColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// A path named inside a game file (a prefab, a cutscene) must stay inside the asset folder: no
// absolute path, no "..", so a modded scene cannot make the game read a file elsewhere.
inline bool staysInsideAssets(const std::filesystem::path& rel) {
    if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    return true;
}

}  // namespace ds
