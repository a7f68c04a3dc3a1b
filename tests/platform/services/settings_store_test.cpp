/*
 * Checks SettingsStore from the outside: the values it keeps, what a flush leaves in its SQLite
 * file, how it treats damaged files, the lock on its folder, and what survives a kill or a failing
 * disk. A typical test opens a store on a temporary folder, uses it, then looks at the file
 * through a connection of its own or opens the store again. A folder can be held by one store at a
 * time, so the first store is closed before a reopen, often by ending its block. Log lines are
 * counted from the last ds::log::mark().
 */
#include "platform/services/settings_store.hpp"

#include "platform/core/log.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ds::SettingsStore;

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "ds-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The form that does not throw, as a folder that cannot be removed must not end the whole
        // run from a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::unique_ptr<SettingsStore> openStore(const fs::path& dir, bool fresh = false) {
    std::string error;
    auto store = SettingsStore::open(dir, {.fresh = fresh}, &error);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. After a
    // failed open the null pointer is still returned.
    EXPECT_TRUE(store) << error;
    return store;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, since directory order is not fixed. The prefix also matches side files such as -wal and
// -shm, which a caller that counts has to allow for.
std::vector<fs::path> filesStartingWith(const fs::path& dir, std::string_view prefix) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A connection of the test's own, outside the store, to see what really is in the file.
class RawDb {
  public:
    // Read-only unless asked, so that looking at the file of an open store cannot change its rows.
    // The writable form creates the file and is used to prepare or alter one.
    explicit RawDb(const fs::path& file, bool readOnly = true) {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // SQLite normally hands out a handle even when the open fails, so the message can be read
        // from it and the destructor closes it in both cases.
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "raw open of " << file << ": " << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }

    // Rows of a query's first column, as text.
    std::vector<std::string> column(const char* sql, std::string_view param = {}) {
        sqlite3_stmt* s = nullptr;
        std::vector<std::string> out;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        // An empty key has to be bound as well: an unbound parameter is NULL, and key = NULL
        // matches no row. The "" stands in for the null data() of an empty view, which SQLite
        // would also take as NULL. SQLITE_TRANSIENT makes SQLite copy the text.
        if (!param.empty() || sqlite3_bind_parameter_count(s) > 0)
            sqlite3_bind_text(s, 1, param.empty() ? "" : param.data(), static_cast<int>(param.size()),
                              SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Numbers come back as decimal text, so callers compare with strings such as "100". An
            // SQL NULL gives a null pointer.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out.emplace_back(t ? t : "NULL");
        }
        // A query that broke off with an error would otherwise look like one with fewer rows.
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        return out;
    }
    // No row gives nullopt, which tells a missing key from one with an empty value.
    std::optional<std::string> value(std::string_view key) {
        auto rows = column("SELECT value FROM settings WHERE key = ?1", key);
        return rows.empty() ? std::nullopt : std::optional(rows[0]);
    }
    std::string integrity() { return column("PRAGMA integrity_check").at(0); }
    // SQLite normally moves the -wal into the database and deletes it when the last connection
    // closes. This setting leaves it in place, as a crash would.
    void keepWalOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
        sqlite3_free(err);
    }

  private:
    sqlite3* db_ = nullptr;
};

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == on floats does not.
std::uint32_t bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// store_kill_child running on a folder, its stdout (frame numbers) on a pipe.
class Child {
  public:
    explicit Child(const fs::path& dir) {
        int fds[2];
        // O_CLOEXEC closes the original descriptors in the child, which keeps only the copy made
        // on its stdout. The parent closes its own write end after the spawn, or reading would not
        // come to an end once the child is dead.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = DS_HELPER_store_kill_child;
        std::string dirArg = dir.string();
        char* argv[] = {program.data(), dirArg.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error("posix_spawn failed");
    }
    ~Child() {
        // A test that leaves early through a failed ASSERT must not leave a process behind that
        // holds the folder.
        if (pid_ > 0) killAndWait();
        ::close(out_);
    }

    // True once the child has reported a completed frame.
    bool waitForFrame(std::chrono::milliseconds timeout) {
        // The deadline is fixed once and the time left is worked out on each pass, so an
        // interrupted poll does not stretch the wait. The result is also false when the child ends
        // before its first full line.
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (buf_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            if (!readSome()) return false;
        }
        return true;
    }

    // SIGKILL gives the child no chance to flush or clean up. The pipe is read to its end only
    // after the wait, because frames reported just before the kill may still be in it; lastFrame()
    // is final only after this.
    void killAndWait() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Keeps the destructor from signalling a process that has been given the same number
        // since.
        pid_ = -1;
        while (readSome()) {
        }
    }

