#include "platform/services/settings_store.hpp"

#include "platform/core/log.hpp"
#include "platform/web/browser.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ds {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "settings.db";
constexpr const char* kLockName = "dayshift.lock";
constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";
// Files that make up one database; they are always moved together.
constexpr const char* kFileSuffixes[] = {"", "-wal", "-shm", "-journal"};

#ifdef __EMSCRIPTEN__
// In a browser the data folder is copied to IndexedDB between frames, file by file. With a
// rollback journal the database file alone is whole after every commit (the journal is gone by
// then), so every copy holds one consistent store; a WAL would split it over two files.
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
constexpr const char* kJournalModeName = "delete";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* kJournalModeName = "wal";
#endif

enum class Kind : std::uint8_t { Int, Float };

// Floats are kept, and written, as their bit pattern: the file then gives back exactly what was set,
// NaN payloads and -0 included (SQLite would store a NaN REAL as NULL).
struct Value {
    Kind kind;
    std::int32_t bits;
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
struct DbDeleter {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};
using Db = std::unique_ptr<sqlite3, DbDeleter>;

// Holds an exclusive flock on <dataDir>/dayshift.lock. flock belongs to the open file description,
// so a second open() of the file conflicts even inside this process, and the kernel drops it when
// the process dies, however it dies. The file itself is never removed: removing it would let two
// processes each lock a different inode.
class DirLock {
  public:
    DirLock() = default;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() {
        if (fd_ >= 0) ::close(fd_);
    }

    std::string acquire(const fs::path& dir) {
        const fs::path path = dir / kLockName;
        // CLOEXEC: a program the game starts must not keep the folder locked after we exit.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return fmt::format("cannot open lock file {}: {}", path.string(), std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return fmt::format("another Day Shift is already running with data folder {}", dir.string());
            return fmt::format("cannot lock {}: {}", path.string(), std::strerror(err));
        }
        fd_ = fd;
        return {};
    }

  private:
    int fd_ = -1;
};

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
    fs::path r = p;
    r += std::string(suffix);
    return r;
}

bool anyFileOf(const fs::path& db) {
    std::error_code ec;
    for (const char* s : kFileSuffixes)
        if (fs::exists(withSuffix(db, s), ec)) return true;
    return false;
}

std::string utcStamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Renames the database and its -wal, -shm and -journal to <db>.<tag>-<UTC time>[-N], keeping them
// usable as a set. Nothing saved is ever deleted.
fs::path moveAside(const fs::path& db, std::string_view tag, std::error_code& ec) {
    const std::string stem = fmt::format("{}.{}-{}", db.string(), tag, utcStamp());
    fs::path target = stem;
    for (int n = 2; anyFileOf(target); ++n) target = fmt::format("{}-{}", stem, n);
    for (const char* s : kFileSuffixes) {
        const fs::path from = withSuffix(db, s);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, withSuffix(target, s), ec);
        if (ec) break;
    }
    return target;
}

// What SQLite says about a file that is not a usable database. Anything else (I/O, permissions,
// full disk) says nothing about the file, and must not get it moved aside.
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

int stepOnce(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}

