#include "eng/UserStore.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "eng/Clock.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "LogText.h"

namespace eng {

namespace {

const char* const kMemoryName = ":memory:";
// Long enough for a second process (a stray host) to finish its commit.
constexpr int kBusyTimeoutMs = 1000;
// While opening, each wait is short and the statement is run again until the
// busy time-out: a process that has just switched the file to WAL keeps a
// lock on it for as long as it is open, so a wait that began before the
// switch never ends by itself.
constexpr int kOpenStepBusyMs = 20;
// Rows kept from a check; quick_check itself stops at 100 problems.
constexpr std::size_t kMaxCheckRows = 100;

std::unique_ptr<UserStore>& holder() {
    static std::unique_ptr<UserStore> store;
    return store;
}

bool isCorruptCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isBusyCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

using OpenClock = std::chrono::steady_clock;

// Runs step (which gives an SQLite result code) again while it is busy, until the deadline.
template <class Step>
int retryUntil(OpenClock::time_point deadline, Step step) {
    for (;;) {
        int rc = step();
        if (!isBusyCode(rc) || OpenClock::now() >= deadline) return rc;
        // Some refusals come at once, without the busy handler's wait.
        sqlite3_sleep(1);
    }
}

// A permission problem said plainly: the file there but not readable and
// writable, or its folder not writable. Empty when neither holds.
std::string permissionProblem(const std::string& file) {
    auto denied = [](int err) { return err == EACCES || err == EPERM || err == EROFS; };
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), R_OK | W_OK) != 0) {
        int err = errno;
        if (denied(err)) return "the file is not writable: " + std::string(std::strerror(err));
    }
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? std::string("/") : file.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        int err = errno;
        if (denied(err)) return "its folder " + logSafe(folder) + " is not writable: " + std::strerror(err);
    }
    return std::string();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// mkdir -p; failures show up when SQLite opens the file.
void makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(folder.c_str(), 0755);
}

// Runs one statement without parameters, keeping up to maxRows texts of its
// first column.
int runStatement(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr,
                 std::size_t maxRows = kMaxCheckRows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows && rows->size() < maxRows) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            int bytes = sqlite3_column_bytes(stmt, 0);
            rows->emplace_back(text ? reinterpret_cast<const char*>(text) : "", text ? bytes : 0);
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

enum class Schema { Absent, Ours, Other };

// Ours is the kv table as we create it: key, type, value, with key the primary
// key. Gives the result code; the schema is set only when it is SQLITE_OK, so
// that a locked file is never taken for a foreign one.
int kvSchema(sqlite3* db, Schema& schema) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(kv)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    static const char* const kColumns[] = {"key", "type", "value"};
    int count = 0;
    bool ok = true;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (count >= 3) {
            ok = false;
            break;
        }
        std::string name = columnText(stmt, 1);
        bool pk = sqlite3_column_int(stmt, 5) != 0;
        ok = name == kColumns[count] && pk == (count == 0);
        ++count;
    }
    sqlite3_finalize(stmt);
    if (ok && rc != SQLITE_DONE) return rc;
    if (count == 0 && ok) schema = Schema::Absent;
    else schema = ok && count == 3 ? Schema::Ours : Schema::Other;
    return SQLITE_OK;
}

// "%.9g" and "%.17g" without the C locale's say in the decimal point.
template <class T>
std::string formatReal(T value, int precision) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}

// The whole text must be the number: no spaces, no trailing bytes.
template <class T>
bool parseWhole(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, out);
    return res.ec == std::errc() && res.ptr == end;
}

} // namespace

UserStore* UserStore::instance() {
    auto& store = holder();
    if (!store) store.reset(new UserStore());
    return store.get();
}

void UserStore::resetForTests() { holder().reset(); }

UserStore::UserStore() = default;

UserStore::~UserStore() { close(); }

void UserStore::checkThread() {
#ifndef NDEBUG
    std::thread::id me = std::this_thread::get_id();
    if (_owner == std::thread::id()) {
        _owner = me;
    } else if (me != _owner && !_threadWarned) {
        _threadWarned = true;
        logAt(LogLevel::Error, kAssertTag, "userstore: used off the main thread");
    }
#endif
}

