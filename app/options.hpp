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
    bool verbose = false;
};

// Parses argv. Returns an exit code when the program should stop now (--help, a bad option).
std::optional<int> parseOptions(int argc, char** argv, Options& out);
