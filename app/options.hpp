#pragma once
#include <optional>
#include <string>

// What the command line asked for.
struct Options {
    bool headless = false;
    std::string script;
    std::string scene;
    std::string dataDir;
    std::string assetsDir;
    bool fresh = false;
    bool checkScenes = false;
    bool offline = false;
    std::string adFill;
    std::string screenshot;
    std::optional<long> frames;
    bool noVsync = false;
    int fpsCap = -1;  // 0 (none), 30 or 60 when given
    int verbosity = 0;          // -1 quiet (warnings up), 0 info, 1 debug
};

// Parses argv. Returns an exit code when the program should stop now (--help, a bad option).
std::optional<int> parseOptions(int argc, char** argv, Options& out);
