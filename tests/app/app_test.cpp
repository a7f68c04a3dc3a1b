// The dayshift executable as a player or a script sees it: exit codes, refusals, saved state
// surviving a restart of the process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "platform/services/settings_store.hpp"

namespace fs = std::filesystem;
// Runs the built executable as a child process and judges it by its exit status, its captured
// output and the files it leaves behind. The dayshift() helper spawns one run and waits for it, so
// the runs of a test follow each other and share state only through the files on disk. The fixture
// gives every test its own scratch folder for scripts and data. Settings for a run that are not
// options travel through this process's environment, which the spawn hands on through environ;
// POSIX leaves that variable for the program to declare. Stores opened directly in the tests
// prepare or inspect what a run reads and writes.
extern char** environ;

namespace {

// The status is the exit code, 128 plus the signal number for a killed run, or -1 when the process
// could not be spawned. The member order matters, because results are built by position.
struct RunResult {
    int status;
    std::string output;  // standard output and error together, unless split
    std::string errors;  // standard error, when split
};

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Blocks until the child ends, with no time limit. Output goes to files instead of pipes, so a
// talkative child cannot stall on a full pipe while nobody reads. The process id in the names
// keeps test processes running side by side apart, but two calls within one process would share
// the files and must not overlap.
RunResult dayshift(std::vector<std::string> args, bool split = false) {
    const fs::path out = fs::temp_directory_path() / ("ds-app-out-" + std::to_string(::getpid()));
    const fs::path err = fs::temp_directory_path() / ("ds-app-err-" + std::to_string(::getpid()));
    std::vector<std::string> full = {DS_DAYSHIFT};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `full`, so that vector must not change or go away
    // before the spawn. The list has to end with a null.
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so descriptor 1 already leads to the file
    // when 2 is copied from it. The copy shares one file position, which makes the two streams
    // interleave; opening the same file twice would let them overwrite each other.
    if (split) posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    // The path is taken as it stands, without a search of PATH. The environment is the one in
    // force at this moment, so changes for a run must be made before the call.
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns the error number itself. The -1 lies outside the 0 to 255 of real exit
    // codes, so it fails a test's status check.
    if (rc != 0) return {-1, "spawn failed"};
    int st = 0;
    waitpid(pid, &st, 0);
    // A run ended by signal 11 gives 128 + 11 = 139, as in a shell, and cannot pass for one of the
    // small exit codes the tests expect. Both files have to be read here, before they are removed.
    RunResult r{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), readAll(out), split ? readAll(err) : ""};
    fs::remove(out);
    // Without the split this file was not created by the run; removing a missing path is no error.
    fs::remove(err);
    return r;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests in parallel processes out of each
        // other's folders. A leftover folder of the same name is cleared first, so no test starts
        // on old data.
        dir_ = fs::temp_directory_path() / ("ds-app-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the path reaches a run.
    std::string script(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Only names the folder. Creating it is left to the run or the store, which lets a test check
    // that a refused start did not make it.
    std::string data() const { return (dir_ / "data").string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(AppTest, ScriptResultsAreTheExitStatus) {
    struct Case {
        const char* name;
        const char* text;
        int status;
        const char* said;
    };
    // The same check passes after 1.1 seconds and fails after 0.5. Script lines count from 1, so
    // the failing second line is reported as 2. A failed expectation is status 1, a line that is
    // no command is status 2.
    const Case cases[] = {
        {"passes", "expect scene \"Engine Demo\"\nwait 1.1\nexpect active Street/Lamp\n", 0, "all 3 commands ran"},
        {"fails", "wait 0.5\nexpect active Street/Lamp\n", 1, "fails.play:2: expect active Street/Lamp"},
        {"malformed", "wait\nexpect active Street/Lamp\nfly away\n", 2, "malformed.play:3: fly away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script file takes the case's name because the expected messages quote it, as in
        // "fails.play:2".
        RunResult r = dayshift({"--headless", "--fresh", "--data-dir", data(), "--scene", "Engine Demo", "--script",
                                script(std::string(c.name) + ".play", c.text)});
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
}

// Three runs on one folder: the first writes, the second must read both values back, and the third
// starts fresh and must see no cash, while the old store stays in the folder under a new name.
TEST_F(AppTest, SavedSettingsSurviveARestartAndFreshKeepsTheOldFile) {
    EXPECT_EQ(dayshift({"--headless", "--data-dir", data(), "--script", script("a.play", "store set Cash 300\nstore setf GoodBad 0.25\n")}).status, 0);
    RunResult again = dayshift({"--headless", "--data-dir", data(), "--script",
                          script("b.play", "expect store Cash 300\nexpect store GoodBad 0.25\n")});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(dayshift({"--headless", "--fresh", "--data-dir", data(), "--script", script("c.play", "expect nostore Cash\n")}).status, 0);
    bool kept = false;
    // The flag is carried through the whole loop because directory entries come in no fixed order.
    for (auto& e : fs::directory_iterator(data())) kept = kept || e.path().filename().string().find("before-fresh") != std::string::npos;
    EXPECT_TRUE(kept);
}

TEST_F(AppTest, ASecondInstanceOnTheSameDataFolderIsRefused) {
    std::string err;
    // This process plays the first instance. The store must stay open until the run below has
    // ended, since it is what makes the folder count as in use.
    auto held = ds::SettingsStore::open(data(), {}, &err);
    ASSERT_TRUE(held) << err;
    RunResult r = dayshift({"--headless", "--data-dir", data(), "--frames", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("already running"), std::string::npos) << r.output;
}

TEST_F(AppTest, AFaultySceneIsNeverStarted) {
    const std::string assets = std::string(DS_TEST_FIXTURES) + "/app/broken";
    RunResult check = dayshift({"--check-scenes", "--assets", assets});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.output.find("scenes/broken.json: Clock: DemoClock.nextScene: expected a string, got an integer"),
              std::string::npos)
        << check.output;
    // The checker and a normal start have to agree: both end with 2, and the start names the scene
    // it would not run.
    RunResult start = dayshift({"--headless", "--assets", assets, "--data-dir", data(), "--frames", "10"});
    EXPECT_EQ(start.status, 2);
    EXPECT_NE(start.output.find("scene \"Broken\" was not started"), std::string::npos) << start.output;
    EXPECT_EQ(dayshift({"--headless", "--data-dir", data(), "--scene", "Nowhere", "--frames", "1"}).status, 2);
    EXPECT_EQ(dayshift({"--help"}).status, 0);
}

TEST_F(AppTest, TheDemoNeverTouchesThePlayersProgress) {
    // The player's store where the game looks by default, mid-way through the Warden mode.
    const fs::path xdg = dir_ / "xdg";
    {
        // The inner block closes the store before the run starts; left open, it would hold the
        // folder as a running instance does.
        std::string err;
        auto player = ds::SettingsStore::open(xdg / "dayshift", {}, &err);
        ASSERT_TRUE(player) << err;
        player->setInt("TCurentLevel", 5);
        player->setInt("Cash", 1234);
        player->save();
    }
    const char* before = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards
    // `before` serves only to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    // With neither a script nor a data folder this is the demo tour. It could find the player's
    // store through XDG_DATA_HOME, which is why that points at the prepared one.
    RunResult r = dayshift({"--headless"});
    if (before) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.status, 0) << r.output;  // the tour starts from the first level, whatever was saved
    EXPECT_NE(r.output.find("tour over"), std::string::npos) << r.output;
    std::string err;
    // Opened only after the run has ended, and read from disk, so these are the values the tour
    // left there.
    auto player = ds::SettingsStore::open(xdg / "dayshift", {}, &err);
    ASSERT_TRUE(player) << err;
    EXPECT_EQ(player->getInt("TCurentLevel"), 5);
    EXPECT_EQ(player->getInt("Cash"), 1234);
}

namespace {
// Sets an environment variable for one scope (null unsets it).
class ScopedEnv {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the string
    // literals used here do. The old value is copied, since setenv may invalidate what getenv
    // returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Objects in one scope are destroyed in reverse order, so nested changes to the same variable
    // unwind correctly. An early return from a failed ASSERT restores it too.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> old_;
};
}  // namespace

TEST_F(AppTest, ANewcomersMistakesGetAReadableLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const std::string d = data();
    const Case cases[] = {
        {{"--headless", "--data-dir", d, "--frames", "ten"}, 2, "--frames: expected a whole number of frames (0 or more), got \"ten\""},
        {{"--headless", "--data-dir", d, "--frames", "-5"}, 2, "--frames: the number of frames cannot be negative"},
        {{"--headless", "--data-dir", d, "--scene", "Nowhere", "--frames", "1"}, 2,
         "\"Nowhere\" is not in the build list; the scenes are \"Splash\", \"TrafficSplash\", \"Main Menu\""},
        {{"--headless", "--data-dir", d, "--assets", (dir_ / "no-such-folder").string()}, 2, "no-such-folder does not exist"},
        {{"--headless", "--data-dir", d, "--screenshot", (dir_ / "a.png").string()}, 2, "cannot be used with --headless"},
        {{"-q", "-v"}, 2, "excludes"},
    };
    for (const Case& c : cases) {
        // The trace shows the last argument, so each case needs at least one.
        SCOPED_TRACE(c.args.back());
        RunResult r = dayshift(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir_ / "a.png"));

    // The console's level: the analytics start line is a debug line, -q keeps even info lines out.
    const std::string play = script("q.play", "frames 1\n");
    RunResult normal = dayshift({"--headless", "--data-dir", d, "--script", play});
    RunResult verbose = dayshift({"-v", "--headless", "--data-dir", d, "--script", play});
    RunResult quiet = dayshift({"-q", "--headless", "--data-dir", d, "--script", play});
    EXPECT_EQ(normal.output.find("no property identifier"), std::string::npos) << normal.output;
    EXPECT_NE(verbose.output.find("no property identifier"), std::string::npos) << verbose.output;
    EXPECT_NE(normal.output.find("[info]"), std::string::npos) << normal.output;
    EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.status, 0) << quiet.output;
}

TEST_F(AppTest, AScriptWithoutADataFolderNeverTouchesThePlayersProgress) {
    const fs::path xdg = dir_ / "xdg";
    {
        std::string err;
        auto player = ds::SettingsStore::open(xdg / "dayshift", {}, &err);
        ASSERT_TRUE(player) << err;
        player->setInt("Cash", 1234);
        player->save();
    }
    ScopedEnv home("XDG_DATA_HOME", xdg.c_str());
    // The script has to find no cash although the player's store holds 1234, and its own 7 must
    // not land there either.
    RunResult r = dayshift({"--headless", "--script", script("s.play", "expect nostore Cash\nstore set Cash 7\n")});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string err;
    auto player = ds::SettingsStore::open(xdg / "dayshift", {}, &err);
    ASSERT_TRUE(player) << err;
    EXPECT_EQ(player->getInt("Cash"), 1234);
}

TEST_F(AppTest, ADisplayThatDoesNotAnswerIsRefusedNotDrawnOffScreen) {
    // With the Wayland display and the driver choice unset, the run is left with the X display
    // that does not answer.
    ScopedEnv x("DISPLAY", ":65001"), wl("WAYLAND_DISPLAY", nullptr), drv("SDL_VIDEODRIVER", nullptr);
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");  // the X libraries keep theirs
    // The steady clock is not moved by changes to the system time, so the measured span is real.
    const auto t0 = std::chrono::steady_clock::now();
    RunResult r = dayshift({"--data-dir", data()});
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("window: no display answered (DISPLAY=:65001)"), std::string::npos) << r.output;
    EXPECT_LT(secs, 20.0) << "the refusal is at once, not after a run";
}

// A start that is refused says why in one line on standard error and leaves no data folder and no
// store behind: every check runs before the player's folder is touched. A bad option is 2, a
// display that does not answer 1.
TEST_F(AppTest, ARefusedStartLeavesNoDataFolderAndSaysWhyInOneLine) {
    ScopedEnv wl("WAYLAND_DISPLAY", nullptr), drv("SDL_VIDEODRIVER", nullptr);
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");  // the X libraries keep theirs
    const std::string d = data();
    const std::string file = (dir_ / "a-file").string();
    std::ofstream(file) << "not a folder";
    struct Case {
        const char* name;
        const char* display;  // DISPLAY for the run (null: unset)
        std::vector<std::string> args;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"unknown scene in the window build", ":65001", {"--data-dir", d, "--scene", "Nowhere"}, 2, "\"Nowhere\" is not in the build list"},
        {"display that does not answer", ":65001", {"--data-dir", d}, 1, "window: no display answered (DISPLAY=:65001)"},
        {"--no-vsync without a display", nullptr, {"--data-dir", d, "--no-vsync", "--frames", "3"}, 2,
         "--no-vsync: needs the window build; there is no display"},
        {"--fps-cap without a display", nullptr, {"--data-dir", d, "--fps-cap", "0", "--frames", "3"}, 2,
         "--fps-cap: needs the window build"},
        {"--screenshot without a display", nullptr, {"--data-dir", d, "--screenshot", (dir_ / "a.png").string(), "--frames", "1"}, 2,
         "--screenshot: needs the window build"},
        {"--no-vsync with --headless", ":65001", {"--headless", "--data-dir", d, "--no-vsync", "--frames", "3"}, 2,
         "cannot be used with --headless"},
        {"bad advert fill", nullptr, {"--headless", "--data-dir", d, "--ads", "primary=maybe", "--frames", "1"}, 2,
         "--ads: ad fill \"primary=maybe\": \"maybe\" is neither ready nor empty"},
        {"frame cap not offered", nullptr, {"--data-dir", d, "--fps-cap", "45"}, 2, "--fps-cap: 45 not in {0,30,60}"},
        {"unknown option", nullptr, {"--data-dir", d, "--fast"}, 2, "--fast"},
        {"--data-dir naming a file", nullptr, {"--headless", "--data-dir", file, "--frames", "1"}, 2,
         "a-file is a file, not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set inside the loop, so each case starts from the original DISPLAY and a null here
        // removes it for that run alone.
        ScopedEnv x("DISPLAY", c.display);
        RunResult r = dayshift(c.args, true);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
        // Exactly one line break means one complete line, so a second message or a usage text
        // fails the case. This needs the split run, where standard output is not mixed in.
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        // The cases share this folder name, so it is checked after each run; a folder made by one
        // case would otherwise be blamed on a later one.
        EXPECT_FALSE(fs::exists(d)) << "the data folder was made";
    }
    EXPECT_FALSE(fs::exists(dir_ / "a.png"));
    EXPECT_EQ(readAll(file), "not a folder");
}

// What a script file or the command line holds is quoted escaped: an ESC sequence in a .play file
// would otherwise clear the player's terminal.
TEST_F(AppTest, BytesFromAScriptOrTheCommandLineAreShownEscaped) {
    // A hex escape in a C++ literal takes in every hex digit after it; the "[" ends it here. The
    // expected text doubles the backslash, so it looks for the four visible characters \x1b and
    // not for the byte itself.
    RunResult play = dayshift({"--headless", "--data-dir", data(), "--script", script("esc.play", "frames 1\n\x1b[2J\x1b[Hfly\n")}, true);
    EXPECT_EQ(play.status, 2);
    EXPECT_NE(play.errors.find("esc.play:2: \\x1b[2J\\x1b[Hfly"), std::string::npos) << play.errors;
    RunResult option = dayshift({"--headless", "--data-dir", data(), "--scene", "A\x1b]0;owned\x07"}, true);
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.errors.find("\"A\\x1b]0;owned\\x07\" is not in the build list"), std::string::npos) << option.errors;
    for (const RunResult* r : {&play, &option}) EXPECT_EQ(r->output.find('\x1b'), std::string::npos) << r->output;
    EXPECT_EQ(play.errors.find('\x1b'), std::string::npos);
    EXPECT_EQ(option.errors.find('\x1b'), std::string::npos);
}

// Without a sound device the window build says so once, in its own words: the ALSA library's
// console lines are caught. A PCM that does not exist makes ALSA complain on any machine.
TEST_F(AppTest, NoSoundDeviceIsOneWarningWithTheSoundLibrarysNoiseCaught) {
    // The offscreen driver lets the window build start on a machine without a display, so the
    // sound device is what fails.
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen"), audio("SDL_AUDIODRIVER", "alsa"), dev("AUDIODEV", "ds_no_such_device");
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");  // Mesa keeps allocations for the process's life
    RunResult r = dayshift({"--data-dir", data(), "--scene", "Engine Demo", "--frames", "3"}, true);
    EXPECT_EQ(r.status, 0) << r.errors;
    // Compared whole and not searched, so any further line on standard error fails the test.
    EXPECT_EQ(r.errors, "[warning] audio: no sound device answered; sound is off for this run\n");
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
}

namespace {
// The mixed output SDL's disk driver recorded (S16 stereo), as the loudest sample after the
// first stretch of a quarter second of silence (the sound that came after something stopped).
struct Recording {
    int peak = 0;       // of the whole run
    int peakLater = 0;  // after the first quiet stretch
};
// A missing or empty recording gives two zero peaks, the same as silence.
Recording listen(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Recording r;
    // Counted in single samples, not stereo pairs: 44100 / 4 = 11025 pairs in a quarter second,
    // times 2 channels = 22050.
    constexpr std::size_t kQuiet = 44100 / 4 * 2;
    std::size_t quietRun = 0;
    bool afterQuiet = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Each byte is made unsigned before joining, or a negative char
        // would spread its sign over the high bits. The 16-bit cast then restores the sample's
        // sign: bytes 00 80 join to 32768, become -32768 and count as 32768.
        const int s = std::abs(static_cast<int>(static_cast<std::int16_t>(
            static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8))));
        r.peak = std::max(r.peak, s);
        // Values up to 50 count as quiet, so faint noise does not break a silent stretch, while
        // one louder sample starts the count again.
        quietRun = s > 50 ? 0 : quietRun + 1;
        // Silence before the first sound does not count, since the peak is still at 50 or below.
        // Once set, the flag stays: after music, 22050 quiet samples and a click of 3000, the
        // later peak is 3000.
        if (r.peak > 50 && quietRun >= kQuiet) afterQuiet = true;
        if (afterQuiet) r.peakLater = std::max(r.peakLater, s);
    }
    return r;
}
}  // namespace

