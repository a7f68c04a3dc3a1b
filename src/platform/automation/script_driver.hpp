#pragma once
// Runs automation scripts against a world: `dayshift --headless --script FILE.play`, the tests,
// the demos and the acceptance checks.
//
// Exit codes: 0 every command ran and every expectation held; 1 the first failure (logged as
// "FILE:LINE: <line>: <what was found>", nothing after it runs); 2 a malformed script (every bad
// line logged, nothing runs). Only load, wait and frames run frames, each through the host.
// Each command is logged at debug level before it runs; `echo TEXT` logs "echo: TEXT" at info, so
// narration never satisfies an `expect log` of the same words.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/automation/automation_host.hpp"
#include "platform/automation/script.hpp"

namespace ds {

class ScriptDriver {
public:
    static constexpr int kLoadFrameLimit = 600;
    static constexpr int kFramesPerSecond = 60;

    ScriptDriver(World& world, AutomationHost& host) : world_(world), host_(host) {}

    // 0, 1 or 2 as above. A script that did not come from parseScript is checked first.
    int run(const Script& script);

    // Frames run through the host by this driver so far.
    std::uint64_t framesRun() const { return frames_; }

private:
    World& world_;
    AutomationHost& host_;
    std::uint64_t frames_ = 0;
};

// Parses, logs every malformed line, runs.
int runScript(World& world, AutomationHost& host, std::string_view text, std::string fileName);
// The same for a file; an unreadable file gives 2. Messages name the file as given.
int runScriptFile(World& world, AutomationHost& host, const std::filesystem::path& file);

}  // namespace ds
