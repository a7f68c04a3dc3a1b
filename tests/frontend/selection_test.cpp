// The mode selection and the two level selections on their real scenes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "front_end_rig.hpp"
#include "platform/core/log.hpp"
#include "state/keys.hpp"

using frontend_test::Rig;
using namespace ds;

namespace {

// Holds what differs between the two level screens, so that one test body can run on both.
struct Screen {
    const char* scene;
    const char* unlockedKey;
    // Position of the badge among the children of a level button. The tests also use the value 2
    // to recognise the Warden screen.
    int badgeChild;
};
// The stored number is the zero-based index of the highest open level, so 4 means that five levels
// are open.
const Screen kWarden{"TrafficLevelSelection", "TUnlockedLevel", 2};
const Screen kFamily{"LevelSelection", "UnlockedLevel", 0};

// Indexes count from 0 but the object names from 1: level(5) is the button Level6.
std::string level(int i) { return "Canvas/Levels/Row/Level" + std::to_string(i + 1); }
Object& badge(Rig& r, const Screen& s, int i) { return r.obj(level(i)).transform().child(s.badgeChild).object(); }

// "o" open, "b" locked with the badge, "-" locked.
std::string states(Rig& r, const Screen& s) {
    std::string out;
    for (int i = 0; i < 10; ++i) {
        const bool open = r.button(level(i)).interactable();
        const bool b = badge(r, s, i).activeSelf();
        // An open level with a badge gives '?', which no expected string contains, so that mix
        // fails the comparison instead of passing for a plain open level.
        out += open ? (b ? '?' : 'o') : (b ? 'b' : '-');
        // The lock shows exactly on the locked buttons.
        EXPECT_EQ(r.obj(level(i) + "/Lock").activeSelf(), !open) << s.scene << " level " << i;
    }
    return out;
}

// What the file on disk holds for a key, read past the store.
std::optional<std::string> onDisk(const std::filesystem::path& dir, const char* key) {
    // The result stays empty when the file cannot be opened and when the key has no row, so a
    // caller cannot tell these two apart.
    sqlite3* db = nullptr;
    std::optional<std::string> v;
    // Opening read-only keeps this check from creating the file or changing what it is meant to
    // observe.
    if (sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
        // The text belongs to the statement and is freed by the finalize below, so it is copied
        // into v first.
        if (sqlite3_step(st) == SQLITE_ROW) v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    // SQLite can hand back a handle even when opening fails, so the close stands outside the if;
    // closing a null handle does nothing.
    sqlite3_close(db);
    return v;
}

}  // namespace

// Levels 0 to U are open, level U+1 carries the badge and the rest are plainly locked: U = 4 gives
// five 'o', one 'b' and four '-'. At 9 and above there is no next level, so no badge is left. A
// missing key behaves like 0.
TEST(LevelSelection, TheLevelButtonsFollowTheUnlockedLevel) {
    struct Case {
        int unlocked;  // -1: missing
        const char* want;
    };
    const Case cases[] = {
        {-1, "ob--------"}, {0, "ob--------"}, {4, "ooooob----"}, {8, "ooooooooob"}, {9, "oooooooooo"}, {12, "oooooooooo"},
    };
    for (const Screen& s : {kWarden, kFamily})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.scene) + " U=" + std::to_string(c.unlocked));
            // The lines checked below are logged while the scene starts, so the mark has to come
            // before the Rig is built.
            log::mark();
            Rig r(s.scene, [&](SettingsStore& st) {
                if (c.unlocked >= 0) st.setInt(s.unlockedKey, c.unlocked);
            });
            EXPECT_EQ(states(r, s), c.want);
            const int u = std::max(c.unlocked, 0);
            const auto& lines = log::linesSinceMark();
            const std::string head = s.badgeChild == 2 ? "TUnlocked Level : " : "Unlocked Level : ";
            EXPECT_NE(std::find(lines.begin(), lines.end(), head + std::to_string(u)), lines.end());
            const auto values = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Value : "); });
            // The Warden screen logs one such line for each level it opens, 0 to U, and stops at
            // the last level: U = 4 gives 5 lines, U = 12 gives 10. The family screen logs none.
            EXPECT_EQ(values, s.badgeChild == 2 ? std::min(u, 9) + 1 : 0);
        }
}

