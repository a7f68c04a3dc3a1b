/*
 * Turns a built navigation mesh into one block of bytes and back, and moves that block to and from
 * disk. A file is a fixed header followed by a body of mesh parameters and tiles. encode hashes
 * the finished body into the header, and decode goes through the same fields in the same order, so
 * the two must change together. load reads a file and hands it to decode; save takes what encode
 * made. Numbers are copied as they lie in memory, so the files follow the byte order of the
 * machine.
 */
#include "platform/nav/detail/nav_bake.hpp"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ds::navbake {

namespace {

constexpr char kMagic[8] = {'D', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise when the tile build or this layout changes: older files then read as stale.
constexpr std::uint32_t kVersion = 1;
// Magic 8, version 4, tile count 4, geometry hash 8, body checksum 8, body length 8: 40 bytes. It
// must equal what encode puts in front of the body.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;
// 256 MiB. load compares the file size with this before it allocates a buffer of that size.
constexpr std::size_t kMaxFile = std::size_t{256} << 20;

// Eight bytes at a time: hashing the geometry must cost little next to reading the file.
struct Hasher {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    void word(std::uint64_t w) {
        h ^= w * 0x9E3779B97F4A7C15ull;
        h = ((h << 27) | (h >> 37)) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    }
    // Mixes whole words, then a tail word and the length, even when the tail is empty. For 11
    // bytes that is one full word, three bytes packed into the tail, then 11. The length keeps
    // data that differs only in trailing zeros apart, and marks where one array ends and the next
    // begins.
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, b + i, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        for (std::size_t k = 0; i < n; ++i, ++k) tail |= std::uint64_t{b[i]} << (8 * k);
        word(tail);
        word(n);
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    std::uint64_t done() const {
        std::uint64_t x = h;
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        return x;
    }
};

// Appends the raw bytes of v with no padding, so T must be a plain number; callers cast to
// fixed-width types to keep the layout firm.
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Keeps a reference, so the bytes must outlive the reader. A failed get leaves both the value and
// the position as they were.
struct Reader {
    const std::vector<unsigned char>& b;
    std::size_t at = 0;
    template <class T>
    bool get(T& v) {
        if (b.size() - at < sizeof v) return false;
        std::memcpy(&v, b.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
};

std::uint64_t bodyHash(const unsigned char* p, std::size_t n) {
    Hasher h;
    h.bytes(p, n);
    return h.done();
}

}  // namespace

// Covers the settings by value and the geometry by its raw bytes, order included: the same
// triangles gathered in another order make another hash. Thread count and agent limit are left
// out, as they do not change the tiles.
std::uint64_t geometryHash(const NavGeometry& g, const NavMeshSettings& s) {
    Hasher h;
    h.value(kVersion);
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope, s.edgeMaxLength,
                    s.edgeMaxError, s.minRegionSize, s.mergeRegionSize, s.detailSampleDistance, s.detailSampleMaxError})
        h.value(f);
    h.value(s.tileSize);
    h.bytes(g.vertices.data(), g.vertices.size() * sizeof(Vec3));
    h.bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
    h.bytes(g.walkable.data(), g.walkable.size());
    return h.done();
}

std::vector<unsigned char> encode(const NavTiles& tiles, std::uint64_t geometry) {
    std::vector<unsigned char> body;
    const dtNavMeshParams& p = tiles.params;
    for (float f : {p.orig[0], p.orig[1], p.orig[2], p.tileWidth, p.tileHeight}) put(body, f);
    put(body, static_cast<std::int32_t>(p.maxTiles));
    put(body, static_cast<std::int32_t>(p.maxPolys));
    for (const auto& t : tiles.tiles) {
        put(body, static_cast<std::uint32_t>(t.data.size()));
        put(body, static_cast<std::int32_t>(t.polys));
        body.insert(body.end(), t.data.begin(), t.data.end());
    }
    std::vector<unsigned char> out;
    out.reserve(kHeaderSize + body.size());
    out.resize(sizeof kMagic);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    put(out, kVersion);
    put(out, static_cast<std::uint32_t>(tiles.tiles.size()));
    put(out, geometry);
    // Covers the body alone. The tile count sits in the header, so decode holds it against the
    // tile limit and against where the body ends.
    put(out, bodyHash(body.data(), body.size()));
    put(out, static_cast<std::uint64_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Version and geometry are compared before length and checksum, so an outdated file reads as stale
// and not as damaged. `out` is emptied at the start and again when a tile fails, so a caller never
// gets part of a mesh.
Read decode(const std::vector<unsigned char>& bytes, std::uint64_t geometry, NavTiles& out, std::string& why) {
    out = {};
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "not a navigation mesh file";
        return Read::Damaged;
    }
    Reader r{bytes, sizeof kMagic};
    std::uint32_t version = 0, count = 0;
    std::uint64_t madeFrom = 0, sum = 0, size = 0;
    // These cannot run short: the size was checked against kHeaderSize above.
    r.get(version), r.get(count), r.get(madeFrom), r.get(sum), r.get(size);
    if (version != kVersion) {
        why = "made by another version of the game";
        return Read::Stale;
    }
    if (madeFrom != geometry) {
        why = "made from other geometry";
        return Read::Stale;
    }
    if (size != bytes.size() - kHeaderSize) {
        why = "its length is wrong";
        return Read::Damaged;
    }
    if (bodyHash(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize) != sum) {
        why = "its checksum does not match";
        return Read::Damaged;
    }
    float f[5];
    std::int32_t maxTiles = 0, maxPolys = 0;
    // Results can go unchecked because these reads and the next two all take 4 bytes: once one
    // fails, the rest fail too, and the check on maxTiles catches it.
    for (float& v : f) r.get(v);
    if (!r.get(maxTiles) || !r.get(maxPolys) || maxTiles <= 0 || maxPolys <= 0 || count > static_cast<std::uint32_t>(maxTiles)) {
        why = "its mesh settings are out of range";
        return Read::Damaged;
    }
    std::memcpy(out.params.orig, f, sizeof out.params.orig);
    out.params.tileWidth = f[3];
    out.params.tileHeight = f[4];
    out.params.maxTiles = maxTiles;
    out.params.maxPolys = maxPolys;
    out.tiles.resize(count);
    for (auto& t : out.tiles) {
        std::uint32_t n = 0;
        std::int32_t polys = 0;
        // A tile must at least hold Detour's header, which is read from its first bytes. The
        // remaining length is found by subtraction, so a huge n cannot overflow the sum.
        if (!r.get(n) || !r.get(polys) || n < sizeof(dtMeshHeader) || bytes.size() - r.at < n || polys < 0) {
            why = "a tile runs past the end of the file";
            out = {};
            return Read::Damaged;
        }
        t.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at), bytes.begin() + static_cast<std::ptrdiff_t>(r.at + n));
        t.polys = polys;
        r.at += n;
    }
    if (r.at != bytes.size()) {
        why = "it has bytes after the last tile";
        out = {};
        return Read::Damaged;
    }
    return Read::Ok;
}

Read load(const std::filesystem::path& file, std::uint64_t geometry, NavTiles& out, std::string& why) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        why = "there is no file";
        return Read::Missing;
    }
    if (size > kMaxFile) {
        why = "it is far too large";
        return Read::Damaged;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        why = "it cannot be read";
        return Read::Damaged;
    }
    return decode(bytes, geometry, out, why);
}

std::string save(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return ec.message();
    const std::filesystem::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        // The flush brings out a write error, such as a full disk, while the old file is still in
        // place.
        if (!o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) || !o.flush()) {
            o.close();
            std::filesystem::remove(tmp, ec);
            return "writing failed";
        }
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old file in one step. The process id in its name keeps two running games from
    // writing to the same one.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // A second error code, so that the removal does not overwrite the reason the rename
        // failed.
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return ec.message();
    }
    return "";
}

}  // namespace ds::navbake