    // Last frame reported complete, 0 if none.
    int lastFrame() const {
        // Text after the last newline may be a number cut off by the kill, so it is ignored:
        // "7\n8\n9" gives 8. With a single full line there is no earlier newline and the number
        // starts at 0.
        const std::size_t end = buf_.rfind('\n');
        if (end == std::string::npos) return 0;
        const std::size_t begin = buf_.rfind('\n', end - 1);
        const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
        return std::stoi(buf_.substr(start, end - start));
    }

  private:
    // Blocks while the child is alive and silent, so callers either poll first or have already
    // waited for its death. False means end of file or an error.
    bool readSome() {
        char tmp[4096];
        const ssize_t n = ::read(out_, tmp, sizeof tmp);
        if (n <= 0) return false;
        buf_.append(tmp, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string buf_;
};

// The folder is a member, so it goes after the locals of the test body: stores opened there are
// closed before their files are removed.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ds::log::mark(); }
    fs::path dbFile() const { return dir.path() / "settings.db"; }
    TempDir dir;
};

using SettingsStoreValues = StoreTest;
using SettingsStoreFile = StoreTest;
using SettingsStoreLock = StoreTest;
using SettingsStoreKill = StoreTest;

TEST_F(SettingsStoreValues, MissingKeysGiveTheDefault) {
    auto store = openStore(dir.path());
    EXPECT_FALSE(store->hasKey("volume"));
    EXPECT_EQ(store->getInt("volume"), 0);
    EXPECT_EQ(store->getInt("volume", 7), 7);
    EXPECT_EQ(store->getFloat("volume"), 0.0f);
    EXPECT_EQ(store->getFloat("volume", 1.5f), 1.5f);
}

TEST_F(SettingsStoreValues, IntsAndFloatsAreKeptApartAndKindSurvivesReopen) {
    {
        auto store = openStore(dir.path());
        store->setInt("a", 3);
        EXPECT_TRUE(store->hasKey("a"));
        // Asking for the wrong kind gives the default and not a converted number: the int 3 read
        // as a float gives 9.
        EXPECT_EQ(store->getFloat("a", 9.0f), 9.0f);
        store->setFloat("a", 2.5f);  // replaces the int
        EXPECT_EQ(store->getInt("a", -1), -1);
        EXPECT_EQ(store->getFloat("a"), 2.5f);
        store->setFloat("b", 1.0f);
        store->setInt("b", 4);
        store->setInt("gone", 1);
        // Flushed first, so that the delete has to remove a row already in the file and not just a
        // write still waiting.
        store->flush();
        store->deleteKey("gone");
        EXPECT_FALSE(store->hasKey("gone"));
        EXPECT_EQ(store->getInt("gone", -1), -1);
    }
    auto store = openStore(dir.path());
    EXPECT_EQ(store->getInt("a", -1), -1);
    EXPECT_EQ(store->getFloat("a"), 2.5f);
    EXPECT_EQ(store->getInt("b"), 4);
    EXPECT_EQ(store->getFloat("b", -1.0f), -1.0f);
    EXPECT_FALSE(store->hasKey("gone"));
}

TEST_F(SettingsStoreValues, ExtremeValuesComeBackBitExactAfterReopen) {
    const std::vector<int> ints = {INT_MIN, INT_MAX, 0, -1, 1};
    // Values that a trip through decimal text or a double could change. Converting the signalling
    // NaN, for one, can turn it into a quiet one, so it comes back intact only if its 32 bits are
    // kept as they are.
    const std::vector<float> floats = {
        -0.0f,
        0.1f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(0x7fc12345u),  // quiet NaN with a payload
        std::bit_cast<float>(0xff800001u),  // negative signalling NaN
    };
    {
        auto store = openStore(dir.path());
        for (std::size_t i = 0; i < ints.size(); ++i) store->setInt(fmt::format("i{}", i), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i) store->setFloat(fmt::format("f{}", i), floats[i]);
        // No flush: closing must write them.
    }
    auto store = openStore(dir.path());
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store->getInt(fmt::format("i{}", i)), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(bitsOf(store->getFloat(fmt::format("f{}", i))), bitsOf(floats[i])) << "float #" << i;
}

TEST_F(SettingsStoreValues, KeysAreStoredVerbatim) {
    // Quotes, wildcards and ?1 would change the meaning of SQL put together from strings. "Key"
    // and "key" must stay apart, and so must the last two, which become the same key if the text
    // is cut at the NUL.
    const std::vector<std::string> keys = {
        "'; DROP TABLE settings; --",
        "Robert'); DELETE FROM settings WHERE ('1'='1",
        "\"quoted\"",
        "?1",
        "%_*",
        "key with spaces",
        "Key",
        "key",
        "ключ.громкость",
        "",
        std::string("nul\0inside", 10),
        "nul",
    };
    {
        auto store = openStore(dir.path());
        // Values start at 100, so none of them can be mistaken for the default of -1 or for a
        // plain 0.
        for (std::size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int>(i) + 100);
    }
    auto store = openStore(dir.path());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->getInt(keys[i], -1), static_cast<int>(i) + 100) << i;

