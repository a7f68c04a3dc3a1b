/*
 * Bakes one TrueType font into a single-channel atlas and turns UTF-8 text into textured quads.
 * Baking fills the pixels and the per-character tables in Impl once; hasGlyph, lineHeight and
 * layout then only read them. Layout decodes the text, maps each code point to a slot shared by
 * the packed boxes and the glyph indices, places pens line by line, and aligns the finished block.
 * The fit test runs that same layout and compares its quads with the rectangle, and the size
 * search repeats the test at shrinking sizes.
 */
#include "platform/render/detail/font.hpp"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "platform/services/asset_paths.hpp"

namespace ds::render {

namespace {

struct RangeSpec {
    std::uint32_t first;
    int count;
};
// ASCII, Latin-1, Latin Extended-A and -B, Cyrillic, general punctuation (quotes, dashes, the
// ellipsis), and the euro, lira and rouble signs.
constexpr std::array<RangeSpec, 10> kRanges = {{
    {0x20, 0x5F}, {0xA0, 0x60}, {0x100, 0x80}, {0x180, 0xD0}, {0x400, 0x100},
    {0x2010, 0x18}, {0x20AC, 1}, {0x20BA, 1}, {0x20BD, 1},
    {0x2190, 4},  // the arrows of the arrow keys' hints
}};

}  // namespace

// The font bytes must live, unmoved, as long as info does: stb_truetype keeps a pointer into them,
// and layout still reads kerning through it long after baking.
struct FontAtlas::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    float bakeScale = 1;  // font units to baked pixels
    float ascent = 0, descent = 0, lineGap = 0;  // baked pixels
    struct Range {
        std::uint32_t first;
        int count;
        std::size_t offset;  // into chars / glyphIndex
    };
    std::vector<Range> ranges;
    std::vector<stbtt_packedchar> chars;
    std::vector<int> glyphIndex;  // font glyph of each packed char, for kerning

    // Gives the slot of a code point, or -1 outside the ranges. 'A' (0x41) lands in slot 0 + 0x21
    // = 33. A slot does not prove the font has the character, so callers also check glyphIndex for
    // 0.
    int find(std::uint32_t cp) const {
        for (const Range& r : ranges)
            if (cp >= r.first && cp < r.first + static_cast<std::uint32_t>(r.count)) return static_cast<int>(r.offset + (cp - r.first));
        return -1;
    }
};

// The build copies the font into its asset folder, so the game (and the web build's data
// package) carries it instead of reading the system's fonts.
std::string FontAtlas::defaultFontPath() {
    if (auto p = findAsset("fonts/DejaVuSans.ttf")) return p->string();
    return "fonts/DejaVuSans.ttf";  // names the missing file in the error
}

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
FontAtlas::~FontAtlas() = default;

// Each failure goes through fail, which fills *error if there is one and returns null; the
// half-built atlas is freed on the way out.
std::unique_ptr<FontAtlas> FontAtlas::bake(const std::string& ttfPath, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<FontAtlas> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<FontAtlas> f(new FontAtlas());
    Impl& m = *f->impl_;
    {
        std::ifstream in(ttfPath, std::ios::binary);
        if (!in) return fail(fmt::format("{}: cannot read the font file", ttfPath));
        m.ttf.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Index 0 picks the first font when the file is a collection; a plain font file gives offset
    // 0.
    const int offset = stbtt_GetFontOffsetForIndex(m.ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&m.info, m.ttf.data(), offset))
        return fail(fmt::format("{}: not a TrueType font", ttfPath));

    f->pixels_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    std::size_t total = 0;
    for (const RangeSpec& r : kRanges) {
        // Offsets are running totals: the first range starts at slot 0, the second at 95, the
        // third at 95 + 96 = 191.
        m.ranges.push_back({r.first, r.count, total});
        total += static_cast<std::size_t>(r.count);
    }
    // Sized in full before the loop below takes pointers into it; growing it later would leave the
    // packer writing to freed memory.
    m.chars.resize(total);
    std::vector<stbtt_pack_range> ranges;
    for (const auto& r : m.ranges) {
        stbtt_pack_range pr{};
        pr.font_size = STBTT_POINT_SIZE(kBakedPixels);  // the em square, as font sizes are meant
        pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
        pr.num_chars = r.count;
        pr.chardata_for_range = &m.chars[r.offset];
        ranges.push_back(pr);
    }
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows, and the 1 pixel of padding keeps filtered sampling from
    // picking up a neighbouring glyph.
    if (!stbtt_PackBegin(&pc, f->pixels_.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr))
        return fail(fmt::format("{}: cannot start packing the glyph atlas", ttfPath));
    const int packed = stbtt_PackFontRanges(&pc, m.ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    // Ended before the result is checked, so the packer's own memory is released on failure too.
    stbtt_PackEnd(&pc);
    if (!packed) return fail(fmt::format("{}: the glyphs do not fit a {}x{} atlas at {} px", ttfPath, kAtlasSize, kAtlasSize, kBakedPixels));

    // The same em-based scale the packer was given, so line metrics and kerning match the baked
    // glyphs.
    m.bakeScale = stbtt_ScaleForMappingEmToPixels(&m.info, kBakedPixels);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&m.info, &asc, &desc, &gap);
    m.ascent = static_cast<float>(asc) * m.bakeScale;
    // Negative for a usual font, as it lies below the baseline; that is why lineHeight subtracts
    // it.
    m.descent = static_cast<float>(desc) * m.bakeScale;
    m.lineGap = static_cast<float>(gap) * m.bakeScale;
    m.glyphIndex.resize(total);
    for (const auto& r : m.ranges)
        for (int i = 0; i < r.count; ++i)
            m.glyphIndex[r.offset + static_cast<std::size_t>(i)] = stbtt_FindGlyphIndex(&m.info, static_cast<int>(r.first) + i);
    return f;
}

