// CLI11 is slow to compile: it stays in this one file.
#include "options.hpp"

#include <CLI/CLI.hpp>

#include <charconv>

#include "platform/core/log.hpp"

namespace {

// "--frames ten" and "--frames -5" say what was wrong in words a player reads, not the parser's.
std::optional<long> parseFrames(const std::string& text, std::string& why) {
    long n = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces, takes no plus sign and stops at the first character it cannot
    // use, so p shows whether the whole text was read.
    auto [p, ec] = std::from_chars(text.data(), end, n);
    // Tested before the general case below, which is true for this error too and would call a
    // number such as 99999999999999999999 not whole.
    if (ec == std::errc::result_out_of_range) {
        why = "--frames: " + text + " is too many frames";
        return std::nullopt;
    }
    // "12x" reads as 12 without an error but leaves p at the x; empty text fails with
    // invalid_argument.
    if (ec != std::errc() || p != end) {
        why = "--frames: expected a whole number of frames (0 or more), got \"" + text + "\"";
        return std::nullopt;
    }
    // from_chars accepts a minus sign, so "-5" gets this far as a valid number.
    if (n < 0) {
        why = "--frames: the number of frames cannot be negative (got " + text + ")";
        return std::nullopt;
    }
    return n;
}

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Day Shift: a traffic warden's working days and a father's chores at home.\n"
                 "Quit with the window's close button or Ctrl+C. Exit codes: 0 fine, 1 a script's expectation or\n"
                 "the game failed (no window, the saved settings locked), 2 a bad option, script or scene file."};
    // Each option is bound by reference: parse() writes straight into o, and an option that is not
    // given keeps its default from Options.
    app.add_flag("--headless", o.headless, "Run without a window, exactly 1/60 s per frame");
    app.add_option("--script", o.script, "Follow an automation script (.play) and exit with its result; "
                                         "runs on a scratch data folder unless --data-dir is given")
        ->check(CLI::ExistingFile);
    app.add_option("--scene", o.scene, "Start in this scene (its name in the build list)");
    app.add_option("--data-dir", o.dataDir, "Folder of the saved settings (default: the user's data folder)");
    app.add_option("--assets", o.assetsDir, "Folder of the game's data (default: the one the game was built with)");
    app.add_flag("--fresh", o.fresh, "Start from empty saved settings (the old file is kept aside)");
    app.add_flag("--check-scenes", o.checkScenes, "Check every scene file and report every fault");
    app.add_option("--screenshot", o.screenshot, "Window build: write a PNG of the screen after the script or after --frames");
    app.add_flag("--offline", o.offline, "Behave as if the machine had no network connection");
    app.add_option("--ads", o.adFill, "Advert fill, e.g. \"all=empty\" or \"primary=ready,video=empty\"");
    // Kept as text so that parseFrames words the errors; bound to a long, "ten" would be refused
    // by CLI11 in its own words.
    std::string frames;
    auto* f = app.add_option("--frames", frames, "Run this many frames (after the script, if any), then exit");
    app.add_flag("--no-vsync", o.noVsync, "Window build: draw frames as fast as they come (with --frames: print frame times)");
    // The check runs only on a given value, so the default of -1 survives and main can tell "not
    // given" from 0, no cap.
    app.add_option("--fps-cap", o.fpsCap, "Window build: cap the frame rate at 30 or 60, 0 for none (default: the saved setting)")
        ->check(CLI::IsMember({0, 30, 60}));
    bool quiet = false, verbose = false;
    auto* q = app.add_flag("-q,--quiet", quiet, "Print only warnings and errors");
    app.add_flag("-v,--verbose", verbose, "Print debug lines too")->excludes(q);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help as an exception with exit code 0; app.exit prints the help text and
        // returns that code.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        // One line, in the log's form, with whatever the player typed shown escaped.
        ds::log::error("{}; dayshift --help lists the options", e.what());
        return 2;
    }
    // Without the option o.frames stays empty, which differs from 0: in main, "--frames 0" runs no
    // frames but still keeps the demo from starting.
    if (f->count()) {
        std::string why;
        o.frames = parseFrames(frames, why);
        if (!o.frames) {
            ds::log::error("{}", why);
            return 2;
        }
    }
    // quiet and verbose are never both set here, since excludes makes that pair a parse error.
    o.verbosity = quiet ? -1 : verbose ? 1 : 0;
    return std::nullopt;
}
