#pragma once
// A text label on the canvas. The renderer re-lays the glyphs out only when changeCount() moves.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.hpp"

namespace ds {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
const char* alignmentName(TextAlignment a);

// Scene files name the alignment ("MiddleCenter"); an int index is taken too.
template <>
struct ValueTraits<TextAlignment> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, TextAlignment& out);
    static Value to(TextAlignment a) { return alignmentName(a); }
};

class Text : public Behaviour {
    DS_CLASS(Text)

    Color color{0, 0, 0, 1};
    float fontSize = 24;  // in reference pixels of the canvas
    TextAlignment alignment = TextAlignment::MiddleCenter;
    // A text too long for its box wraps and, if it still does not fit, is drawn smaller, down to
    // minFontSize (reference pixels); bestFit off draws it at fontSize whatever its length.
    bool bestFit = true;
    float minFontSize = 12;

    // Assigning the text it already shows changes nothing (no re-layout).
    void setText(std::string t);
    // The same from characters held elsewhere (a buffer a counter was formatted into): nothing
    // is allocated when the text is unchanged, as it is in most frames of a ticking counter.
    void setTextFrom(std::string_view t);
    const std::string& text() const { return text_; }
    // Real changes of the text so far.
    std::uint64_t changeCount() const { return changes_; }

private:
    std::string textValue() const { return text_; }
    std::string text_;
    std::uint64_t changes_ = 0;
};

}  // namespace ds