    RawDb raw(dbFile());
    // As many rows as keys: the table is still there and no two keys fell together.
    EXPECT_EQ(raw.column("SELECT count(*) FROM settings"),
              std::vector<std::string>{std::to_string(keys.size())});
    EXPECT_EQ(raw.value(keys[0]), "100");
}

TEST(SettingsStorePaths, DefaultDataDirFollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only as an absolute path. Empty, relative or unset, it gives way to
    // HOME, and without HOME the folder is one below the current directory.
    const Case cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data/dayshift"},
        {"", "/home/u", "/home/u/.local/share/dayshift"},
        {"relative/data", "/home/u", "/home/u/.local/share/dayshift"},
        {nullptr, "/home/u", "/home/u/.local/share/dayshift"},
        {nullptr, nullptr, "./dayshift-data"},
    };
    // Copies the value, because the pointer from getenv() may stop being valid at the next
    // setenv(). The optional keeps an unset variable apart from an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto savedXdg = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");
    auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(ds::defaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
    // Put back for the tests that follow in this process. The loop uses EXPECT, so a failing case
    // still gets here.
    put("XDG_DATA_HOME", savedXdg ? savedXdg->c_str() : nullptr);
    put("HOME", savedHome ? savedHome->c_str() : nullptr);

    EXPECT_EQ(ds::platformKey("locale", "language"), "platform.locale.language");
}

TEST_F(SettingsStoreFile, EachFlushPutsTheFramesWritesOnDisk) {
    auto store = openStore(dir.path());
    RawDb raw(dbFile());
    for (int frame = 1; frame <= 5; ++frame) {
        store->setInt("frame", frame);
        store->setFloat("time", static_cast<float>(frame) / 60.0f);
        // Before the flush the file still shows the frame before, so setInt() alone writes nothing
        // to it. In frame 1 there is no row yet.
        EXPECT_EQ(raw.value("frame"), frame == 1 ? std::nullopt : std::optional(std::to_string(frame - 1)));
        store->flush();
        EXPECT_EQ(raw.value("frame"), std::to_string(frame));
        // A float is stored as its 32 bits read as a signed integer; 1.0f would show as
        // 1065353216.
        EXPECT_EQ(raw.value("time"),
                  std::to_string(std::bit_cast<std::int32_t>(static_cast<float>(frame) / 60.0f)));
    }

    // A write of the value memory already has is still written: it puts back what someone else
    // changed in the file.
    {
        // A second, writable connection plays the someone else; the store is not told, so its
        // memory still holds 5.
        RawDb writer(dbFile(), false);
        writer.exec("UPDATE settings SET value = 99 WHERE key = 'frame'");
    }
    store->setInt("frame", 5);
    store->flush();
    EXPECT_EQ(raw.value("frame"), "5");

    store->deleteKey("time");
    store->setInt("saved", 1);
    // save() has to write by itself, without a flush() before it, and the delete as well as the
    // new value.
    store->save();
    EXPECT_EQ(raw.value("time"), std::nullopt);
    EXPECT_EQ(raw.value("saved"), "1");
}

TEST_F(SettingsStoreFile, FailedWritesKeepValuesLogOnceAndAreRetried) {
    auto store = openStore(dir.path());
    store->setInt("a", 1);
    store->flush();

    // No file may grow: every write to the database fails as on a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit none = old;
    // Only the soft limit goes to 0; the hard limit stays, so the old value can be set again
    // without special rights.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    ds::log::mark();
    store->setInt("a", 2);
    store->flush();
    store->setInt("b", 3);
    store->flush();
    store->save();
    // Restored before the checks, since a failed ASSERT leaves the test and the limit would stay
    // on the whole process.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(store->getInt("a"), 2);
    EXPECT_EQ(store->getInt("b"), 3);
    // Two flushes and a save fail, and one line is logged, which has to name the file.
    ASSERT_EQ(ds::log::linesSinceMark().size(), 1u);
    EXPECT_NE(ds::log::linesSinceMark()[0].find(dbFile().string()), std::string::npos);

    // Nothing has been set since the limit was lifted, so both values can only come from the
    // writes that failed.
    store->flush();
    RawDb raw(dbFile());
    EXPECT_EQ(raw.value("a"), "2");
    EXPECT_EQ(raw.value("b"), "3");
}

