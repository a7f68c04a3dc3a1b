// docs/automation.md against the driver's own verb table: it cannot fall behind the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/script.hpp"

namespace {

struct Section {
    std::string usage;                 // the heading, "load SCENE"
    std::vector<std::string> examples;  // its ```play blocks
};

// Walks the text line by line in one of two states. Inside a play block lines are copied as they
// are, so a heading there starts no section. A block still open when the text ends is dropped.
std::vector<Section> readVerbSections(const std::string& text) {
    std::vector<Section> out;
    std::istringstream in(text);
    std::string line, block;
    bool inPlay = false;
    while (std::getline(in, line)) {
        if (inPlay) {
            if (line == "```") {
                inPlay = false;
                // A block ahead of the first verb heading belongs to no section; the check also
                // keeps back() off an empty vector.
                if (!out.empty()) out.back().examples.push_back(block);
            } else {
                block += line + "\n";
            }
        } else if (line == "```play") {
            inPlay = true;
            block.clear();
        } else if (line.starts_with("### `") && line.ends_with("`") && line.size() > 6) {
            // Cuts the five characters before the name and the closing backtick: a 16-character
            // heading for "load SCENE" gives substr(5, 10). The size check keeps out a heading
            // with nothing between its backticks, and a lone "### `", whose one backtick passes
            // both tests and would make size() - 6 wrap around.
            out.push_back({line.substr(5, line.size() - 6), {}});
        }
    }
    return out;
}

}  // namespace

TEST(Automation, TheDocumentationCoversEveryVerb) {
    std::ifstream in(std::string(DS_SOURCE_DIR) + "/docs/automation.md");
    ASSERT_TRUE(in) << "docs/automation.md is missing";
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string doc = ss.str();
    const std::vector<Section> sections = readVerbSections(doc);
    const std::vector<std::string> usages = ds::scriptUsages();

    // The comparison runs both ways: this set finds verbs without a section, the loop over
    // sections finds headings without a verb.
    std::set<std::string> documented;
    for (const Section& s : sections) documented.insert(s.usage);
    for (const std::string& u : usages)
        EXPECT_TRUE(documented.count(u)) << "docs/automation.md has no section \"### `" << u << "`\"";
    for (const Section& s : sections) {
        EXPECT_NE(std::find(usages.begin(), usages.end(), s.usage), usages.end())
            << "docs/automation.md documents \"" << s.usage << "\", which the driver does not know (or spells otherwise)";
        // Each verb shows itself at work, in lines the driver accepts.
        EXPECT_FALSE(s.examples.empty()) << s.usage << ": no example";
        bool usesItself = false;
        // The command word, with the second word for the groups: "expect store", "net online".
        const bool group = s.usage.starts_with("expect ") || s.usage.starts_with("store ") ||
                           s.usage.starts_with("net ") || s.usage.starts_with("focus ");
        // For "load SCENE" the search starts at 0 and stops at 4, giving "load". For a group it
        // starts after the first space, so two words stay. Without a further space, end is npos
        // and substr keeps the whole usage.
        const std::size_t end = s.usage.find(' ', group ? s.usage.find(' ') + 1 : 0);
        const std::string verbWords = s.usage.substr(0, end);
        for (const std::string& e : s.examples) {
            ds::ScriptParseResult r = ds::parseScript(e, s.usage);
            for (const auto& err : r.errors) ADD_FAILURE() << s.usage << " example, line " << err.line << ": " << err.text << ": " << err.message;
            for (const auto& c : r.script.commands) {
                EXPECT_EQ(ds::checkScriptCommand(c), "") << s.usage << " example: " << c.text;
                // One use in any of the section's examples is enough, so examples may also contain
                // other verbs.
                usesItself = usesItself || c.verb == verbWords;
            }
        }
        EXPECT_TRUE(usesItself) << s.usage << ": the example never uses " << verbWords;
    }
    // The key names `key` takes, every one.
    for (const std::string& k : ds::scriptKeyNames())
        EXPECT_NE(doc.find("`" + k + "`"), std::string::npos) << "docs/automation.md does not list the key " << k;
}
