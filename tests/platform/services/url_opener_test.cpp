/*
 * Runs UrlOpener against a throwaway shell script instead of a real desktop opener and checks what
 * reaches that script, what is recorded and what is logged. A fixture points the opener's static
 * program and launching settings at the script, and its destructor turns launching off and sets
 * the program to xdg-open. Since launches are waited for separately, each check on the script's
 * output must follow waitForLaunched.
 */
#include "platform/services/url_opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/services/service_test_support.hpp"

using ds::UrlOpener;
using ds::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Stands in for the desktop's opener: writes how many arguments it got, then each one.
struct FakeOpener {
    // Must stay the first member: script and argsFile are initialised from it, and members are
    // built in declaration order.
    TempDir dir;
    fs::path script = dir / "opener";
    fs::path argsFile = dir / "args";
    FakeOpener() {
        // The first printf truncates the file and the loop appends, so a single argument "x"
        // leaves two lines, "1" and "x".
        ds::testing::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" + argsFile.string() +
                                           "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.string() +
                                           "'; done\n");
        chmod(script.c_str(), 0755);
        UrlOpener::setProgram(script.string());
        UrlOpener::setLaunching(true);
        UrlOpener::mark();
    }
    // Waits first, because a script still running would be writing inside dir, which is destroyed
    // after this body.
    ~FakeOpener() {
        UrlOpener::waitForLaunched();
        UrlOpener::setLaunching(false);
        UrlOpener::setProgram("xdg-open");
        UrlOpener::mark();
    }
    // Removes the file after reading it, so a later launch that never happens cannot pass on the
    // previous launch's output.
    std::vector<std::string> argsSeen() {
        UrlOpener::waitForLaunched();
        auto lines = ds::testing::readLines(argsFile);
        fs::remove(argsFile);
        return lines;
    }
};

}  // namespace

TEST(Url, TheAddressIsOneArgumentAndNeverReachesAShell) {
    FakeOpener opener;
    fs::path marker = opener.dir / "pwned";
    const std::vector<std::string> addresses = {
        "https://example.com/page?a=1&b=2",
        "https://example.com/;touch " + marker.string(),
        "https://example.com/$(touch " + marker.string() + ")",
        "https://example.com/`touch " + marker.string() + "`",
        "https://example.com/a b | cat > " + marker.string(),
        "https://example.com/'single'\"double\"\\back",
        "https://example.com/?q=Ümlaut&ru=Русский",
    };
    for (const auto& a : addresses) {
        EXPECT_TRUE(UrlOpener::open(a)) << a;
        // A count of 1 shows that spaces and quotes did not split the address; the marker check
        // below shows that no embedded touch or redirection ran.
        EXPECT_EQ(opener.argsSeen(), (std::vector<std::string>{"1", a}));
        EXPECT_FALSE(fs::exists(marker)) << a;
    }
    EXPECT_EQ(UrlOpener::openedSinceMark(), addresses);
}

TEST(Url, AddressesAnOpenerWouldMisreadAreRecordedButNotLaunched) {
    FakeOpener opener;
    // The explicit length 3 keeps the NUL and the "b" after it; built from the bare literal, the
    // string would end at "a".
    for (const std::string& a : std::vector<std::string>{"", "--help", "-x", "https://example.com/\nsecond line", std::string("a\0b", 3)}) {
        ds::log::mark();
        EXPECT_FALSE(UrlOpener::open(a));
        EXPECT_EQ(ds::testing::logLinesWith({"open address"}).size(), 2u) << "the request and why it was refused";
        EXPECT_FALSE(fs::exists(opener.argsFile));
    }
    EXPECT_EQ(UrlOpener::openedSinceMark().size(), 5u);

    // A missing opener program: one line, no crash.
    UrlOpener::setProgram((opener.dir / "no-such-opener").string());
    ds::log::mark();
    EXPECT_FALSE(UrlOpener::open("https://example.com/"));
    EXPECT_EQ(ds::testing::logLinesWith({"could not be started"}).size(), 1u);
}

TEST(Url, HeadlessRunsOnlyRecord) {
    FakeOpener opener;
    UrlOpener::setLaunching(false);
    EXPECT_FALSE(UrlOpener::open("https://example.com/privacy"));
    UrlOpener::waitForLaunched();
    EXPECT_FALSE(fs::exists(opener.argsFile));
    EXPECT_EQ(UrlOpener::openedSinceMark(), std::vector<std::string>{"https://example.com/privacy"});
}

// A browser started through the opener may outlive the game: it must not hold the game's files
// (the settings store's lock among them) open.
TEST(Url, TheOpenerInheritsNoFilesOfTheGame) {
    FakeOpener opener;
    int fd = ::open((opener.dir / "held").c_str(), O_RDWR | O_CREAT, 0644);  // no O_CLOEXEC on purpose
    // Besides catching a failed open, this rules out descriptors 0 to 2, the standard streams,
    // which a script may hold for itself.
    ASSERT_GE(fd, 3);
    fs::path report = opener.dir / "fd";
    // The shell expands $$ to its own process id, so the script looks in its own descriptor table
    // for the test's number.
    ds::testing::writeFile(opener.script, "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then echo open; else echo closed; fi > '" +
                                              report.string() + "'\n");
    EXPECT_TRUE(UrlOpener::open("https://example.com/"));
    UrlOpener::waitForLaunched();
    ::close(fd);
    EXPECT_EQ(ds::testing::readLines(report), std::vector<std::string>{"closed"});
}
