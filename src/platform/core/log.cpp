/*
 * Keeps log lines in memory and echoes the more important ones to standard output through spdlog.
 * One State, built on first use, holds the lines and the settings that write() consults.
 */
#include "platform/core/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <memory>

namespace ds::log {
namespace {

struct State {
    std::shared_ptr<spdlog::logger> logger;
    std::vector<std::string> kept;
    bool echo = true;
    Level level = Level::Debug;
    Level console = Level::Info;

    State() {
        logger = std::make_shared<spdlog::logger>("dayshift", std::make_shared<spdlog::sinks::stdout_sink_st>());
        logger->set_pattern("[%l] %v");
        // Set to debug so that spdlog drops nothing itself and write() alone decides.
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
    }
};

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

}  // namespace

void write(Level level, std::string_view text) {
    State& s = state();
    if (level < s.level) return;
    // Drops the oldest half at once, so the costly shift of the vector happens rarely rather than
    // on every line.
    if (s.kept.size() >= kMaxKeptLines) s.kept.erase(s.kept.begin(), s.kept.begin() + kMaxKeptLines / 2);
    s.kept.emplace_back(text);
    // Text goes in as an argument, so braces in it are not read as format fields.
    if (s.echo && level >= s.console) s.logger->log(toSpd(level), "{}", text);
}

const std::vector<std::string>& linesSinceMark() { return state().kept; }
void mark() { state().kept.clear(); }
void setEcho(bool on) { state().echo = on; }
void setLevel(Level level) { state().level = level; }
void setConsoleLevel(Level level) { state().console = level; }

}  // namespace ds::log