// Index 0 is the font's "missing glyph", so a code point inside a range can still be absent.
bool FontAtlas::hasGlyph(std::uint32_t cp) const {
    const int i = impl_->find(cp);
    return i >= 0 && impl_->glyphIndex[static_cast<std::size_t>(i)] != 0;
}

// Counts slots, including those whose character the font lacks.
std::size_t FontAtlas::glyphCount() const { return impl_->chars.size(); }

float FontAtlas::lineHeight(float pixelSize) const {
    const Impl& m = *impl_;
    return (m.ascent - m.descent + m.lineGap) * pixelSize / kBakedPixels;
}

// Reads the sequence length from the lead byte, then shifts in six bits per continuation byte: C3
// A9 gives 0x03 << 6 | 0x29 = 0xE9.
std::vector<std::uint32_t> decodeUtf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Length 0 is a byte that cannot start a sequence; the second test catches one cut off by
        // the end of the text and keeps the reads below in bounds.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc >> 6) != 0x2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips just the lead byte, so the byte that broke the sequence is read again: C3 41
            // gives U+FFFD, then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::vector<GlyphQuad> FontAtlas::layout(std::string_view utf8, const Rect& rect, float pixelSize, TextAlignment align) const {
    std::vector<GlyphQuad> out;
    // Written as a negation so that NaN is rejected along with zero and negative sizes.
    if (!(pixelSize > 0) || !std::isfinite(pixelSize)) return out;
    const Impl& m = *impl_;
    const float s = pixelSize / kBakedPixels;
    // Zero stands for no wrapping, used when the rectangle has no width.
    const float maxWidth = rect.size.x > 0 ? rect.size.x + 0.5f : 0;  // half a pixel of slack: exact fits stay on one line
    const int question = m.find('?');

    struct Placed {
        int ch;
        float x;  // pen position within the line
        bool space;
    };
    struct Line {
        std::vector<Placed> glyphs;
        float width = 0;
    };
    // Starts with one line so lines.back() is valid from the first character on.
    std::vector<Line> lines(1);
    float pen = 0;
    int prev = -1;
    int lastSpace = -1;
    auto advance = [&](int ch) { return m.chars[static_cast<std::size_t>(ch)].xadvance * s; };
    // Measures to the last visible glyph, so trailing spaces do not push centred or right-aligned
    // lines off.
    auto finish = [&](Line& l) {
        l.width = 0;
        for (auto it = l.glyphs.rbegin(); it != l.glyphs.rend(); ++it)
            if (!it->space) {
                l.width = it->x + advance(it->ch);
                break;
            }
    };

    for (std::uint32_t cp : decodeUtf8(utf8)) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            finish(lines.back());
            lines.emplace_back();
            pen = 0;
            prev = -1;
            lastSpace = -1;
            continue;
        }
        if (cp == '\t') cp = ' ';
        int ch = m.find(cp);
        if (ch < 0 || m.glyphIndex[static_cast<std::size_t>(ch)] == 0) ch = question;
        if (ch < 0) continue;
        // Kerning moves the pen before the width test, so the test sees where the glyph would
        // really land. A newline clears prev, so no pair is kerned across it.
        if (prev >= 0)
            pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&m.info, m.glyphIndex[static_cast<std::size_t>(prev)],
                                                                m.glyphIndex[static_cast<std::size_t>(ch)])) * m.bakeScale * s;
        Line& line = lines.back();
        const bool space = cp == ' ';
        // Only a visible glyph can force a break, and only if the line holds a space. A word wider
        // than the rectangle stays whole and sticks out, which fits then reports.
        if (!space && maxWidth > 0 && pen + advance(ch) > maxWidth && lastSpace >= 0) {
            // Break at the last space: what follows it starts the next line.
            Line next;
            const std::size_t from = static_cast<std::size_t>(lastSpace) + 1;
            // The pen position that becomes the new line's zero. With 10 px advances and a 45 px
            // width, "ab cd" overflows at 'd' (40 + 10 > 45.5): 'c' moves from 30 to 0 and the pen
            // from 40 to 10.
            const float shift = from < line.glyphs.size() ? line.glyphs[from].x : pen;
            for (std::size_t i = from; i < line.glyphs.size(); ++i) next.glyphs.push_back({line.glyphs[i].ch, line.glyphs[i].x - shift, false});
            // Cuts the breaking space off as well as the glyphs that were moved.
            line.glyphs.resize(static_cast<std::size_t>(lastSpace));
            finish(line);
            pen -= shift;
            lastSpace = -1;
            lines.push_back(std::move(next));
        }
        Line& cur = lines.back();
        // An index into the current line's glyphs, so it must be taken before the push and reset
        // whenever a new line starts.
        if (space) lastSpace = static_cast<int>(cur.glyphs.size());
        cur.glyphs.push_back({ch, pen, space});
        pen += advance(ch);
        prev = ch;
    }
    finish(lines.back());

    const float lh = lineHeight(pixelSize);
    // The last line has no gap beneath it, so one gap is taken off before centring or bottom
    // alignment.
    const float blockH = lh * static_cast<float>(lines.size()) - m.lineGap * s;
    const int a = static_cast<int>(align);
    // Treats the alignment as row * 3 + column: 5 gives row 1, column 2, the middle right.
    const int col = a % 3, row = a / 3;
    float top = rect.min.y;
    if (row == 1) top += (rect.size.y - blockH) * 0.5f;
    else if (row == 2) top += rect.size.y - blockH;

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = rect.min.x;
        if (col == 1) x += (rect.size.x - line.width) * 0.5f;
        else if (col == 2) x += rect.size.x - line.width;
        // Whole pixels keep the glyphs sharp at their baked size.
        x = std::round(x);
        // Each baseline is rounded from the exact line height, so rounding errors do not add up
        // down the block.
        const float baseline = std::round(top + m.ascent * s + lh * static_cast<float>(li));
        for (const Placed& p : line.glyphs) {
            if (p.space) continue;
            const stbtt_packedchar& c = m.chars[static_cast<std::size_t>(p.ch)];
            if (c.x1 <= c.x0) continue;  // nothing to draw
            GlyphQuad q;
            q.p0 = Vec2(x + p.x + c.xoff * s, baseline + c.yoff * s);
            q.p1 = Vec2(x + p.x + c.xoff2 * s, baseline + c.yoff2 * s);
            q.uv0 = Vec2(c.x0, c.y0) / static_cast<float>(kAtlasSize);
            q.uv1 = Vec2(c.x1, c.y1) / static_cast<float>(kAtlasSize);
            out.push_back(q);
        }
    }
    return out;
}

