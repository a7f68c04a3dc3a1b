/*
 * Works out a sound clip's format and length by walking the chunks of a RIFF/WAVE file, without
 * reading its samples. The walk fills one WavInfo as the format and fact chunks go by and ends at
 * the data chunk, where the gathered values are checked and the frame count is computed. Chunk
 * order therefore matters: the format must come before the data, and a fact chunk counts only if
 * it does too. Each failure returns nullopt through one helper, which puts the file name in front
 * of the reason.
 */
#include "platform/audio/wav.hpp"

#include <fmt/format.h>

#include <cstring>
#include <fstream>

namespace ds {
namespace {

// Builds the value byte by byte, so the host's byte order does not matter: 44 AC 00 00 (hex) gives
// 44100. Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would
// otherwise reach an int's sign bit.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::optional<WavInfo> readWavInfo(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<WavInfo> {
        if (error) *error = fmt::format("{}: {}", file.string(), what);
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("not a WAV file (no RIFF/WAVE header)");

    WavInfo info;
    bool haveFormat = false;
    int blockAlign = 0;
    int samplesPerBlock = 0;
    std::optional<std::uint64_t> factFrames;
    // Walk the chunks; a file that ends before "data" is cut short.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8)) break;
        std::uint32_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16) return fail("its format chunk is too short");
            // ADPCM formats add the samples per block after the extra-size field.
            unsigned char fmtChunk[20] = {};
            // A plain 16 or 18 byte chunk has no samples-per-block field, so 16 bytes are read and
            // samplesPerBlock stays 0. The seek below skips the rest: 2 bytes for a size of 18.
            std::uint32_t take = size >= 20 ? 20 : 16;
            if (!in.read(reinterpret_cast<char*>(fmtChunk), take)) return fail("its format chunk is cut short");
            info.format = le16(fmtChunk);
            info.channels = le16(fmtChunk + 2);
            info.sampleRate = static_cast<int>(le32(fmtChunk + 4));
            blockAlign = le16(fmtChunk + 12);
            info.bitsPerSample = le16(fmtChunk + 14);
            if (take == 20) samplesPerBlock = le16(fmtChunk + 18);
            haveFormat = true;
            // Chunks are padded to an even length and the pad byte is not part of size, hence the
            // size & 1.
            in.seekg(size - take + (size & 1), std::ios::cur);
        } else if (std::memcmp(head, "fact", 4) == 0 && size >= 4) {
            unsigned char count[4];
            if (!in.read(reinterpret_cast<char*>(count), 4)) return fail("its fact chunk is cut short");
            factFrames = le32(count);
            in.seekg(size - 4 + (size & 1), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return fail("its data comes before its format");
            // The size the chunk header declares; it is not compared with the bytes really in the
            // file.
            info.dataBytes = size;
            bool adpcm = info.format == 2 || info.format == 0x11;
            if (info.format != 1 && info.format != 3 && info.format != 0xFFFE && !adpcm)
                return fail(fmt::format("unsupported sample format {}", info.format));
            if (info.channels < 1 || info.channels > 8) return fail(fmt::format("{} channels", info.channels));
            if (info.sampleRate < 1000 || info.sampleRate > 384000)
                return fail(fmt::format("sample rate {} Hz", info.sampleRate));
            if (adpcm) {
                if (info.bitsPerSample != 4) return fail(fmt::format("{} bits per ADPCM sample", info.bitsPerSample));
                if (blockAlign <= 0 || samplesPerBlock <= 0) return fail("its ADPCM block size is missing");
                // The fact chunk says where the last, padded block really ends.
                info.frames = factFrames ? *factFrames
                                         : size / static_cast<std::uint64_t>(blockAlign) * samplesPerBlock;
                return info;
            }
            if (info.bitsPerSample != 8 && info.bitsPerSample != 16 && info.bitsPerSample != 24 &&
                info.bitsPerSample != 32)
                return fail(fmt::format("{} bits per sample", info.bitsPerSample));
            // The checks above keep the divisor from being zero. With 16-bit stereo, 176400 bytes
            // / (2 * 2) gives 44100 frames.
            info.frames = size / (static_cast<std::uint64_t>(info.channels) * (info.bitsPerSample / 8));
            return info;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
        if (!in) break;
    }
    return fail("no sound data in it");
}

}  // namespace ds
