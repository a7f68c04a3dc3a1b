#pragma once
// Shared by the fuzz targets: a private scratch folder laid out like the asset folder, with the
// real prefabs and cutscenes linked in, so a fuzzed scene can name them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/log.hpp"

namespace fuzz {

namespace fs = std::filesystem;

inline const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("ds-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d / "scenes");
        const fs::path real = DS_SOURCE_ASSET_DIR;
        std::error_code ec;
        fs::create_directory_symlink(real / "prefabs", d / "prefabs", ec);
        fs::create_directory_symlink(real / "cutscenes", d / "cutscenes", ec);
        // Quiet: a million rejected inputs would otherwise print a million lines.
        ds::log::setEcho(false);
        return d;
    }();
    return dir;
}

inline void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