// Checks the quads actually drawn, so spaces never count and text without visible glyphs fits. The
// pixel of slack absorbs the rounding in layout.
bool FontAtlas::fits(std::string_view utf8, const Rect& rect, float pixelSize) const {
    constexpr float kSlack = 1;
    // A glyph's ink may start a little left of its pen (the bearing of a "J" or a "j"): that is
    // how the font sets it, not the text running out of its box, so "Ja" keeps its size.
    const float sideSlack = std::max(kSlack, pixelSize * 0.1f);
    for (const GlyphQuad& q : layout(utf8, rect, pixelSize, TextAlignment::UpperLeft))
        if (q.p0.x < rect.min.x - sideSlack || q.p0.y < rect.min.y - kSlack || q.p1.x > rect.max().x + sideSlack ||
            q.p1.y > rect.max().y + kSlack)
            return false;
    return true;
}

// Steps down by 8% until the text fits, as in 20, 18.4, 16.9. The last step is clamped to
// minPixelSize, which is returned even if the text still does not fit.
float FontAtlas::fitSize(std::string_view utf8, const Rect& rect, float pixelSize, float minPixelSize) const {
    if (!(rect.size.x > 0 && rect.size.y > 0) || utf8.empty()) return pixelSize;
    float px = pixelSize;
    while (px > minPixelSize && !fits(utf8, rect, px)) px = std::max(minPixelSize, px * 0.92f);
    return px;
}

}  // namespace ds::render
