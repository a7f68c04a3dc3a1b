#pragma once
// The platform log. Every diagnostic line of the game goes through here: debug and info lines to
// standard output, warnings and errors to standard error, and the automation driver reads back
// what was written since its last mark. Each message is one line whatever it quotes: bytes that a
// terminal would act on (an ESC from a script file, a newline in a file name) are shown escaped.
#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ds::log {

enum class Level { Debug, Info, Warn, Error };

void write(Level level, std::string_view text);

// The text with control characters, C1 controls and bytes that are not UTF-8 written as \n, \t,
// \r or \xNN (\u0080..\u009f for C1); everything else, accented and Cyrillic letters too, kept.
std::string printable(std::string_view text);

template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) { write(Level::Debug, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void info(fmt::format_string<A...> f, A&&... a) { write(Level::Info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) { write(Level::Warn, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) { write(Level::Error, fmt::format(f, std::forward<A>(a)...)); }

// Lines written since the last mark() (or since start), oldest first, text only.
const std::vector<std::string>& linesSinceMark();
void mark();
// Lines kept since the mark are capped; the oldest go first.
inline constexpr std::size_t kMaxKeptLines = 200000;

// Printing to standard output (on by default). Capture for linesSinceMark() is always on.
void setEcho(bool on);
// Lowest level that is printed and captured.
void setLevel(Level level);
// Lowest level that is printed (default Info); capture still follows setLevel. The app's -q and -v.
void setConsoleLevel(Level level);

}  // namespace ds::log
