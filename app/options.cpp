// CLI11 is slow to compile: it stays in this one file.
#include "options.hpp"

#include <CLI/CLI.hpp>

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Day Shift: a traffic warden's working days and a father's chores at home."};
    app.add_flag("--headless", o.headless, "Run without a window, exactly 1/60 s per frame");
    app.add_option("--script", o.script, "Follow an automation script (.play) and exit with its result")
        ->check(CLI::ExistingFile);
    app.add_option("--scene", o.scene, "Start in this scene (its name in the build list)");
    app.add_option("--data-dir", o.dataDir, "Folder of the saved settings (default: the user's data folder)");
    app.add_option("--assets", o.assetsDir, "Folder of the game's data (default: the one the game was built with)");
    app.add_flag("--fresh", o.fresh, "Start from empty saved settings (the old file is kept aside)");
    app.add_flag("--check-scenes", o.checkScenes, "Check every scene file and report every fault");
    app.add_option("--screenshot", o.screenshot, "Window build: write a PNG of the screen after the script or after --frames");
    app.add_flag("--offline", o.offline, "Behave as if the machine had no network connection");
    app.add_option("--ads", o.adFill, "Advert fill, e.g. \"all=empty\" or \"primary=ready,video=empty\"");
    app.add_flag("--verbose", o.verbose, "Print the debug lines too (each script command, per-frame notes)");
    long frames = 0;
    auto* f = app.add_option("--frames", frames, "Run this many frames (after the script, if any), then exit")
                  ->check(CLI::NonNegativeNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (f->count()) o.frames = frames;
    return std::nullopt;
}