bool UserStore::ensureOpen() {
    checkThread();
    if (_state == State::Closed) {
        std::string folder = FileUtils::instance()->getWritablePath();
        makeFolders(folder);
        open(folder + kUserStoreFileName);
    }
    return _db != nullptr;
}

bool UserStore::open(const std::string& path) {
    checkThread();
    close();
    _state = State::Open;
    if (path.empty() || path.find('\0') != std::string::npos) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot open an empty path or one with a NUL; running in memory");
        return fallBackToMemory();
    }
    // "./" keeps a relative name such as ":memory:" a file.
    std::string file = path[0] == '/' ? path : "./" + path;
    const std::string shown = logSafe(file);
    std::string why;
    OpenResult result = openConnection(file, false, why);
    if (result == OpenResult::Corrupt) {
        std::string movedTo;
        if (!moveAside(file, movedTo)) {
            logAt(LogLevel::Error, kLogTag, "userstore: %s is corrupt (%s) and cannot be moved aside; running in memory",
                  shown.c_str(), why.c_str());
            return fallBackToMemory();
        }
        logAt(LogLevel::Error, kLogTag, "userstore: %s was corrupt (%s); moved it to %s and started a fresh store",
              shown.c_str(), why.c_str(), logSafe(movedTo).c_str());
        result = openConnection(file, false, why);
    }
    if (result != OpenResult::Ok) {
        const std::string denied = permissionProblem(file);
        if (!denied.empty()) {
            logAt(LogLevel::Error, kLogTag, "userstore: cannot open %s: permission denied, %s (%s); running in memory",
                  shown.c_str(), denied.c_str(), why.c_str());
        } else {
            logAt(LogLevel::Error, kLogTag, "userstore: cannot open %s (%s); running in memory", shown.c_str(),
                  why.c_str());
        }
        return fallBackToMemory();
    }
    _persistent = true;
    _path = file;
    return true;
}

bool UserStore::openInMemory() {
    checkThread();
    close();
    _state = State::Open;
    std::string why;
    if (openConnection(kMemoryName, true, why) != OpenResult::Ok) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot open a store in memory (%s)", why.c_str());
        return false;
    }
    return true;
}

bool UserStore::fallBackToMemory() {
    std::string why;
    if (openConnection(kMemoryName, true, why) != OpenResult::Ok) {
        // Every call from here on gives defaults and stores nothing.
        logAt(LogLevel::Error, kLogTag, "userstore: cannot open a store in memory either (%s)", why.c_str());
    }
    return false;
}

void UserStore::close() {
    closeConnection();
    _state = State::Closed;
    _persistent = false;
    _path.clear();
}

void UserStore::closeConnection() {
    sqlite3_finalize(_get);
    sqlite3_finalize(_set);
    sqlite3_finalize(_remove);
    _get = _set = _remove = nullptr;
    // Closing inside a batch rolls it back. The last connection to close
    // checkpoints the WAL and deletes it.
    if (_db) sqlite3_close(_db);
    _db = nullptr;
    _connection.reset();
    _batchDepth = 0;
    _batchDoomed = false;
    _batchWrites = 0;
    _writeCount = 0;
}

