// Automation scripts (.play) as people write them by hand: the parser and every command's check.
#include <cstdint>
#include <cstddef>

#include "fuzz_support.hpp"
#include "platform/automation/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = ds::parseScript(fuzz::asText(data, size), "fuzz.play");
    for (const auto& e : r.errors) {
        if (e.message.empty()) __builtin_trap();
        (void)ds::formatScriptError("fuzz.play", e);
    }
    for (const auto& c : r.script.commands) (void)ds::checkScriptCommand(c);
    return 0;
}