TEST_F(AppTest, TheWindowBuildPlaysSoundAButtonPressAndALevelStartAreHeard) {
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen"), audio("SDL_AUDIODRIVER", "disk");
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");  // Mesa keeps allocations for the process's life
    const fs::path raw = dir_ / "out.raw";
    ScopedEnv file("SDL_DISKAUDIOFILE", raw.c_str());
    struct Case {
        const char* name;
        const char* script;
        bool levelHeard;  // the level's music at its start
        bool pressHeard;  // the skip button's click, after the music was stopped
    };
    // The music is stopped after one frame and 30 frames pass before the press, which at 60 frames
    // a second is half a second, twice the quiet stretch the listener needs. The second case
    // leaves out the press, to show that the later sound comes from the button and not from the
    // level.
    const Case cases[] = {
        {"a level start and a press", "store set Volume_ 1\nstore set TCurentLevel 1\nload TrafficGamePlayMain\nframes 1\ncall Music Stop\nframes 30\n"
                                      "press CutsceneCanvas/Skip\nframes 30\n", true, true},
        {"no press", "store set Volume_ 1\nstore set TCurentLevel 1\nload TrafficGamePlayMain\nframes 1\ncall Music Stop\nframes 60\n", true, false},
        {"the sound switch off", "store set Volume_ 0\nstore set TCurentLevel 1\nload TrafficGamePlayMain\nframes 1\npress CutsceneCanvas/Skip\nframes 30\n",
         false, false},
    };
    // Each run starts in the silent demo scene, so the first sound is the level's. Level 1: the first
    // level's opening has the alarm clock ringing, which would sound after the music is stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise a run that recorded nothing would be judged by the sound of the case before
        // it.
        fs::remove(raw);
        RunResult r = dayshift({"--fresh", "--data-dir", data(), "--scene", "Engine Demo", "--script", script("s.play", c.script)});
        ASSERT_EQ(r.status, 0) << r.output;
        // The skip leaves the whole test, not just this case.
        if (r.output.find("sound is off for this run") != std::string::npos) GTEST_SKIP() << "no SDL disk audio here: " << r.output;
        Recording heard = listen(raw);
        // The limit of 1000 lies well above the 50 that counts as quiet, so a faint remainder is
        // not taken for music or a click.
        EXPECT_EQ(heard.peak > 1000, c.levelHeard) << "peak " << heard.peak;
        EXPECT_EQ(heard.peakLater > 1000, c.pressHeard) << "peak after the music stopped " << heard.peakLater;
    }
}

