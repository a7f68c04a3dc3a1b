// The README and docs/ as a newcomer reads them: every link leads to a file of the repository, and
// every screenshot kept under docs/screenshots/ is shown from somewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Each page is read whole, its link targets are resolved against the page's own folder and checked
// on disk, and the resolved paths gather in linked, where the screenshots are then looked up. Only
// docs/ itself is listed, so pages in folders below it are not read.
TEST(Docs, EveryLinkLeadsToAFileAndEveryScreenshotIsShown) {
    const fs::path root = DS_SOURCE_DIR;
    std::vector<fs::path> pages = {root / "README.md"};
    for (const auto& e : fs::directory_iterator(root / "docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path());

    std::set<fs::path> linked;
    // Group 1 stops at #, so ](guide.md#setup) gives guide.md, while a bare ](#setup) does not
    // match.
    const std::regex link(R"(\]\(([^)\s#]+)(#[^)]*)?\))");
    for (const fs::path& page : pages) {
        std::ifstream in(page);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
            // weakly_canonical accepts a missing file, so a dead link fails the check below
            // instead of throwing.
            const fs::path file = fs::weakly_canonical(page.parent_path() / target);
            EXPECT_TRUE(fs::exists(file)) << fs::relative(page, root).string() << " links to " << target << ", which does not exist";
            linked.insert(file);
        }
    }
    for (const auto& e : fs::directory_iterator(root / "docs" / "screenshots"))
        EXPECT_TRUE(linked.count(fs::weakly_canonical(e.path())))
            << "docs/screenshots/" << e.path().filename().string() << " is linked from neither README.md nor docs/*.md";
}