// Flushing faster than a checkpoint can sync must not let the WAL grow without end.
TEST_F(SettingsStoreFile, WalStaysBoundedUnderNonStopFlushes) {
    auto store = openStore(dir.path());
    const fs::path wal = dbFile().string() + "-wal";
    std::uintmax_t largest = 0;
    for (int frame = 1; frame <= 12000; ++frame) {
        store->setInt("frame", frame);
        store->flush();
        // Sampled all through the run, 24 times in all, because a look at the end alone would miss
        // a peak if the file had been cut back by then.
        if (frame % 500 == 0) largest = std::max(largest, fs::file_size(wal));
    }
    // One 4 KiB page a commit: unbounded would be about 48 MiB by now.
    EXPECT_LT(largest, 32u << 20);
    RawDb raw(dbFile());
    EXPECT_EQ(raw.value("frame"), "12000");
}

// Files in the folder as they were before the store saw them.
using MakeFiles = void (*)(const fs::path& dir);

// 4600 bytes, longer than the 100-byte header of an SQLite file, so it is refused for what it says
// and not for its size. The -wal beside it has to be moved along with it.
void garbageWithWal(const fs::path& dir) {
    std::string junk;
    for (int i = 0; i < 200; ++i) junk += "this is not a database ";
    writeBytes(dir / "settings.db", junk);
    writeBytes(dir / "settings.db-wal", "junk wal");
}

// The opposite case: too short to hold even the SQLite header.
void tinyGarbage(const fs::path& dir) {
    writeBytes(dir / "settings.db", "x");
}

// Left in WAL mode with its last rows only in the -wal, as after a crash: nothing of it may be
// checkpointed or deleted.
void foreignTablesWithWal(const fs::path& dir) {
    RawDb raw(dir / "settings.db", false);
    raw.exec("PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, points INTEGER)");
    // The order matters. The checkpoint moves the table into the main file and empties the -wal,
    // so the row inserted afterwards is in the -wal alone, and stays there when the connection
    // closes.
    raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    raw.keepWalOnClose();
    raw.exec("INSERT INTO scores VALUES('a', 1)");
}

void wrongColumns(const fs::path& dir) {
    RawDb raw(dir / "settings.db", false);
    // The table has the right name but a column called val, so a check for the name alone would
    // accept it.
    raw.exec("CREATE TABLE settings(key TEXT PRIMARY KEY, val TEXT)");
}

void damagedPage(const fs::path& dir) {
    {
        // The block closes the store, which brings its rows into the main file. 500 long keys are
        // enough to fill the four pages needed below.
        auto store = openStore(dir);
        for (int i = 0; i < 500; ++i) store->setInt(fmt::format("some.fairly.long.key.number.{}", i), i);
    }
    const fs::path file = dir / "settings.db";
    std::string bytes = readBytes(file);
    ASSERT_GE(bytes.size(), 4u * 4096);
    // Overwrites the third 4 KiB page and leaves the first, which holds the header and the schema.
    // The file therefore still opens, and only a check of its contents finds the damage.
    std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\xa5');
    writeBytes(file, bytes);
}

