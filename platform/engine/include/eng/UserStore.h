#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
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
// mode. Outside a batch every set is committed before it returns, so a
// process killed at any moment keeps each key at its last or previous value
// and nothing needs a flush. A get gives the caller's default when the key is absent, stored with
// another type, or holds a text that does not parse as its type.
//
// Opened on first use as getWritablePath() + "userstore.db" (the folder is
// made when missing); open()/openInMemory() choose otherwise. Opening waits
// out another process opening or writing the same file, up to the busy
// time-out. A file that still cannot be opened leaves the store running in
// memory: isPersistent() turns false and an error is logged (naming a
// permission problem as one), since nothing set from then on outlives the
// process. A corrupt file, or one without a usable kv table, is renamed aside
// to "<file>.corrupt-<epoch seconds>" and a fresh file starts, with an error
// logged. Main thread only.
class UserStore {
public:
    // All or nothing: every set and remove made while a batch lives goes into
    // one SQLite transaction, written when the outermost batch commits. A batch
    // that ends without commit() writes nothing, nor does one in which a write
    // failed; once a batch cannot be written, further writes inside it answer
    // false. A batch begun inside another joins it: its commit() only hands
    // its part to the outer one, and when it ends uncommitted the outer one
    // writes nothing either. Reads inside a batch see its writes; other
    // connections see them only once it is written. A process killed inside a
    // batch leaves every key as it was before the batch. Closing or resetting
    // the store inside a batch drops it. The stored format is the same as
    // without batches.
    //
    // A port to another store must keep this: a batch is written all or nothing.
    class Batch {
    public:
        explicit Batch(UserStore& store = *UserStore::instance());
        // Ends the batch uncommitted when commit() was not called.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Once only. The outermost batch: true when everything is written. An
        // inner one: true when its part is handed on (the outer commit decides).
        // False when nothing will be written.
        bool commit();

    private:
        bool end(bool commit);

        UserStore* _store;
        // The connection the batch began on; it dies with that connection.
        std::weak_ptr<const int> _connection;
        bool _ended = false;
    };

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

    // True once the value is committed (inside a batch: once it is part of the
    // batch); false when refused or failed (logged).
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
    // Checkpoints and releases the file; a batch still open is not written.
    // The next call opens the default file again.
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
    // Called after each commit (a set or remove outside a batch, or a written
    // batch) with the new writeCountForTests(); a test may end the process in it.
    void setCommitHookForTests(std::function<void(long)> hook) { _commitHook = std::move(hook); }

private:
    enum class State { Closed, Open };
    enum class OpenResult { Ok, Corrupt, Failed };
    friend class Batch;

    bool ensureOpen();
    OpenResult openConnection(const std::string& file, bool inMemory, std::string& why);
    bool fallBackToMemory();
    void closeConnection();
    bool moveAside(const std::string& file, std::string& movedTo);

    std::weak_ptr<const int> beginBatch();
    bool endBatch(bool commit);
    // A failed write inside a batch dooms it.
    void noteWrite(bool ok);

    bool read(const std::string& key, UserValueType type, std::string& text);
    bool write(const std::string& key, int type, const std::string& text);
    bool storeRow(const std::string& key, int type, const std::string& text);
    // Counts a successful set or remove, inside a batch once it is written.
    bool counted(bool ok);
    void checkThread();

    State _state = State::Closed;
    bool _persistent = false;
    std::string _path;
    long _writeCount = 0;
    std::function<void(long)> _commitHook;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _remove = nullptr;
    // Lives exactly as long as _db; batches hold it weakly.
    std::shared_ptr<const int> _connection;

    int _batchDepth = 0;
    bool _batchDoomed = false;
    // Writes of the open batch, counted once it is written.
    long _batchWrites = 0;

    // Debug builds: the first thread to use the store counts as the main one.
    [[maybe_unused]] std::thread::id _owner;
    [[maybe_unused]] bool _threadWarned = false;
};

} // namespace eng
