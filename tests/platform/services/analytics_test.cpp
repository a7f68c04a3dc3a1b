/*
 * Checks that a screen view reaches three places: the log, an in-memory record that mark() clears,
 * and a queue file with one JSON object per line. The tests go either through the static call,
 * which finds the instance added to a World, or through log() on an instance built directly. They
 * read the queue file back straight after a call, so they need it to be up to date when that call
 * returns. log::mark() opens the window that logLinesWith() searches, so it comes just before the
 * step under test.
 */
#include "platform/services/analytics.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "platform/services/service_test_support.hpp"

using namespace ds;
using ds::testing::logLinesWith;
using ds::testing::readLines;
using ds::testing::TempDir;

namespace {

// Throws on a line that is not JSON or has no string "view", so a bad line left in the queue fails
// the test instead of being skipped.
std::vector<std::string> queuedViews(const std::filesystem::path& file) {
    std::vector<std::string> views;
    for (const auto& l : readLines(file)) views.push_back(nlohmann::json::parse(l).at("view").get<std::string>());
    return views;
}

Analytics::Options options(const TempDir& dir, std::size_t maxQueued = Analytics::kDefaultMaxQueued) {
    Analytics::Options o;
    o.dataDir = dir.path();
    o.propertyId = "prop-test";
    o.maxQueued = maxQueued;
    return o;
}

}  // namespace

TEST(Analytics, AViewGoesToTheLogTheRecordAndTheQueueFile) {
    TempDir dir;
    World w;
    auto& a = w.addSystem(std::make_unique<Analytics>(options(dir)));
    log::mark();
    Analytics::logScreenView("Main Menu");
    Analytics::logScreenView("Traffic GamePlay level : 3");
    EXPECT_EQ(logLinesWith({"screen view: Main Menu"}).size(), 1u);
    EXPECT_EQ(a.viewsSinceMark(), (std::vector<std::string>{"Main Menu", "Traffic GamePlay level : 3"}));

    auto lines = readLines(a.queueFile());
    ASSERT_EQ(lines.size(), 2u);
    auto j = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(j.at("view"), "Main Menu");
    EXPECT_EQ(j.at("property"), "prop-test");
    EXPECT_TRUE(std::regex_match(j.at("time").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << j.at("time");

    // The driver's mark clears the record, not the queue.
    a.mark();
    Analytics::logScreenView("Customization");
    EXPECT_EQ(a.viewsSinceMark(), std::vector<std::string>{"Customization"});
    // Two views from before the mark and one after it: three lines in the file, one view in the
    // record.
    EXPECT_EQ(readLines(a.queueFile()).size(), 3u);

    // Without a client the view still reaches the log.
    World bare;
    log::mark();
    Analytics::logScreenView("RU");
    EXPECT_EQ(logLinesWith({"screen view: RU"}).size(), 1u);
}

TEST(Analytics, TheQueueFileIsBoundedAndDropsTheOldest) {
    TempDir dir;
    std::vector<std::string> logged;
    {
        Analytics a(options(dir, 10));
        for (int i = 0; i < 37; ++i) {
            logged.push_back("Level " + std::to_string(i) + " Started");
            a.log(logged.back());
            // Checked after every view, because a queue trimmed only when closing would overrun
            // the cap in between.
            ASSERT_LE(readLines(a.queueFile()).size(), 10u) << "after view " << i;
        }
        // How many views outlive a trim is left open: any count from 1 to 10 passes, as long as
        // they are the last ones logged. If 6 remain, they must be levels 31 to 36.
        auto views = queuedViews(a.queueFile());
        ASSERT_FALSE(views.empty());
        EXPECT_EQ(views.back(), logged.back());
        // What is kept is the newest run of views, in order.
        std::vector<std::string> tail(logged.end() - static_cast<std::ptrdiff_t>(views.size()), logged.end());
        EXPECT_EQ(views, tail);
    }
    // A later run with a smaller cap trims what it finds; lines that are not views go with one log line.
    {
        // The first line does not parse and the second parses but has no "view", hence the "2 of"
        // in the log. The temporary stream closes at the end of the statement, so both lines are
        // on disk before the queue is opened again.
        std::ofstream(dir / Analytics::kQueueFileName, std::ios::app) << "not json\n{\"no\": \"view\"}\n";
        log::mark();
        Analytics a(options(dir, 4));
        EXPECT_EQ(logLinesWith({"analytics", "2 of"}).size(), 1u);
        auto views = queuedViews(a.queueFile());
        // Nothing is logged by this instance, so the constructor alone must have cut the file to
        // levels 33 to 36.
        EXPECT_EQ(views, std::vector<std::string>(logged.end() - 4, logged.end()));
    }
}

TEST(Analytics, BadViewsAndAnUnwritableFolderAreSafe) {
    TempDir dir;
    Analytics a(options(dir));
    log::mark();
    a.log("");
    EXPECT_EQ(logLinesWith({"empty screen view"}).size(), 1u);
    EXPECT_TRUE(a.viewsSinceMark().empty());

    std::string longView;
    // An é is two bytes in UTF-8, so a cut at an odd byte would leave half a character.
    for (int i = 0; i < 200; ++i) longView += "é";  // 400 bytes
    a.log(longView);
    std::string kept = a.viewsSinceMark().back();
    EXPECT_EQ(kept.size(), Analytics::kMaxViewBytes);
    EXPECT_EQ(kept, longView.substr(0, Analytics::kMaxViewBytes));  // cut between two characters

    a.log("Language selected : \xff\xfe");
    auto lines = readLines(a.queueFile());
    // The long view and this one; the empty view was refused and left no line.
    ASSERT_EQ(lines.size(), 2u);
    // The bytes ff and fe cannot occur in UTF-8, and nlohmann's dump() throws on them by default,
    // so they have to be dealt with before the line is written.
    EXPECT_NO_THROW(nlohmann::json::parse(lines[1]));

    // The data folder is a file: views are still recorded, and the failure is said once.
    ds::testing::writeFile(dir / "blocked", "x");
    Analytics::Options o = options(dir);
    o.dataDir = dir / "blocked";
    Analytics blocked(o);
    log::mark();
    blocked.log("Main Menu");
    blocked.log("Mode Selection");
    EXPECT_EQ(blocked.viewsSinceMark().size(), 2u);
    EXPECT_EQ(logLinesWith({"analytics", "cannot"}).size(), 1u);
}