std::string columnText(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

struct OpenProblem {
    bool damaged = false;
    std::string what;
};

// Copies the WAL into the database on a thread of its own. A checkpoint fsyncs the WAL and the
// database; done inside a commit, as SQLite does by default, it stalled one frame in about a
// thousand by ~10 ms. Each frame's commit then only pays a small fsync of the WAL header when the
// WAL starts over. Checkpoints are safe against a kill or power loss at any point.
//
// The WAL starts over only once a checkpoint has copied all of it, which a checkpoint running
// beside a writer that commits faster than it syncs never does. Past kMaxFrames the background
// stops taking rounds and the writer's thread finishes the job, on the few frames left.
class Checkpointer {
  public:
    // WAL size, in pages, that asks for a checkpoint (SQLite's own default), and the size at which
    // the writer's thread takes over.
    static constexpr int kFrames = 1000;
    static constexpr int kMaxFrames = 4 * kFrames;

    Checkpointer() = default;
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    ~Checkpointer() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            wake_.notify_one();
            thread_.join();
        }
        sqlite3_close_v2(db_);
    }

    // Takes over checkpoints from the connection `writer`. False leaves SQLite's own in place.
    bool start(const fs::path& file, sqlite3* writer) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            return false;
        // A connection knows the file is in WAL mode only once it has read it; until then its
        // checkpoints do nothing.
        sqlite3_stmt* mode = nullptr;
        bool wal = sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
                   sqlite3_step(mode) == SQLITE_ROW && columnText(mode, 0) == "wal";
        sqlite3_finalize(mode);
        if (!wal) return false;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        sqlite3_wal_hook(writer, &Checkpointer::onCommit, this);  // replaces the automatic checkpoint
        return true;
    }

    // A failed checkpoint's result code, once; SQLITE_OK if none. Logging stays on the store's thread.
    int takeError() { return error_.exchange(SQLITE_OK, std::memory_order_relaxed); }

  private:
    // Called on the writer's thread after each commit.
    static int onCommit(void* self, sqlite3* writer, const char*, int walFrames) {
        if (walFrames < kFrames) return SQLITE_OK;
        auto* c = static_cast<Checkpointer*>(self);
        std::unique_lock lock(c->mutex_);
        if (walFrames >= kMaxFrames) c->handOver_ = true;
        if (c->handOver_) {
            if (c->running_) return SQLITE_OK;  // its round ends soon; the next commit gets here again
            c->handOver_ = false;
            // Holding the mutex keeps the background from starting a round meanwhile.
            c->check(sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
            return SQLITE_OK;
        }
        c->wanted_ = true;
        lock.unlock();
        c->wake_.notify_one();
        return SQLITE_OK;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || (wanted_ && !handOver_); });
            if (stop_) return;
            wanted_ = false;
            running_ = true;
            lock.unlock();
            // PASSIVE never waits for the writer; what it could not copy, the next request gets.
            check(sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr));
            lock.lock();
            running_ = false;
        }
    }

    void check(int rc) {
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) error_.store(rc, std::memory_order_relaxed);
    }

    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;    // a round is asked for
    bool running_ = false;   // a round is under way
    bool handOver_ = false;  // the writer's thread does the next round
    bool stop_ = false;
    std::atomic<int> error_{SQLITE_OK};
};

}  // namespace

std::string platformKey(std::string_view service, std::string_view name) {
    std::string key;
    key.reserve(kPlatformKeyPrefix.size() + service.size() + 1 + name.size());
    key.append(kPlatformKeyPrefix).append(service).append(".").append(name);
    return key;
}

fs::path defaultDataDir() {
    // A relative or empty XDG_DATA_HOME is to be ignored, as XDG says.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "dayshift";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "dayshift";
    return fs::path(".") / "dayshift-data";
}

struct SettingsStore::Impl {
    fs::path file;
    DirLock lock;  // outlives db: the folder stays locked until the database is closed
    Db db;
    Stmt begin, commit, rollback, upsert, remove;
    std::unique_ptr<Checkpointer> checkpointer;  // null: SQLite checkpoints inside commits

    KeyMap<Value> values;
    KeyMap<std::optional<Value>> pending;  // latest write per key since the last flush; nullopt deletes
    bool unsynced = false;                 // committed since the last save(), not yet fsynced
    std::bitset<256> loggedErrors;         // by SQLite primary result code

    ~Impl() {
        checkpointer.reset();
        closeDb();
    }

    void closeDb() {
        begin.reset();
        commit.reset();
        rollback.reset();
        upsert.reset();
        remove.reset();
        db.reset();
    }