TEST_F(SettingsStoreFile, DamagedFileIsMovedAsideKeptAndReportedOnce) {
    struct Case {
        const char* name;
        MakeFiles setup;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage with a -wal", garbageWithWal, "not a readable SQLite database"},
        {"one byte", tinyGarbage, "not a readable SQLite database"},
        {"someone else's tables", foreignTablesWithWal, "no settings table"},
        {"settings table of another shape", wrongColumns, "wrong columns (key, val)"},
        {"damaged page", damagedPage, "integrity check failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path file = caseDir.path() / "settings.db";
        c.setup(caseDir.path());
        // Taken before the store sees the folder, to compare with the moved files afterwards.
        const std::string original = readBytes(file);
        // An empty -wal counts as none, since it holds nothing that could be lost.
        const bool hadWal = fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0;
        const std::string originalWal = hadWal ? readBytes(file.string() + "-wal") : "";

        ds::log::mark();
        {
            auto store = openStore(caseDir.path());
            ASSERT_TRUE(store);
            // The file from damagedPage() did hold this key, so nothing is carried over from a
            // damaged file, not even rows on its good pages. In the other cases the key was never
            // there.
            EXPECT_FALSE(store->hasKey("some.fairly.long.key.number.1"));
            store->setInt("after", 1);
        }
        const auto& lines = ds::log::linesSinceMark();
        // An ASSERT, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];

        // Opening may have added an empty -wal and a -shm to the set; what was there is unchanged.
        std::vector<fs::path> moved;
        for (const auto& p : filesStartingWith(caseDir.path(), "settings.db.corrupt-"))
            if (!p.string().ends_with("-wal") && !p.string().ends_with("-shm") &&
                !p.string().ends_with("-journal"))
                moved.push_back(p);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(readBytes(moved[0]), original);
        if (hadWal) {
            EXPECT_EQ(readBytes(moved[0].string() + "-wal"), originalWal);
        }

        // The new file is a working store.
        ds::log::mark();
        auto store = openStore(caseDir.path());
        EXPECT_EQ(store->getInt("after"), 1);
        // Silence on the second open shows that the replacement passes the checks the old file
        // failed.
        EXPECT_TRUE(ds::log::linesSinceMark().empty());
    }
}

TEST_F(SettingsStoreFile, EveryDamagedCopyIsKept) {
    writeBytes(dbFile(), std::string(1000, 'A'));
    // reset() closes the store at once, which frees the folder and lets the next line overwrite
    // its file.
    openStore(dir.path()).reset();
    writeBytes(dbFile(), std::string(1000, 'B'));
    openStore(dir.path()).reset();
    // The two moves follow each other closely, so names made from a clock in seconds alone could
    // collide and lose the first copy.
    const auto moved = filesStartingWith(dir.path(), "settings.db.corrupt-");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NE(readBytes(moved[0]), readBytes(moved[1]));
}

TEST_F(SettingsStoreFile, FreshStartKeepsTheOldFileReadable) {
    // The temporary store closes at the end of the statement, which writes the value and frees the
    // folder for the next open.
    openStore(dir.path())->setInt("a", 5);
    ds::log::mark();
    {
        auto store = openStore(dir.path(), true);
        EXPECT_FALSE(store->hasKey("a"));
        store->setInt("b", 6);
    }
    // Starting fresh on purpose is logged as well, once.
    EXPECT_EQ(ds::log::linesSinceMark().size(), 1u);
    const auto kept = filesStartingWith(dir.path(), "settings.db.before-fresh-");
    ASSERT_EQ(kept.size(), 1u);
    RawDb raw(kept[0]);
    EXPECT_EQ(raw.value("a"), "5");
    // The key set after the fresh start went to the new file and not to the one kept.
    EXPECT_EQ(raw.value("b"), std::nullopt);
    EXPECT_EQ(openStore(dir.path())->getInt("b"), 6);
}

TEST_F(SettingsStoreFile, LeftoverWalWithoutItsDatabaseIsNotReplayed) {
    {
        auto store = openStore(dir.path());
        store->setInt("old", 1);
        // The flush puts the row into the -wal. The copy is made while the store is still open,
        // because a clean close removes that file.
        store->flush();
        // The user deletes settings.db to reset, while a -wal from an unclean exit is still there.
        fs::copy_file(dbFile().string() + "-wal", dir.path() / "wal-copy");
    }
    fs::remove(dbFile());
    // Now there is a -wal with the old row and no database beside it.
    fs::rename(dir.path() / "wal-copy", dbFile().string() + "-wal");

    auto store = openStore(dir.path());
    EXPECT_FALSE(store->hasKey("old"));
    // The leftover is not deleted but kept under another name.
    EXPECT_EQ(filesStartingWith(dir.path(), "settings.db.orphan-").size(), 1u);
}

TEST_F(SettingsStoreLock, SecondStoreInThisProcessIsRefusedUntilTheFirstCloses) {
    auto first = openStore(dir.path());
    std::string error;
    // The lock has to work inside one process too. Record locks from fcntl() do not conflict
    // within a process, so they would not be enough for this.
    EXPECT_EQ(SettingsStore::open(dir.path(), {}, &error), nullptr);
    EXPECT_NE(error.find("another Day Shift is already running with data folder " + dir.path().string()),
              std::string::npos)
        << error;

    TempDir other;
    // The lock belongs to the folder, so a second store elsewhere opens as usual.
    EXPECT_NE(openStore(other.path()), nullptr);

    first->setInt("still", 1);  // the refused open left the first store alone
    first.reset();
    EXPECT_EQ(openStore(dir.path())->getInt("still"), 1);
}

TEST_F(SettingsStoreLock, FolderHeldByAnotherProcessIsRefusedUntilItDies) {
    Child child(dir.path());
    // A reported frame proves that the child has the folder open before this process tries it.
    ASSERT_TRUE(child.waitForFrame(std::chrono::seconds(10)));
    std::string error;
    EXPECT_EQ(SettingsStore::open(dir.path(), {}, &error), nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos) << error;
    child.killAndWait();
    // The killed child could not release anything itself, so the lock must end with its process,
    // whatever files it leaves behind.
    EXPECT_NE(openStore(dir.path()), nullptr);
}

// Frames that the child reported complete must all be in the file however it was killed, and each
// frame's writes must be there all together or not at all.
TEST_F(SettingsStoreKill, KilledAtRandomMomentsKeepsEveryCompletedFrame) {
    // A fixed seed repeats the same delays on every run of the test, though not the exact point at
    // which the child dies.
    std::mt19937 rng(20240611);
    int stored = 0;  // frame number in the file after the previous kill
    int framesSeen = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int last = 0;
        {
            Child child(dir.path());
            // Even runs die within 8 ms of the start, around start-up and opening (the child takes
            // about 5 ms to its first frame); odd runs die inside the frame loop.
            if (run % 2 == 1) {
                ASSERT_TRUE(child.waitForFrame(std::chrono::seconds(10)));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, run % 2 ? 15000 : 8000)(rng)));
            child.killAndWait();
            last = child.lastFrame();
        }
        // Counts the runs that reported at least one frame, not the frames.
        framesSeen += last > 0;

        int frame = 0;
        // Of every four runs, 0 and 1 open the store and 2 and 3 only look, so both ways of
        // checking meet early kills (even runs) as well as kills inside the loop (odd runs).
        if (run % 4 < 2) {
            // Restart as the game would. The other half of the runs look with a read-only connection
            // only, leaving the WAL as the kill left it for the next child to start on.
            auto store = openStore(dir.path());
            ASSERT_TRUE(store);
            RawDb raw(dbFile());
            EXPECT_EQ(raw.integrity(), "ok");
            frame = store->getInt("frame");
            // The values expected of one whole frame. For frame 12, time is 6, slot.4 holds 12 and
            // "sometimes" is absent, as 12 is a multiple of 3. A file mixing two frames would
            // break one of these checks.
            if (frame > 0) {
                EXPECT_EQ(store->getInt("mirror"), frame);
                EXPECT_EQ(bitsOf(store->getFloat("time")), bitsOf(static_cast<float>(frame) * 0.5f));
                EXPECT_EQ(store->getInt(fmt::format("slot.{}", frame % 8)), frame);
                EXPECT_EQ(store->hasKey("sometimes"), frame % 3 != 0);
            }
        } else if (fs::exists(dbFile())) {
            RawDb raw(dbFile());
            EXPECT_EQ(raw.integrity(), "ok");
            if (auto v = raw.value("frame")) frame = std::stoi(*v);
            if (frame > 0) {
                EXPECT_EQ(raw.value("mirror"), std::to_string(frame));
            }
        }
        // At most one frame may have been committed without being reported.
        const int floor = last > 0 ? last : stored;
        // With frame 45 reported, the file may hold 45 or 46. If the child reported nothing, the
        // count goes on from the run before: 40 stored then allows 40 or 41.
        EXPECT_GE(frame, floor);
        EXPECT_LE(frame, floor + 1);
        stored = frame;
    }
    EXPECT_GE(framesSeen, 25);  // the odd runs at least, or the test showed nothing
    // A kill must not make a later start take the file for damaged or its -wal for a leftover.
    EXPECT_TRUE(filesStartingWith(dir.path(), "settings.db.corrupt-").empty());
    EXPECT_TRUE(filesStartingWith(dir.path(), "settings.db.orphan-").empty());
}

}  // namespace

