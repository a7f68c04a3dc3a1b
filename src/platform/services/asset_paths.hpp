#pragma once
// Where the platform services find the game's data: the folder the build writes (compiled
// translations, generated sound clips, the advert fill settings) and the source assets/ folder.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ds {

// Searched in order: $DAYSHIFT_ASSETS when set, the build's asset folder, the source assets/ folder.
std::vector<std::filesystem::path> assetSearchDirs();

// The first existing file <dir>/<relative> over assetSearchDirs(); nullopt when none has it.
std::optional<std::filesystem::path> findAsset(std::string_view relative);

// The folder the build writes its data into (locale/*.mo, audio/*.wav, ads.json).
std::filesystem::path builtAssetDir();

}  // namespace ds