    Stmt prepare(const char* sql, int& rc) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return Stmt(s);
    }

    std::optional<OpenProblem> fail(int rc, std::string_view doing) {
        return OpenProblem{isDamage(rc), fmt::format("{}: {}", doing, sqlite3_errmsg(db.get()))};
    }

    std::optional<OpenProblem> openDb() {
        if (auto problem = sniffHeader()) return problem;

        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) return fail(rc, "cannot open");
        sqlite3_extended_result_codes(db.get(), 1);
        // Until the file is known to be ours, closing must not checkpoint its WAL into it (and then
        // delete the WAL): a file that gets moved aside is kept as it was found.
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        {
            Stmt check = prepare("PRAGMA integrity_check(1)", rc);
            if (rc != SQLITE_OK) return fail(rc, "not a readable SQLite database");
            rc = sqlite3_step(check.get());
            if (rc != SQLITE_ROW) return fail(rc, "not a readable SQLite database");
            if (std::string result = columnText(check.get(), 0); result != "ok")
                return OpenProblem{true, "integrity check failed: " + result};
        }
        bool empty = false;
        if (auto problem = checkSchema(empty)) return problem;

        {
            Stmt wal = prepare(kJournalMode, rc);
            if (rc == SQLITE_OK) rc = sqlite3_step(wal.get());
            if (rc != SQLITE_ROW) return fail(rc, "cannot switch the journal mode");
            if (std::string mode = columnText(wal.get(), 0); mode != kJournalModeName)
                return OpenProblem{false, fmt::format("cannot switch to {}, journal mode stays {}", kJournalModeName, mode)};
        }
        // WAL with synchronous=NORMAL: a commit is in the WAL file, in the OS's cache, when it returns,
        // so it survives the process being killed; only a power loss can take back the last commits,
        // and never corrupts. That spares each frame's flush an fsync. save() syncs.
        if (rc = sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            return fail(rc, "cannot set synchronous mode");
        if (empty) {
            rc = sqlite3_exec(db.get(),
                              "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
                              "value INTEGER NOT NULL) WITHOUT ROWID",
                              nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, "cannot create the settings table");
        }

        begin = prepare("BEGIN IMMEDIATE", rc);
        if (rc == SQLITE_OK) commit = prepare("COMMIT", rc);
        if (rc == SQLITE_OK) rollback = prepare("ROLLBACK", rc);
        if (rc == SQLITE_OK)
            upsert = prepare(
                "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                rc);
        if (rc == SQLITE_OK) remove = prepare("DELETE FROM settings WHERE key = ?1", rc);
        if (rc != SQLITE_OK) return fail(rc, "cannot prepare statements");

        if (auto problem = load()) return problem;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    }

    // SQLite would take a -wal beside a file with a foreign header as its own and remove it on close,
    // so such a file is refused before SQLite sees it.
    std::optional<OpenProblem> sniffHeader() const {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec || size == 0) return std::nullopt;            // missing or new: SQLite reports anything else
        static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with the NUL
        char head[sizeof kMagic] = {};
        std::ifstream in(file, std::ios::binary);
        in.read(head, sizeof head);
        if (size < 100 || !in || std::memcmp(head, kMagic, sizeof kMagic) != 0)
            return OpenProblem{true, "not a readable SQLite database: no SQLite header"};
        return std::nullopt;
    }

    // An empty database (new, or its creator died before making the table) gets the table; a database
    // with other tables, or a settings table of another shape, is someone else's file.
    std::optional<OpenProblem> checkSchema(bool& empty) {
        int rc = SQLITE_OK;
        Stmt cols = prepare("SELECT name, pk FROM pragma_table_info('settings')", rc);
        if (rc != SQLITE_OK) return fail(rc, "cannot read schema");
        std::vector<std::string> found;
        bool keyIsPrimary = false;
        while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
            found.push_back(columnText(cols.get(), 0));
            if (found.back() == "key" && sqlite3_column_int(cols.get(), 1) == 1) keyIsPrimary = true;
        }
        if (rc != SQLITE_DONE) return fail(rc, "cannot read schema");

        if (found.empty()) {
            Stmt count = prepare("SELECT count(*) FROM sqlite_master", rc);
            if (rc == SQLITE_OK) rc = sqlite3_step(count.get());
            if (rc != SQLITE_ROW) return fail(rc, "cannot read schema");
            if (sqlite3_column_int(count.get(), 0) != 0) return OpenProblem{true, "has no settings table"};
            empty = true;
            return std::nullopt;
        }
        const bool shapeOk = found.size() == 3 && keyIsPrimary &&
                             std::find(found.begin(), found.end(), "kind") != found.end() &&
                             std::find(found.begin(), found.end(), "value") != found.end();
        if (!shapeOk) {
            std::string list;
            for (const auto& c : found) list += (list.empty() ? "" : ", ") + c;
            return OpenProblem{true, fmt::format("settings table has the wrong columns ({})", list)};
        }
        return std::nullopt;
    }

    std::optional<OpenProblem> load() {
        int rc = SQLITE_OK;
        Stmt all = prepare("SELECT key, kind, value FROM settings", rc);
        if (rc != SQLITE_OK) return fail(rc, "cannot read settings");
        int unreadable = 0;
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = all.get();
            const std::string kind = columnText(s, 1);
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            const bool intValue =
                sqlite3_column_type(s, 2) == SQLITE_INTEGER && v >= INT32_MIN && v <= INT32_MAX;
            if (!intValue || (kind != kKindInt && kind != kKindFloat)) {
                ++unreadable;
                continue;
            }
            values.insert_or_assign(columnText(s, 0), Value{kind == kKindInt ? Kind::Int : Kind::Float,
                                                            static_cast<std::int32_t>(v)});
        }
        if (rc != SQLITE_DONE) return fail(rc, "cannot read settings");
        if (unreadable > 0)
            log::warn("settings: ignored {} unreadable entries in {}", unreadable, file.string());
        return std::nullopt;
    }

    void set(std::string_view key, Value v) {
        if (auto it = values.find(key); it != values.end())
            it->second = v;
        else
            values.emplace(std::string(key), v);
        // No comparison with the old value on purpose: every write reaches the file.
        if (auto it = pending.find(key); it != pending.end())
            it->second = v;
        else
            pending.emplace(std::string(key), v);
    }

    void reportError(int rc, std::string_view doing, const std::string& message) {
        const int primary = rc & 0xff;
        if (loggedErrors.test(primary)) return;
        loggedErrors.set(primary);
        log::error("settings: {} of {} failed: {}; the values stay in memory and are written again next time",
                   doing, file.string(), message);
    }

    // All pending writes in one transaction. On failure nothing is written and they stay pending.
    bool writePending(std::string_view doing) {
        if (checkpointer) {
            if (const int rc = checkpointer->takeError(); rc != SQLITE_OK)
                reportError(rc, "checkpoint", sqlite3_errstr(rc));
        }
        int rc = stepOnce(begin.get());
        if (rc == SQLITE_DONE) {
            for (const auto& [key, v] : pending) {
                sqlite3_stmt* s = v ? upsert.get() : remove.get();
                sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
                if (v) {
                    sqlite3_bind_text(s, 2, v->kind == Kind::Int ? kKindInt : kKindFloat, -1, SQLITE_STATIC);
                    sqlite3_bind_int(s, 3, v->bits);
                }
                rc = stepOnce(s);
                sqlite3_clear_bindings(s);
                if (rc != SQLITE_DONE) break;
            }
            if (rc == SQLITE_DONE) rc = stepOnce(commit.get());
        }
        if (rc != SQLITE_DONE) {
            const std::string message = sqlite3_errmsg(db.get());
            if (!sqlite3_get_autocommit(db.get())) stepOnce(rollback.get());
            reportError(rc, doing, message);
            return false;
        }
        pending.clear();
        unsynced = true;
        browser::storeWritten();
        return true;
    }
};

