#pragma once
// Automation scripts (.play files): one command per line, checked as a whole before any of it runs.
//
//   load Level1            # run frames until the scene is active
//   press Canvas/Panel/Play
//   wait 0.5
//   expect text @ScoreLabel "Score 10"
//
// `#` starts a comment outside quotes; tokens split on whitespace; "double quotes" keep spaces and
// take \" and \\. The verbs and their arguments are listed in scriptUsages().
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct ScriptCommand {
    int line = 0;      // 1-based
    std::string text;  // the line as written, trimmed
    // The command word; for the groups `expect`, `store` and `net` it includes the second word
    // ("expect text", "store set", "net online").
    std::string verb;
    std::vector<std::string> args;
    std::vector<bool> quoted;  // per arg: written in quotes, so never read as a range or tolerance
};

struct Script {
    std::string fileName;  // as shown in messages
    std::vector<ScriptCommand> commands;
};

struct ScriptError {
    int line = 0;
    std::string text;     // the line as written, trimmed
    std::string message;  // what is wrong with it
};

struct ScriptParseResult {
    Script script;
    std::vector<ScriptError> errors;  // every malformed line, in order
    bool ok() const { return errors.empty(); }
};

ScriptParseResult parseScript(std::string_view text, std::string fileName);

// Checks one command's verb and arguments; empty when it can run.
std::string checkScriptCommand(const ScriptCommand& command);

// "FILE:LINE: <line>: <message>"
std::string formatScriptError(const std::string& fileName, const ScriptError& error);

// One usage line per verb, "touch ID down|move|up X Y" and so on.
std::vector<std::string> scriptUsages();

// The key names `key` accepts, exactly as written.
const std::vector<std::string>& scriptKeyNames();

// Numbers as scripts write them: the whole token must parse; floats must be finite.
bool parseScriptInt(std::string_view token, int& out);
bool parseScriptFloat(std::string_view token, double& out);

// A numeric check: VALUE, VALUE ~TOL, or A..B (inclusive).
struct NumberCheck {
    double value = 0;
    bool hasTolerance = false;
    double tolerance = 0;
    bool isRange = false;
    double low = 0, high = 0;
    std::string text;  // as written, for messages: "3", "0.5 ~0.01", "1..3"
};
// Reads `args[at]` and an optional tolerance after it; *used says how many tokens it took. Empty
// on success, else what is wrong.
std::string parseNumberCheck(const ScriptCommand& command, std::size_t at, NumberCheck& out,
                             std::size_t* used = nullptr);
// True when the unquoted token has the form A..B with two numbers.
bool isRangeToken(std::string_view token);

}  // namespace ds