// --- the disk turning against the player ---------------------------------------------------------

namespace {

// SQLite's own VFS with a switch: while `failing` is set every write, truncate and sync fails as it
// does on a folder turned read-only under the game. Registered as the default, so the store uses
// it without knowing.
struct FaultyVfs {
    // All static, because SQLite calls plain function pointers that carry no object. For the same
    // reason there can be only one FaultyVfs at a time.
    static inline sqlite3_vfs* real = nullptr;
    static inline bool failing = false;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};
    static inline const sqlite3_io_methods* realMethods = nullptr;

    struct File {
        sqlite3_file base;  // must come first: SQLite sees this
        // Allocated apart, because the size the real VFS needs for its file is known only at run
        // time.
        sqlite3_file* inner;
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
        std::memset(file->inner, 0, static_cast<std::size_t>(real->szOsFile));
        // Only creating a new file fails; one that exists can still be opened. SQLite passes a
        // null name for temporary files, and those are let through.
        if (failing && (flags & SQLITE_OPEN_CREATE) && name && !fs::exists(name)) {
            sqlite3_free(file->inner);
            file->base.pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        int rc = real->xOpen(real, name, file->inner, flags, outFlags);
        // SQLite calls xClose only on a file whose pMethods is set, so on this path the inner file
        // has to be freed here.
        if (rc != SQLITE_OK || !file->inner->pMethods) {
            sqlite3_free(file->inner);
            file->base.pMethods = nullptr;
            return rc;
        }
        // The table is built once, from the first file that opens, and shared by the later ones.
        // The calls still go through the inner file's own methods.
        if (!realMethods) {
            realMethods = file->inner->pMethods;
            // The copy brings along the version number, which tells SQLite which of the later
            // methods exist. The real VFS would take a File for its own struct, so the file
            // methods are all replaced below, even those that just pass the call on.
            methods = *realMethods;
            methods.xClose = [](sqlite3_file* f) {
                // The real close still needs the inner file, so it is freed afterwards. The outer
                // one belongs to SQLite.
                int rc = inner(f)->pMethods->xClose(inner(f));
                sqlite3_free(inner(f));
                return rc;
            };
            methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); };
            methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                return failing ? SQLITE_IOERR_WRITE : inner(f)->pMethods->xWrite(inner(f), b, n, o);
            };
            methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
                return failing ? SQLITE_IOERR_TRUNCATE : inner(f)->pMethods->xTruncate(inner(f), s);
            };
            methods.xSync = [](sqlite3_file* f, int fl) { return failing ? SQLITE_IOERR_FSYNC : inner(f)->pMethods->xSync(inner(f), fl); };
            methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return inner(f)->pMethods->xFileSize(inner(f), s); };
            // Locks and shared memory go on working while `failing` is set; only changes to files
            // fail.
            methods.xLock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
            methods.xUnlock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
            methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return inner(f)->pMethods->xCheckReservedLock(inner(f), r); };
            methods.xFileControl = [](sqlite3_file* f, int op, void* a) { return inner(f)->pMethods->xFileControl(inner(f), op, a); };
            methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
            methods.xDeviceCharacteristics = [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); };
            methods.xShmMap = [](sqlite3_file* f, int p, int s, int e, void volatile** out) {
                return inner(f)->pMethods->xShmMap(inner(f), p, s, e, out);
            };
            methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return inner(f)->pMethods->xShmLock(inner(f), o, n, fl); };
            methods.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
            methods.xShmUnmap = [](sqlite3_file* f, int d) { return inner(f)->pMethods->xShmUnmap(inner(f), d); };
            methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return inner(f)->pMethods->xFetch(inner(f), o, n, p); };
            methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return inner(f)->pMethods->xUnfetch(inner(f), o, p); };
        }
        file->base.pMethods = &methods;
        return SQLITE_OK;
    }

    FaultyVfs() {
        sqlite3_initialize();
        // Kept before registering the new one, because afterwards a search for the default would
        // find that.
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "ds-faulty";
        // SQLite allocates this many bytes for a file it opens here, so it has to be the size of
        // File and not that of the real VFS.
        vfs.szOsFile = static_cast<int>(sizeof(File));
        vfs.pNext = nullptr;
        vfs.xOpen = &FaultyVfs::open;
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return failing ? SQLITE_IOERR_DELETE : real->xDelete(real, name, sync); };
        // The 1 makes it the default. A store opened before this point would still use the real
        // VFS.
        sqlite3_vfs_register(&vfs, 1);
    }
    // Files opened through this VFS must be closed by now, since their calls lead here. The real
    // VFS becomes the default again for later tests.
    ~FaultyVfs() {
        failing = false;
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
};