std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& dataDir, OpenOptions opts,
                                                   std::string* error) {
    auto refuse = [&](std::string message) {
        if (error) *error = std::move(message);
        return std::unique_ptr<SettingsStore>();
    };

    auto impl = std::make_unique<Impl>();
    impl->file = dataDir / kFileName;
    const fs::path& file = impl->file;

    std::error_code ec;
    // The player's progress is nobody else's: a folder we create is the user's alone (0700), and
    // so are the store's files (0600; SQLite gives its -wal and -shm the database's mode). A
    // folder that already exists keeps the mode its owner gave it.
    if (!fs::exists(dataDir, ec)) {
        if (dataDir.has_parent_path()) fs::create_directories(dataDir.parent_path(), ec);
        if (!ec && ::mkdir(dataDir.c_str(), 0700) != 0 && errno != EEXIST)
            ec = std::error_code(errno, std::generic_category());
    }
    if (!ec && !fs::is_directory(dataDir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) return refuse(fmt::format("cannot create data folder {}: {}", dataDir.string(), ec.message()));
    if (std::string message = impl->lock.acquire(dataDir); !message.empty())
        return refuse(std::move(message));

    if (opts.fresh && anyFileOf(file)) {
        const fs::path moved = moveAside(file, "before-fresh", ec);
        if (ec)
            return refuse(
                fmt::format("cannot move {} aside to start fresh: {}", file.string(), ec.message()));
        log::info("settings: starting fresh; the previous settings are kept in {}", moved.string());
    } else if (fs::exists(withSuffix(file, "-wal"), ec) &&
               (!fs::exists(file, ec) || fs::file_size(file, ec) == 0)) {
        // A -wal left without its database (someone deleted settings.db to reset): SQLite would
        // delete it, and it may be all that is left of the old settings.
        const fs::path moved = moveAside(file, "orphan", ec);
        if (ec)
            return refuse(
                fmt::format("cannot move the leftover files of {} aside: {}", file.string(), ec.message()));
        log::warn("settings: {} was missing but its -wal was not; moved what was left to {}", file.string(),
                  moved.string());
    }

    // A new store file starts empty and private; SQLite takes an empty file as a new database.
    auto createPrivate = [&] {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    };
    createPrivate();
    std::optional<OpenProblem> problem = impl->openDb();
    if (problem && problem->damaged) {
        impl->closeDb();
        impl->values.clear();
        const fs::path moved = moveAside(file, "corrupt", ec);
        if (ec)
            return refuse(fmt::format("settings file {} is damaged ({}) and cannot be moved aside: {}",
                                      file.string(), problem->what, ec.message()));
        log::warn("settings: {} is damaged ({}); moved it to {} and starting from defaults", file.string(),
                  problem->what, moved.string());
        createPrivate();
        problem = impl->openDb();
    }
    if (problem) return refuse(fmt::format("cannot open settings file {}: {}", file.string(), problem->what));

#ifdef __EMSCRIPTEN__
    // No WAL to checkpoint (and no threads to do it on).
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
#endif
    impl->checkpointer = std::make_unique<Checkpointer>();
    if (!impl->checkpointer->start(file, impl->db.get())) {
        impl->checkpointer.reset();
        log::warn("settings: cannot start the background checkpoint; flushes will now and then take longer");
    }
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Closing the last connection checkpoints the WAL and syncs, so a clean exit is as durable as save().
SettingsStore::~SettingsStore() {
    flush();
}

int SettingsStore::getInt(std::string_view key, int def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.kind == Kind::Int ? it->second.bits : def;
}

float SettingsStore::getFloat(std::string_view key, float def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.kind == Kind::Float ? std::bit_cast<float>(it->second.bits)
                                                                       : def;
}

bool SettingsStore::hasKey(std::string_view key) const {
    return impl_->values.find(key) != impl_->values.end();
}

void SettingsStore::setInt(std::string_view key, int value) {
    impl_->set(key, Value{Kind::Int, value});
}

void SettingsStore::setFloat(std::string_view key, float value) {
    impl_->set(key, Value{Kind::Float, std::bit_cast<std::int32_t>(value)});
}

void SettingsStore::deleteKey(std::string_view key) {
    if (auto it = impl_->values.find(key); it != impl_->values.end()) impl_->values.erase(it);
    if (auto it = impl_->pending.find(key); it != impl_->pending.end())
        it->second.reset();
    else
        impl_->pending.emplace(std::string(key), std::nullopt);
}

void SettingsStore::flush() {
    if (!impl_->pending.empty()) impl_->writePending("flush");
}

void SettingsStore::save() {
    Impl& m = *impl_;
    if (!m.pending.empty()) {
        // With synchronous=FULL the commit fsyncs the WAL, and with it every earlier commit.
        sqlite3_exec(m.db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        const bool ok = m.writePending("save");
        sqlite3_exec(m.db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (ok) m.unsynced = false;
        return;
    }
    if (!m.unsynced) return;
    // Nothing new to commit: a checkpoint syncs the WAL, copies it into the database and syncs that.
    int walFrames = 0;
    int copied = 0;
    const int rc =
        sqlite3_wal_checkpoint_v2(m.db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &walFrames, &copied);
    // BUSY: the background checkpoint is running; the next save() tries again.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        m.reportError(rc, "save", sqlite3_errmsg(m.db.get()));
    else if (rc == SQLITE_OK && walFrames == copied)
        m.unsynced = false;
}

const fs::path& SettingsStore::filePath() const {
    return impl_->file;
}

}  // namespace ds
