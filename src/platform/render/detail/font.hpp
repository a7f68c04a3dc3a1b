#pragma once
// The UI font: one glyph atlas baked from a TrueType file (ASCII, Latin-1, Latin Extended-A/B,
// Cyrillic and common punctuation at a 32 px em into 1024 x 1024), and text layout in screen
// pixels. A font size is the em square's height, as in other UI tools.
// No GL here: the renderer uploads pixels(); tests lay text out without a display.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/canvas.hpp"
#include "platform/ui/text.hpp"

namespace ds::render {

struct GlyphQuad {
    Vec2 p0, p1;    // screen pixels, top-left and bottom-right
    Vec2 uv0, uv1;  // atlas coordinates, 0..1
};

class FontAtlas {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr float kBakedPixels = 32;
    static std::string defaultFontPath();  // DejaVu Sans, from the game's assets (fonts/)

    // Null and *error naming the file when it cannot be read or does not fit the atlas.
    static std::unique_ptr<FontAtlas> bake(const std::string& ttfPath, std::string* error = nullptr);
    ~FontAtlas();

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // one byte of coverage each
    bool hasGlyph(std::uint32_t codepoint) const;
    std::size_t glyphCount() const;

    // Lays the UTF-8 text out in rect at pixelSize, breaking lines at spaces to fit the width and
    // at '\n'. Characters the atlas lacks show as '?'. Lines that do not fit the height overflow.
    std::vector<GlyphQuad> layout(std::string_view utf8, const Rect& rect, float pixelSize, TextAlignment align) const;
    float lineHeight(float pixelSize) const;
    // The largest size up to pixelSize at which the text, laid out as above, stays inside rect
    // (wrapped lines within its height, no word wider than it); never below minPixelSize.
    float fitSize(std::string_view utf8, const Rect& rect, float pixelSize, float minPixelSize) const;
    bool fits(std::string_view utf8, const Rect& rect, float pixelSize) const;

private:
    struct Impl;
    FontAtlas();
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint8_t> pixels_;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<std::uint32_t> decodeUtf8(std::string_view s);

}  // namespace ds::render