TEST(LevelSelection, TheBadgeOpensItsLevelAtOnceAndThenAsksForTheAdvert) {
    for (const Screen& s : {kWarden, kFamily}) {
        SCOPED_TRACE(s.scene);
        // With 4 stored, the badge sits on index 5, the one clicked next.
        Rig r(s.scene, [&](SettingsStore& st) { st.setInt(s.unlockedKey, 4); });
        r.click(level(5) + "/Badge");
        EXPECT_EQ(r.store->getInt(s.unlockedKey), 5);
        EXPECT_EQ(states(r, s), "oooooob---");
        EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 1);
        // The badge only unlocks; it does not enter the level.
        EXPECT_EQ(r.scene(), s.scene);
        // The last badge: everything open, no badge left.
        for (int i = 6; i <= 9; ++i) r.click(level(i) + "/Badge");
        EXPECT_EQ(states(r, s), "oooooooooo");
        // Each badge appears only once the level before it is open, so the clicks have to go in
        // ascending order. They raise the stored value one at a time from 5 to 9, the index of the
        // last level.
        EXPECT_EQ(r.store->getInt(s.unlockedKey), 9);
    }
}

TEST(LevelSelection, TheViewsAtStartAndTheHintThatHidesItself) {
    Rig w("TrafficLevelSelection");
    // The space at the end is part of the logged name.
    EXPECT_EQ(w.views(), std::vector<std::string>{"Traffic warden Level Selection "});
    Rig f("LevelSelection");
    EXPECT_EQ(f.views(), std::vector<std::string>{"Family Level Selection"});
    EXPECT_TRUE(f.active("Canvas/Hint"));
    // The checks at 2.9 s and 3.1 s bracket the moment the hint hides itself.
    f.seconds(2.9f);
    EXPECT_TRUE(f.active("Canvas/Hint"));
    f.seconds(0.2f);
    EXPECT_FALSE(f.obj("Canvas/Hint").activeSelf());
}

TEST(LevelSelection, AWardenLevelIsStoredAndLoadedThroughTheLoadingScreen) {
    Rig r("TrafficLevelSelection", [](SettingsStore& s) { s.setInt("TUnlockedLevel", 3); });
    // Calling the handler directly runs no frame, which is what lets the next lines see the value
    // in the store while the file does not have it yet.
    r.button(level(2)).onClick.invoke();
    EXPECT_EQ(r.store->getInt("TCurentLevel"), 2);
    EXPECT_FALSE(onDisk(r.dir, "TCurentLevel"));  // only stored: it reaches the disk with the frame
    EXPECT_TRUE(r.active("Canvas/Loading"));
    EXPECT_EQ(r.text("Canvas/Loading/Percent"), "00%");
    EXPECT_EQ(r.adCalls("Show_Ads"), 1);
    r.frames(2);
    EXPECT_EQ(r.text("Canvas/Loading/Percent"), "33%");
    r.frames(3);
    EXPECT_EQ(r.scene(), "TrafficGamePlayMain");
    // The choice must outlive the scene change, since the game scene starts after it.
    EXPECT_EQ(r.store->getInt("TCurentLevel"), 2);
}

TEST(LevelSelection, AFamilyLevelIsSavedAtOnceAndGamePlayLoads3sLater) {
    Rig r("LevelSelection", [](SettingsStore& s) { s.setInt("UnlockedLevel", 3); });
    r.button(level(3)).onClick.invoke();
    EXPECT_EQ(r.store->getInt("CurentLevel"), 3);
    // The key is compared as text because onDisk returns the column as a string. No frame has run
    // since the press, so a write that waited for the frame would fail here, unlike on the Warden
    // screen.
    EXPECT_EQ(onDisk(r.dir, "CurentLevel"), "3");  // saved by the handler itself
    EXPECT_TRUE(r.active("Canvas/Loading"));
    EXPECT_EQ(r.adCalls("Show_Ads"), 1);
    // 2.95 s and 3.05 s bracket the delay, so loading too early fails as well as loading too late.
    r.seconds(2.95f);
    EXPECT_EQ(r.scene(), "LevelSelection");
    r.seconds(0.1f);
    EXPECT_EQ(r.scene(), "Game Play");
}