TEST_F(AppTest, DisplaySettingsAreKeptAcrossARestart) {
    // Both runs walk the same way to the display settings: skip the cutscene, pause, wait out and
    // close the pause button's advert, then press the panel's display button.
    const std::string open = "load TrafficGamePlayMain\nframes 1\npress CutsceneCanvas/Skip\nwait 1.2\npress Canvas/Hud/Pause\nframes 2\nwait 5\nadclose\n"
                             "press @TrafficGameManager.PausePanel/Box/Display\nframes 2\n";
    const std::string rows = "Panels/SettingsPanel/Box/";
    // Presses the value of three rows once each. Nothing in the script saves, so keeping the
    // choices is up to the game.
    RunResult first = dayshift({"--headless", "--data-dir", data(), "--script",
                                script("a.play", open + "press " + rows + "FrameCap/Value\nframes 2\npress " + rows +
                                                     "Vsync/Value\nframes 2\npress " + rows + "HighDpi/Value\nframes 2\n")});
    ASSERT_EQ(first.status, 0) << first.output;
    // Only opens the panel and reads it, in a new process on the same folder, so the texts must
    // come from what the first run stored. The fullscreen row was not pressed and has to read
    // "Off" as well.
    RunResult again = dayshift({"--headless", "--data-dir", data(), "--script",
                                script("b.play", open + "expect text " + rows + "FrameCap/Value/Text \"None\"\nexpect text " + rows +
                                                     "Vsync/Value/Text \"Off\"\nexpect text " + rows +
                                                     "HighDpi/Value/Text \"Off\"\nexpect text " + rows + "Fullscreen/Value/Text \"Off\"\n")});
    EXPECT_EQ(again.status, 0) << again.output;
}