// A small tmpfs of the test's own (root only: the test is skipped otherwise, with a message).
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size + ",mode=0700").c_str()) == 0;
        // errno is read right after the failed mount, before another call can change it.
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount away even if a file on it is still open.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Writes a filler file until the disk says it is full.
    void fill() {
        int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string block(4096, 'x');
        // A short last write goes round once more, so the loop ends only when not a single byte
        // fits.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void makeRoom() { fs::remove(at_ / "filler"); }

  private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace

// What a player relies on when the disk fills up mid-game: play goes on from memory, the file is
// never left damaged, and what was written meanwhile reaches the disk once there is room again.
TEST(SettingsStoreDisk, ValuesWrittenOnAFullDiskReachItOnceThereIsRoom) {
    TempDir tmp;
    // Declared after the TempDir, so it is unmounted before the folder around it is removed.
    SmallDisk disk(tmp.path() / "disk", "512k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why() << "); needs root";
    const fs::path data = tmp.path() / "disk" / "data";
    {
        auto store = openStore(data);
        ASSERT_TRUE(store);
        store->setInt("Cash", 100);
        store->flush();

        disk.fill();
        ds::log::mark();
        // Every frame changes one row and adds another, so both updates and new rows have to be
        // held in memory while the disk is full.
        for (int frame = 1; frame <= 30; ++frame) {
            store->setInt("Cash", 100 + frame);
            store->setInt("Key" + std::to_string(frame), frame);
            store->flush();
        }
        store->save();
        EXPECT_EQ(store->getInt("Cash"), 130);
        EXPECT_GE(ds::log::linesSinceMark().size(), 1u) << "the failing flush is reported";
        EXPECT_EQ(RawDb(data / "settings.db").integrity(), "ok");
        EXPECT_EQ(RawDb(data / "settings.db").value("Cash"), "100") << "the file keeps its last good state";

        disk.makeRoom();
        // Nothing new is set here: the flush alone must bring what the failed ones left over.
        store->flush();
        EXPECT_EQ(RawDb(data / "settings.db").value("Cash"), "130");
    }
    auto again = openStore(data);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("Cash"), 130);
    for (int frame = 1; frame <= 30; ++frame) EXPECT_EQ(again->getInt("Key" + std::to_string(frame)), frame);
    EXPECT_EQ(RawDb(data / "settings.db").integrity(), "ok");
}

