/*
 * Converts alignments from and to their scene-file form, and stores a label's text with a counter
 * that moves only when the text really changes.
 */
#include "platform/ui/text.hpp"

#include <array>

namespace ds {

namespace {
// Indexed by the enum's value, so the order must match TextAlignment: MiddleCenter is 4 in both.
constexpr std::array<const char*, 9> kAlignNames = {
    "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight",
};
}

const char* alignmentName(TextAlignment a) {
    auto i = static_cast<std::size_t>(a);
    return i < kAlignNames.size() ? kAlignNames[i] : "?";
}

std::string ValueTraits<TextAlignment>::from(const Value& v, TextAlignment& out) {
    if (auto s = v.as<std::string>()) {
        // The match is exact, case included. The comma expression sets out and returns the empty
        // string, which means success.
        for (std::size_t i = 0; i < kAlignNames.size(); ++i)
            if (*s == kAlignNames[i]) return out = static_cast<TextAlignment>(i), "";
        return "unknown alignment \"" + *s + "\" (UpperLeft .. LowerRight)";
    }
    // The range is checked before the cast: 8 gives LowerRight, while 9 or -1 returns an error and
    // leaves out untouched.
    if (auto p = v.as<int>()) {
        if (*p < 0 || *p >= static_cast<int>(kAlignNames.size())) return "alignment index out of range 0..8";
        return out = static_cast<TextAlignment>(*p), "";
    }
    return "expected an alignment name such as \"MiddleCenter\"";
}

void Text::describe(ClassInfo<Text>& c) {
    c.inherits<Behaviour>()
        .property("text", &Text::textValue, &Text::setText)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bestFit", &Text::bestFit)
        .field("minFontSize", &Text::minFontSize)
        .method("SetText", &Text::setText);
}
DS_REGISTER(Text)

void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    ++changes_;
}

void Text::setTextFrom(std::string_view t) {
    if (t == text_) return;
    // Copies the characters, so the caller may reuse its buffer afterwards.
    text_.assign(t);
    ++changes_;
}

}  // namespace ds
