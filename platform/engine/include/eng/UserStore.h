#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Longer keys and values are refused; the old value stays.
constexpr std::size_t kUserStoreMaxBytes = 1024u * 1024u;
constexpr const char* kUserStoreFileName = "userstore.db";

// The type column of the kv table.
enum class UserValueType : int { Bool = 1, Int = 2, Float = 3, Double = 4, String = 5 };

// The player's key-value store: one SQLite table kv(key, type, value) in WAL
// mode. Every set is committed before it returns, so a process killed at any
// moment keeps each key at its last or previous value and nothing needs a
// flush. A get gives the caller's default when the key is absent, stored with
// another type, or holds a text that does not parse as its type.
//
// Opened on first use as getWritablePath() + "userstore.db" (the folder is
// made when missing); open()/openInMemory() choose otherwise. A file that
// cannot be opened leaves the store running in memory (isPersistent() false);
// a corrupt one, or one without a usable kv table, is renamed aside to
// "<file>.corrupt-<epoch seconds>" and a fresh file starts. Both are logged as
// errors. Main thread only.
class UserStore {
public:
    struct RawEntry {
        int type = 0;
        std::string text;
        bool operator==(const RawEntry& o) const { return type == o.type && text == o.text; }
    };

    static UserStore* instance();
    // Closes the store and forgets it: the next instance() is a fresh, unopened one.
    static void resetForTests();

    UserStore();
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInt(const std::string& key, int defaultValue = 0);
    float getFloat(const std::string& key, float defaultValue = 0.0f);
    double getDouble(const std::string& key, double defaultValue = 0.0);
    std::string getString(const std::string& key, const std::string& defaultValue = std::string());

    // True once the value is committed; false when refused or failed (logged).
    bool setBool(const std::string& key, bool value);
    bool setInt(const std::string& key, int value);
    bool setFloat(const std::string& key, float value);
    bool setDouble(const std::string& key, double value);
    bool setString(const std::string& key, const std::string& value);

    // Any type.
    bool has(const std::string& key);
    // True when the statement committed, whether or not the key was there.
    bool remove(const std::string& key);
    // Every set is already on disk.
    void flush() {}

    // Closes what is open first. True when the file store is open; false when
    // it could not be and the store runs in memory instead. A relative path is
    // taken from the working folder.
    bool open(const std::string& path);
    bool openInMemory();
    // Checkpoints and releases the file. The next call opens the default file again.
    void close();

    bool isOpen() const { return _state != State::Closed; }
    bool isPersistent() const { return _persistent; }
    // The file in use; empty in memory or when closed.
    const std::string& path() const { return _path; }

    // Type and stored text per key.
    std::map<std::string, RawEntry> rawEntriesForTests();
    // Stores any type number and text as given, bypassing the type rules.
    bool setRawForTests(const std::string& key, int type, const std::string& text);
    // Committed set and remove statements since the store was opened.
    long writeCountForTests() const { return _writeCount; }

private:
    enum class State { Closed, Open };
    enum class OpenResult { Ok, Corrupt, Failed };

    bool ensureOpen();
    OpenResult openConnection(const std::string& file, bool inMemory, std::string& why);
    bool fallBackToMemory();
    void closeConnection();
    bool moveAside(const std::string& file, std::string& movedTo);

    bool read(const std::string& key, UserValueType type, std::string& text);
    bool write(const std::string& key, int type, const std::string& text);
    void checkThread();

    State _state = State::Closed;
    bool _persistent = false;
    std::string _path;
    long _writeCount = 0;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _remove = nullptr;

    // Debug builds: the first thread to use the store counts as the main one.
    [[maybe_unused]] std::thread::id _owner;
    [[maybe_unused]] bool _threadWarned = false;
};

} // namespace eng