UserStore::OpenResult UserStore::openConnection(const std::string& file, bool inMemory, std::string& why) {
    closeConnection();
    auto fail = [&](int rc, const char* step) {
        why = step;
        why += ": ";
        why += _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        int sysErr = _db ? sqlite3_system_errno(_db) : 0;
        if (sysErr != 0) {
            why += " (";
            why += std::strerror(sysErr);
            why += ")";
        }
        closeConnection();
        return isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };

    int rc = sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_busy_timeout(_db, kOpenStepBusyMs);
    const auto deadline = OpenClock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    auto run = [&](const char* sql, std::vector<std::string>* rows = nullptr) {
        return retryUntil(deadline, [&] {
            if (rows) rows->clear();
            return runStatement(_db, sql, rows);
        });
    };
    auto readSchema = [&](Schema& schema) { return retryUntil(deadline, [&] { return kvSchema(_db, schema); }); };
    Schema schema = Schema::Other;
    // SQLite falls back to read-only when it may not write (a folder, a locked-down file).
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "open: the file is read-only";
        closeConnection();
        return OpenResult::Failed;
    }

    if (!inMemory) {
        // Until the file passes, a close must not checkpoint a WAL into it or
        // delete that WAL: both go aside untouched.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Checked before anything is written, so a rejected file stays as it was.
        std::vector<std::string> rows;
        rc = run("PRAGMA quick_check", &rows);
        if (rc != SQLITE_OK) return fail(rc, "check");
        if (rows.size() != 1 || rows[0] != "ok") {
            why = "check: " + (rows.empty() ? std::string("no answer") : rows[0]);
            closeConnection();
            return OpenResult::Corrupt;
        }
        rc = readSchema(schema);
        if (rc != SQLITE_OK) return fail(rc, "schema");
        if (schema == Schema::Other) {
            why = "the kv table has other columns";
            closeConnection();
            return OpenResult::Corrupt;
        }
        rc = run("PRAGMA journal_mode=WAL", &rows);
        if (rc != SQLITE_OK) return fail(rc, "journal mode");
        if (rows.empty() || rows[0] != "wal") {
            logAt(LogLevel::Warning, kLogTag, "userstore: %s keeps journal mode %s", logSafe(file).c_str(),
                  rows.empty() ? "?" : logSafe(rows[0]).c_str());
        }
        rc = run("PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return fail(rc, "synchronous");
    }

    rc = run("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER, value TEXT)");
    if (rc != SQLITE_OK) return fail(rc, "create table");
    rc = readSchema(schema);
    if (rc != SQLITE_OK) return fail(rc, "schema");
    if (schema != Schema::Ours) {
        why = "the kv table has other columns";
        closeConnection();
        return OpenResult::Corrupt;
    }

    struct Statement {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Statement statements[] = {
        {&_get, "SELECT type, value FROM kv WHERE key = ?1"},
        {&_set, "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&_remove, "DELETE FROM kv WHERE key = ?1"},
    };
    for (const Statement& s : statements) {
        rc = sqlite3_prepare_v3(_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "prepare");
    }
    // Accepted: closing checkpoints again, so a clean close leaves one file.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    _connection = std::make_shared<const int>(0);
    _writeCount = 0;
    return OpenResult::Ok;
}

bool UserStore::moveAside(const std::string& file, std::string& movedTo) {
    std::string base = file + ".corrupt-" + std::to_string(static_cast<long long>(clock()->wallSeconds()));
    movedTo = base;
    // Two corrupt files within one second must not overwrite each other.
    for (int n = 1; fileExists(movedTo) && n < 100; ++n) movedTo = base + "-" + std::to_string(n);
    if (fileExists(movedTo) || ::rename(file.c_str(), movedTo.c_str()) != 0) return false;
    // A stale WAL would be replayed into the fresh file: it goes with the
    // corrupt one, under the name SQLite looks for beside it.
    // An empty one is only what our own check opened.
    for (const char* side : {"-wal", "-journal"}) {
        std::string from = file + side;
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) continue;
        if (st.st_size > 0) ::rename(from.c_str(), (movedTo + side).c_str());
        else ::unlink(from.c_str());
    }
    ::unlink((file + "-shm").c_str());
    return true;
}

bool UserStore::read(const std::string& key, UserValueType type, std::string& text) {
    if (!ensureOpen() || key.size() > kUserStoreMaxBytes) return false;
    sqlite3_bind_text(_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bool found = false;
    int rc = sqlite3_step(_get);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_int64(_get, 0) == static_cast<int>(type) && sqlite3_column_type(_get, 1) != SQLITE_NULL) {
            const unsigned char* p = sqlite3_column_text(_get, 1);
            std::size_t bytes = static_cast<std::size_t>(sqlite3_column_bytes(_get, 1));
            if (bytes > kUserStoreMaxBytes) {
                logAt(LogLevel::Warning, kLogTag, "userstore: ignored a stored value of %zu bytes", bytes);
            } else if (p) {
                text.assign(reinterpret_cast<const char*>(p), bytes);
                found = true;
            }
        }
    } else if (rc != SQLITE_DONE) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot read a key (%s)", sqlite3_errmsg(_db));
    }
    sqlite3_reset(_get);
    sqlite3_clear_bindings(_get);
    return found;
}

