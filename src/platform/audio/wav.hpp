#pragma once
// What a WAV file holds, read from its header alone: enough to check a clip and know its length.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ds {

struct WavInfo {
    int format = 0;  // 1 PCM, 3 float, 0xFFFE extensible, 2 MS ADPCM, 0x11 IMA ADPCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint64_t dataBytes = 0;
    std::uint64_t frames = 0;  // samples per channel
    double seconds() const { return static_cast<double>(frames) / sampleRate; }
};

// Null with what is wrong in *error (naming the file) when the file is not a playable WAV.
std::optional<WavInfo> readWavInfo(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace ds
