/*
 * Escapes each message to one printable line, sends it to standard output or standard error, and
 * keeps a copy for linesSinceMark(). write() drives this: it drops lines below the capture level,
 * escapes the rest, prints those that also reach the console level, then stores them. All settings
 * and kept lines live in one State, which has no lock and uses single-threaded sinks, so calls
 * must not overlap.
 */
#include "platform/core/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <memory>

namespace ds::log {
namespace {

struct State {
    std::shared_ptr<spdlog::logger> logger;  // debug and info
    std::shared_ptr<spdlog::logger> errors;  // warnings and errors
    std::vector<std::string> kept;
    bool echo = true;
    Level level = Level::Debug;
    Level console = Level::Info;

    State() {
        logger = std::make_shared<spdlog::logger>("dayshift", std::make_shared<spdlog::sinks::stdout_sink_st>());
        logger->set_pattern("[%l] %v");
        // spdlog would drop debug lines by default; both loggers let everything through because
        // write() does the filtering. Flushing at debug level pushes out every line at once.
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
        errors = std::make_shared<spdlog::logger>("dayshift-errors", std::make_shared<spdlog::sinks::stderr_sink_st>());
        errors->set_pattern("[%l] %v");
        errors->set_level(spdlog::level::debug);
        errors->flush_on(spdlog::level::debug);
    }
};

// Built on first use, so logging already works while other static objects are being constructed.
State& state() {
    static State s;
    return s;
}

spdlog::level::level_enum toSpd(Level l) {
    switch (l) {
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Length of the UTF-8 sequence at s[i] and its code point, or 0 when the bytes there are not one.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so neither
    // counts as a lead byte.
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F) || (c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F))
        return 0;
    // The lead byte gives its low bits and each later byte six more: C3 A9 starts as 3, then (3 <<
    // 6) | 0x29 gives U+00E9.
    cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
    return n;
}

}  // namespace

std::string printable(std::string_view text) {
    bool plain = true;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) {
            plain = false;
            break;
        }
    }
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c < 0x80) {
            out += fmt::format("\\x{:02x}", c);
            ++i;
        } else {
            char32_t cp = 0;
            const std::size_t n = utf8At(text, i, cp);
            if (n == 0) {
                // Only this one byte is escaped, so decoding picks up again at the next and a
                // valid character after it survives.
                out += fmt::format("\\x{:02x}", c);
                ++i;
            } else {
                if (cp <= 0x9F) out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));  // C1: a terminal's CSI
                else out.append(text.substr(i, n));
                i += n;
            }
        }
    }
    return out;
}

void write(Level level, std::string_view raw) {
    State& s = state();
    if (level < s.level) return;
    std::string text = printable(raw);
    // The text is passed as an argument, not as the format, so braces in it print as they are.
    if (s.echo && level >= s.console) (level >= Level::Warn ? s.errors : s.logger)->log(toSpd(level), "{}", text);
    // Dropping half at once spares shifting the whole list for every new line: at 200000 lines the
    // oldest 100000 go.
    if (s.kept.size() >= kMaxKeptLines) s.kept.erase(s.kept.begin(), s.kept.begin() + kMaxKeptLines / 2);
    s.kept.push_back(std::move(text));
}

// This is the live list, so a later write() or mark() changes what the caller sees.
const std::vector<std::string>& linesSinceMark() { return state().kept; }
void mark() { state().kept.clear(); }
void setEcho(bool on) { state().echo = on; }
void setLevel(Level level) { state().level = level; }
void setConsoleLevel(Level level) { state().console = level; }

}  // namespace ds::log