bool UserStore::write(const std::string& key, int type, const std::string& text) {
    if (!ensureOpen()) return false;
    if (_batchDepth > 0 && _batchDoomed) return false;
    bool ok = storeRow(key, type, text);
    noteWrite(ok);
    return ok;
}

bool UserStore::storeRow(const std::string& key, int type, const std::string& text) {
    if (key.size() > kUserStoreMaxBytes) {
        logAt(LogLevel::Warning, kLogTag, "userstore: refused a key of %zu bytes", key.size());
        return false;
    }
    if (text.size() > kUserStoreMaxBytes) {
        logAt(LogLevel::Warning, kLogTag, "userstore: refused a value of %zu bytes for \"%s\"", text.size(),
              logSafe(key, 64).c_str());
        return false;
    }
    sqlite3_bind_text(_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(_set, 2, type);
    sqlite3_bind_text(_set, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    int rc = sqlite3_step(_set);
    if (rc != SQLITE_DONE) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot store \"%s\" (%s)", logSafe(key, 64).c_str(),
              sqlite3_errmsg(_db));
    }
    sqlite3_reset(_set);
    sqlite3_clear_bindings(_set);
    return rc == SQLITE_DONE;
}

bool UserStore::getBool(const std::string& key, bool defaultValue) {
    std::string text;
    if (!read(key, UserValueType::Bool, text)) return defaultValue;
    if (text == "1") return true;
    if (text == "0") return false;
    return defaultValue;
}

int UserStore::getInt(const std::string& key, int defaultValue) {
    std::string text;
    int32_t value = 0;
    if (!read(key, UserValueType::Int, text) || !parseWhole(text, value)) return defaultValue;
    return value;
}

float UserStore::getFloat(const std::string& key, float defaultValue) {
    std::string text;
    float value = 0;
    if (!read(key, UserValueType::Float, text) || !parseWhole(text, value)) return defaultValue;
    return value;
}

double UserStore::getDouble(const std::string& key, double defaultValue) {
    std::string text;
    double value = 0;
    if (!read(key, UserValueType::Double, text) || !parseWhole(text, value)) return defaultValue;
    return value;
}

std::string UserStore::getString(const std::string& key, const std::string& defaultValue) {
    std::string text;
    if (!read(key, UserValueType::String, text)) return defaultValue;
    return text;
}

bool UserStore::setBool(const std::string& key, bool value) {
    return counted(write(key, static_cast<int>(UserValueType::Bool), value ? "1" : "0"));
}

bool UserStore::setInt(const std::string& key, int value) {
    return counted(write(key, static_cast<int>(UserValueType::Int), std::to_string(static_cast<int32_t>(value))));
}

bool UserStore::setFloat(const std::string& key, float value) {
    return counted(write(key, static_cast<int>(UserValueType::Float), formatReal(value, 9)));
}

bool UserStore::setDouble(const std::string& key, double value) {
    return counted(write(key, static_cast<int>(UserValueType::Double), formatReal(value, 17)));
}

bool UserStore::setString(const std::string& key, const std::string& value) {
    return counted(write(key, static_cast<int>(UserValueType::String), value));
}

bool UserStore::has(const std::string& key) {
    if (!ensureOpen() || key.size() > kUserStoreMaxBytes) return false;
    sqlite3_bind_text(_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(_get);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot read a key (%s)", sqlite3_errmsg(_db));
    }
    sqlite3_reset(_get);
    sqlite3_clear_bindings(_get);
    return rc == SQLITE_ROW;
}