TEST(LevelSelection, BackButtonsGoTheirOwnWays) {
    Rig w("TrafficLevelSelection");
    w.click("Canvas/Back");
    EXPECT_TRUE(w.active("Canvas/Loading"));
    w.frames(1);
    EXPECT_EQ(w.text("Canvas/Loading/Percent"), "33%");
    w.frames(3);
    EXPECT_EQ(w.scene(), "Main Menu");
    // The family screen needs its own Rig because the first one has already moved on to the main
    // menu.
    Rig f("LevelSelection");
    f.click("Canvas/Back");
    EXPECT_EQ(f.scene(), "Customization");
}

TEST(ModeSelection, TheFamilyModeOpensByItsBadgeAndASecondPressEntersIt) {
    Rig r("ModeSelection");
    EXPECT_EQ(r.views(), std::vector<std::string>{"Mode Selection"});
    EXPECT_TRUE(r.active("Canvas/Family/Video"));
    EXPECT_FALSE(r.button("Canvas/Family").interactable());
    EXPECT_TRUE(r.active("Canvas/Family/Lock"));
    // Forgets the view logged at the start, so the next list holds only what the badge logs.
    Analytics::current()->mark();
    r.click("Canvas/Family/Video");
    EXPECT_EQ(r.store->getInt("epv"), 1);
    EXPECT_FALSE(r.obj("Canvas/Family/Video").activeSelf());
    EXPECT_TRUE(r.button("Canvas/Family").interactable());
    EXPECT_FALSE(r.obj("Canvas/Family/Lock").activeSelf());
    EXPECT_EQ(r.adCalls("Show_Rewarded_Ads"), 1);
    EXPECT_EQ(r.views(), std::vector<std::string>{"EP 2 Unlocked after RV"});
    // The first press unlocks and stays here; only a press on the mode button itself leaves the
    // scene.
    EXPECT_EQ(r.scene(), "ModeSelection");
    Analytics::current()->mark();
    // No frame runs inside invoke(), so the loading panel is still there to be checked before the
    // scene goes.
    r.button("Canvas/Family").onClick.invoke();
    EXPECT_TRUE(r.active("Canvas/Loading"));
    EXPECT_EQ(r.views(), std::vector<std::string>{"Dad Mode"});
    r.frames(1);
    EXPECT_EQ(r.scene(), "Customization");
}

TEST(ModeSelection, AnOpenedFamilyModeStaysOpenAndTheOtherButtons) {
    Rig r("ModeSelection", [](SettingsStore& s) {
        // This key is what the badge stores in the test above, so seeding it stands for a later
        // start after the unlock.
        s.setInt("epv", 1);
        s.setInt("Volume_", 0);
    });
    EXPECT_FALSE(r.obj("Canvas/Family/Video").activeSelf());
    EXPECT_TRUE(r.button("Canvas/Family").interactable());
    // The stored sound has to hold on this screen too, although no main menu ran before it in this
    // Rig.
    EXPECT_EQ(AudioListener::volume(), 0.f);
    r.click("Canvas/RateUs");
    EXPECT_EQ(r.adCalls("Show_Rating"), 1);
    Analytics::current()->mark();
    r.click("Canvas/Warden");
    EXPECT_EQ(r.views(), std::vector<std::string>{"Traffic Mode"});
    EXPECT_EQ(r.scene(), "TrafficLevelSelection");

    Rig back("ModeSelection");
    back.click("Canvas/Back");
    EXPECT_EQ(back.scene(), "Main Menu");
}