// The data folder turned read-only during play (or any write failing): the same promise.
TEST(SettingsStoreDisk, ValuesWrittenWhileWritesFailReachTheDiskOnceTheyWork) {
    TempDir tmp;
    // Comes before the stores, so that it is the default when they open and outlives them when the
    // test ends.
    FaultyVfs faulty;
    const fs::path data = tmp.path() / "data";
    {
        auto store = openStore(data);
        ASSERT_TRUE(store);
        store->setInt("TUnlockedLevel", 3);
        store->flush();

        FaultyVfs::failing = true;
        ds::log::mark();
        store->setInt("TUnlockedLevel", 4);
        store->setFloat("GoodBad", 0.75f);
        store->flush();
        store->setInt("Cash", 900);
        store->flush();
        store->save();
        EXPECT_EQ(store->getInt("TUnlockedLevel"), 4);
        EXPECT_EQ(store->getInt("Cash"), 900);
        // Two flushes and a save failed in that time.
        EXPECT_EQ(ds::log::linesSinceMark().size(), 1u) << "one warning, not one per frame";
        // RawDb goes through the same VFS, it being the default, so the switch is off again before
        // the file is opened.
        FaultyVfs::failing = false;
        // The failed flushes left the value of the last good one in the file.
        EXPECT_EQ(RawDb(data / "settings.db").value("TUnlockedLevel"), "3");

        store->flush();
        EXPECT_EQ(RawDb(data / "settings.db").value("TUnlockedLevel"), "4");
    }
    auto again = openStore(data);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("TUnlockedLevel"), 4);
    EXPECT_EQ(again->getFloat("GoodBad"), 0.75f);
    EXPECT_EQ(again->getInt("Cash"), 900);
    EXPECT_EQ(RawDb(data / "settings.db").integrity(), "ok");
}

// The player's progress is theirs alone: a data folder the game creates is 0700, its files 0600.
TEST(SettingsStoreDisk, ANewDataFolderAndItsFilesArePrivate) {
    TempDir tmp;
    // Neither folder exists, so the store has to create the parent as well.
    const fs::path data = tmp.path() / "a" / "dayshift";
    {
        auto store = openStore(data);
        ASSERT_TRUE(store);
        store->setInt("Cash", 1);
        store->flush();
        auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
        EXPECT_EQ(mode(data), fs::perms::owner_all);
        // Looked at while the store is open, when the side files are there to be checked. A name
        // that does not exist is passed over, except for settings.db, which is required below.
        for (const char* f : {"settings.db", "settings.db-wal", "dayshift.lock"}) {
            if (fs::exists(data / f)) {
                EXPECT_EQ(mode(data / f), fs::perms::owner_read | fs::perms::owner_write) << f;
            }
        }
        EXPECT_TRUE(fs::exists(data / "settings.db"));
    }
    // A folder the player made keeps the mode they gave it.
    const fs::path own = tmp.path() / "mine";
    fs::create_directories(own);
    // Mode 0750, set explicitly so that the umask plays no part, and different from the 0700 a new
    // folder gets.
    fs::permissions(own, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    auto store = openStore(own);
    ASSERT_TRUE(store);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}