bool UserStore::remove(const std::string& key) {
    if (!ensureOpen()) return false;
    if (_batchDepth > 0 && _batchDoomed) return false;
    if (key.size() > kUserStoreMaxBytes) {
        noteWrite(false);
        return false;
    }
    sqlite3_bind_text(_remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(_remove);
    if (rc != SQLITE_DONE) {
        logAt(LogLevel::Error, kLogTag, "userstore: cannot remove \"%s\" (%s)", logSafe(key, 64).c_str(),
              sqlite3_errmsg(_db));
    }
    sqlite3_reset(_remove);
    sqlite3_clear_bindings(_remove);
    noteWrite(rc == SQLITE_DONE);
    return counted(rc == SQLITE_DONE);
}

bool UserStore::counted(bool ok) {
    if (ok) ++(_batchDepth > 0 ? _batchWrites : _writeCount);
    if (ok && _batchDepth == 0 && _commitHook) _commitHook(_writeCount);
    return ok;
}

void UserStore::noteWrite(bool ok) {
    if (_batchDepth == 0) return;
    // SQLite rolls a whole transaction back on some failures (a full disk, an I/O error).
    if (!ok || sqlite3_get_autocommit(_db) != 0) _batchDoomed = true;
}

// ---- batches

std::weak_ptr<const int> UserStore::beginBatch() {
    if (!ensureOpen()) return {};
    if (_batchDepth++ == 0) {
        _batchDoomed = false;
        _batchWrites = 0;
        // IMMEDIATE takes the write lock now, under the busy handler; a
        // transaction that began by reading may be refused the lock later.
        int rc = runStatement(_db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
            _batchDoomed = true;
            logAt(LogLevel::Error, kLogTag, "userstore: cannot begin a batch (%s); its writes are refused",
                  sqlite3_errmsg(_db));
        }
    }
    return _connection;
}

bool UserStore::endBatch(bool commit) {
    if (_batchDepth <= 0) return false;
    if (!commit) _batchDoomed = true;
    if (--_batchDepth > 0) return !_batchDoomed;

    bool written = false;
    if (!_batchDoomed && sqlite3_get_autocommit(_db) == 0) {
        int rc = runStatement(_db, "COMMIT");
        written = rc == SQLITE_OK;
        if (!written) {
            logAt(LogLevel::Error, kLogTag, "userstore: cannot write a batch (%s); none of it is stored",
                  sqlite3_errmsg(_db));
        }
    }
    if (sqlite3_get_autocommit(_db) == 0) runStatement(_db, "ROLLBACK");
    if (written) _writeCount += _batchWrites;
    _batchWrites = 0;
    _batchDoomed = false;
    if (written && _commitHook) _commitHook(_writeCount);
    return written;
}

UserStore::Batch::Batch(UserStore& store) : _store(&store), _connection(store.beginBatch()) {}

UserStore::Batch::~Batch() {
    if (!_ended) end(false);
}

bool UserStore::Batch::commit() { return !_ended && end(true); }

bool UserStore::Batch::end(bool commit) {
    _ended = true;
    // Only the store holds its connection: when this lock succeeds the store
    // is alive and still on the connection the batch began on.
    std::shared_ptr<const int> connection = _connection.lock();
    if (!connection || connection != _store->_connection) return false;
    return _store->endBatch(commit);
}

std::map<std::string, UserStore::RawEntry> UserStore::rawEntriesForTests() {
    std::map<std::string, RawEntry> entries;
    if (!ensureOpen()) return entries;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, type, value FROM kv", -1, &stmt, nullptr) != SQLITE_OK) return entries;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        RawEntry& e = entries[columnText(stmt, 0)];
        e.type = sqlite3_column_int(stmt, 1);
        e.text = columnText(stmt, 2);
    }
    sqlite3_finalize(stmt);
    return entries;
}

bool UserStore::setRawForTests(const std::string& key, int type, const std::string& text) {
    return write(key, type, text);
}

} // namespace eng
