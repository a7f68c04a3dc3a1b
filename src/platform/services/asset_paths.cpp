/*
 * Builds the ordered list of asset folders and looks a relative path up in it, the first match
 * winning. The list is rebuilt on each call, so a change to the environment variable is seen by
 * the next lookup.
 */
#include "platform/services/asset_paths.hpp"

#include <cstdlib>
#include <system_error>

#ifndef DS_BUILT_ASSET_DIR
#define DS_BUILT_ASSET_DIR "assets"
#endif
#ifndef DS_SOURCE_ASSET_DIR
#define DS_SOURCE_ASSET_DIR "assets"
#endif

namespace ds {

std::filesystem::path builtAssetDir() { return DS_BUILT_ASSET_DIR; }

std::vector<std::filesystem::path> assetSearchDirs() {
    std::vector<std::filesystem::path> dirs;
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("DAYSHIFT_ASSETS"); env && *env) dirs.emplace_back(env);
    dirs.emplace_back(DS_BUILT_ASSET_DIR);
    if (dirs.back() != std::filesystem::path(DS_SOURCE_ASSET_DIR)) dirs.emplace_back(DS_SOURCE_ASSET_DIR);
    return dirs;
}

std::optional<std::filesystem::path> findAsset(std::string_view relative) {
    for (const auto& dir : assetSearchDirs()) {
        // With an error code, an unreadable or missing folder counts as no match instead of
        // throwing.
        std::error_code ec;
        auto p = dir / relative;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

}  // namespace ds
