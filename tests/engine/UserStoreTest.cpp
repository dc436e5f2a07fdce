/*
 * Exercises the engine's key-value user store against real files in a temporary folder: most cases
 * write through the setters, drop the store instance with relaunch(), and compare what a new
 * instance reads back from disk. The fixture resets the engine, points the writable path at its
 * own folder and pins the clock, which makes the names of moved-aside files predictable. Some
 * checks go around the store, through raw rows, file bytes or a second SQLite connection. The
 * later cases run child processes that race for one file or are killed while writing, and compare
 * the result with what the children reported. A store must be reset before a child is spawned or
 * its file is damaged, so that no open connection is involved.
 */
#include "eng/UserStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include <sqlite3.h>

#include "eng/Clock.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

using eng::UserStore;
using eng::UserValueType;
using Raw = UserStore::RawEntry;

// The fixture's manual clock stands at this second, and it reappears as the suffix of a
// moved-aside store, "userstore.db.corrupt-1700000000". Changing it means changing the names
// spelled out in the corruption cases.
constexpr double kPinnedEpoch = 1700000000.0;

using testsupport::listFolder;

struct TempFolder : testsupport::TempFolder {
    TempFolder() : testsupport::TempFolder("userstore") {}
};

// Gives bare names, not paths. The marker may stand anywhere in the name, so a WAL moved aside as
// "....corrupt-1700000000-wal" counts as a copy of its own.
std::vector<std::string> corruptCopies(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& name : listFolder(folder)) {
        if (name.find(".corrupt-") != std::string::npos) out.push_back(name);
    }
    return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a comparison
// proves something only against content known not to be empty.
std::string readFile(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// Replaces the whole file. A short write counts as a failure instead of being continued, so true
// means that the file holds exactly these bytes.
bool writeFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The generator's sequence is fixed by the C++ standard, so the same size and seed give the same
// bytes each time. Callers rely on that and call it again to get the expected content instead of
// keeping a copy.
std::string garbage(std::size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

// Comparing bits tells -0.0f from 0.0f, which == treats as equal. The copy through memcpy avoids
// the undefined behaviour of reading a float through an integer pointer.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Counts Error entries alone; warnings and lower levels in the capture do not matter to the
// callers.
std::size_t errorCount(const eng::test::LogCapture& log) {
    std::size_t n = 0;
    for (const auto& e : log.entries()) n += e.level == eng::LogLevel::Error ? 1 : 0;
    return n;
}

using testsupport::Child;
using testsupport::receiveValue;
using testsupport::sendValueOrExit;

// USERSTORE_STORM_ROUNDS=N runs the kill storms for N rounds each; the
// ordinary run keeps them short.
int stormRounds(int ordinary) {
    const char* text = std::getenv("USERSTORE_STORM_ROUNDS");
    if (!text || !*text) return ordinary;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 100000. "12x" stops at the x, and an overflowing
    // number comes back as LONG_MAX, so both fall back to the ordinary count, as do 0 and negative
    // numbers.
    return *end == '\0' && n > 0 && n <= 100000 ? static_cast<int>(n) : ordinary;
}

// Gives each case an engine of its own in a folder of its own. The store is a process-wide
// instance, so without the resets on both sides one case's open file would leak into the next.
class UserStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // The reset goes before the settings below because it discards engine state; the case that
        // resets halfway through has to set the writable path again.
        eng::resetForTests();
        ASSERT_FALSE(_tmp.path().empty());
        eng::FileUtils::instance()->setWritablePath(_tmp.path());
        eng::setClock(std::make_shared<eng::ManualClock>(kPinnedEpoch));
    }
    // Runs before the fixture's members are destroyed, so the store has closed its file by the
    // time _tmp goes away.
    void TearDown() override { eng::resetForTests(); }

    const std::string& folder() const { return _tmp.path(); }
    // Plain concatenation works because the folder path ends in a slash; the cases build their own
    // paths the same way.
    std::string dbFile() const { return folder() + eng::kUserStoreFileName; }
    UserStore* store() { return UserStore::instance(); }
    // What the next launch sees: a fresh store on the same file.
    UserStore* relaunch() {
        // Take the returned pointer from here on. One obtained before the reset belongs to the
        // previous instance. The new instance has not opened anything yet; its first use does
        // that.
        UserStore::resetForTests();
        return UserStore::instance();
    }

    // A real store of several pages, closed cleanly (no WAL left).
    void writeRealStore(int keys = 200) {
        UserStore* s = relaunch();
        for (int i = 0; i < keys; ++i) {
            // With the default 200 keys the values alone are 120000 bytes, more than 29 pages of
            // 4096, so the damage cases can cut or overwrite pages well behind the header.
            ASSERT_TRUE(s->setString("filler." + std::to_string(i), std::string(600, static_cast<char>('a' + i % 26))));
        }
        UserStore::resetForTests();
        // With no WAL left, the main file holds all the data, and damage done to it cannot be made
        // good from the journal at the next open.
        ASSERT_FALSE(fileExists(dbFile() + "-wal"));
    }

private:
    TempFolder _tmp;
};

// ---------------------------------------------------------------------------
// Round trips through the file

TEST_F(UserStoreTest, EveryTypeKeepsItsExactTextAcrossARelaunch) {
    // The length is given because construction from a plain C string would stop at the NUL and
    // leave just "a".
    const std::string nul("a\0b", 3);
    // Ties a setter call to the row it must leave, as type number and text, and to the typed read
    // that must give the value back.
    struct Case {
        std::string key;
        std::function<bool(UserStore*)> set;
        Raw raw;
        std::function<void(UserStore*, const std::string&)> check;
    };
    // These makers copy key and value into the lambdas, which run long after the maker has
    // returned. The read passes the opposite value as its default, so a missing or unreadable row
    // cannot pass.
    auto boolCase = [](std::string key, bool v, const char* text) {
        return Case{key, [=](UserStore* s) { return s->setBool(key, v); }, {1, text},
                    [=](UserStore* s, const std::string& k) { EXPECT_EQ(s->getBool(k, !v), v); }};
    };
    auto intCase = [](std::string key, int v, const char* text) {
        // Flipping the lowest bit gives a default that differs from v for any int without
        // overflowing: INT32_MAX becomes 2147483646, where v + 1 would be undefined.
        return Case{key, [=](UserStore* s) { return s->setInt(key, v); }, {2, text},
                    [=](UserStore* s, const std::string& k) { EXPECT_EQ(s->getInt(k, v ^ 1), v); }};
    };
    auto floatCase = [](std::string key, float v, const char* text) {
        return Case{key, [=](UserStore* s) { return s->setFloat(key, v); }, {3, text},
                    [=](UserStore* s, const std::string& k) {
                        float got = s->getFloat(k, -12345.0f);
                        // NaN is unequal to itself and has many bit patterns, so it is checked by
                        // kind. Other floats must match bit for bit, which keeps the sign of
                        // -0.0f.
                        if (std::isnan(v)) EXPECT_TRUE(std::isnan(got));
                        else EXPECT_EQ(bitsOf(got), bitsOf(v)) << got;
                    }};
    };
    auto doubleCase = [](std::string key, double v, const char* text) {
        return Case{key, [=](UserStore* s) { return s->setDouble(key, v); }, {4, text},
                    [=](UserStore* s, const std::string& k) { EXPECT_EQ(bitsOf(s->getDouble(k, -12345.0)), bitsOf(v)); }};
    };
    auto stringCase = [](std::string key, std::string v) {
        return Case{key, [=](UserStore* s) { return s->setString(key, v); }, {5, v},
                    [=](UserStore* s, const std::string& k) { EXPECT_EQ(s->getString(k, "<default>"), v); }};
    };

    // The expected texts carry up to nine significant digits for a float and seventeen for a
    // double, enough to read the same bits back: 0.1f is kept as "0.100000001" and 0.1 as
    // "0.10000000000000001". The odd strings and keys must be stored as plain data, including an
    // empty key and a key with a NUL inside.
    const std::vector<Case> cases = {
        boolCase("b.true", true, "1"),
        boolCase("b.false", false, "0"),
        intCase("i.zero", 0, "0"),
        intCase("i.neg", -1, "-1"),
        intCase("i.min", INT32_MIN, "-2147483648"),
        intCase("i.max", INT32_MAX, "2147483647"),
        floatCase("f.tenth", 0.1f, "0.100000001"),
        floatCase("f.third", 1.0f / 3.0f, "0.333333343"),
        floatCase("f.max", FLT_MAX, "3.40282347e+38"),
        floatCase("f.denorm", std::numeric_limits<float>::denorm_min(), "1.40129846e-45"),
        floatCase("f.negzero", -0.0f, "-0"),
        floatCase("f.big", 16777216.0f, "16777216"),
        floatCase("f.inf", std::numeric_limits<float>::infinity(), "inf"),
        floatCase("f.nan", std::numeric_limits<float>::quiet_NaN(), "nan"),
        doubleCase("d.tenth", 0.1, "0.10000000000000001"),
        doubleCase("d.third", 1.0 / 3.0, "0.33333333333333331"),
        doubleCase("d.min", DBL_MIN, "2.2250738585072014e-308"),
        doubleCase("d.huge", 1e300, "1.0000000000000001e+300"),
        doubleCase("d.int", 42.0, "42"),
        stringCase("s.list", "3,3,"),
        stringCase("s.empty", ""),
        stringCase("s.sql", "x'); DELETE FROM kv;--"),
        stringCase("s.nul", nul),
        stringCase("s.utf8", "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe2\x9c\x93\n\ttab"),
        stringCase("a'); DROP TABLE kv;--", "key looks like SQL"),
        stringCase("quo\"te's \\ key", "quotes"),
        stringCase("", "empty key"),
        stringCase("k" + nul, "key with a NUL"),
        stringCase("%s%n%x", "format-looking key"),
    };

    UserStore* s = store();
    // All values go in before any is read back, so a key cut at its NUL or taken as SQL would
    // disturb another row and show up in the comparison of the full table.
    for (const Case& c : cases) ASSERT_TRUE(c.set(s)) << c.key;
    // The last write wins, including a change of type.
    ASSERT_TRUE(s->setInt("last", 1));
    ASSERT_TRUE(s->setInt("last", 2));
    ASSERT_TRUE(s->setString("retyped", "was a string"));
    ASSERT_TRUE(s->setDouble("retyped", 2.5));
    EXPECT_TRUE(s->isPersistent());
    EXPECT_EQ(s->path(), dbFile());

    std::map<std::string, Raw> expected;
    for (const Case& c : cases) expected[c.key] = c.raw;
    expected["last"] = {2, "2"};
    expected["retyped"] = {4, "2.5"};

    s = relaunch();
    // Compares the full set of rows, so an extra, missing or retyped entry fails even if the typed
    // reads below would still pass.
    EXPECT_EQ(s->rawEntriesForTests(), expected);
    for (const Case& c : cases) {
        SCOPED_TRACE("key: " + c.key);
        c.check(s, c.key);
    }
    EXPECT_EQ(s->getInt("last", 0), 2);
    EXPECT_EQ(s->getDouble("retyped", 0), 2.5);
    // After the change of type the old text is gone for good: a string read of the double row
    // gives the default, not "was a string" and not "2.5".
    EXPECT_EQ(s->getString("retyped", "gone"), "gone");
}

// Each set is a finished commit: another connection sees it while ours is still open.
TEST_F(UserStoreTest, ASetIsCommittedBeforeItReturns) {
    UserStore* s = store();
    ASSERT_TRUE(s->setString("score", "10"));
    sqlite3* other = nullptr;
    // A separate connection sees committed data only, so it can show what the store's own reads
    // cannot: whether a set has really left its transaction.
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Prepares and finalizes a statement on each call. One left unfinished would hold its read
    // snapshot in WAL mode and keep showing the old value after the next set. The text is copied
    // out before the finalize, which frees it.
    auto peek = [&](const char* key) {
        sqlite3_stmt* st = nullptr;
        std::string out = "<absent>";
        EXPECT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(peek("score"), "10");
    ASSERT_TRUE(s->setString("score", "11"));
    EXPECT_EQ(peek("score"), "11");
    ASSERT_TRUE(s->remove("score"));
    EXPECT_EQ(peek("score"), "<absent>");
    sqlite3_close(other);
    // Two sets and one remove: a remove counts as a write, while the reads through the other
    // connection do not.
    EXPECT_EQ(s->writeCountForTests(), 3);
}

// ---------------------------------------------------------------------------
// Types, defaults and the test hooks

TEST_F(UserStoreTest, AnotherTypeOrAnUnreadableTextGivesTheDefault) {
    UserStore* s = store();
    ASSERT_TRUE(s->setBool("bool", true));
    ASSERT_TRUE(s->setInt("int", 7));
    ASSERT_TRUE(s->setFloat("float", 1.5f));
    ASSERT_TRUE(s->setDouble("double", 2.5));
    // The text "1" would parse as any of the other types, so the defaults expected below prove
    // that the stored type is checked and not just the text.
    ASSERT_TRUE(s->setString("string", "1"));
    // Texts no setter writes, as a damaged or hand-edited file could hold.
    const std::vector<std::pair<int, std::string>> raws = {
        {1, "2"}, {1, "true"}, {1, ""}, {1, "01"},
        {2, "12abc"}, {2, "2147483648"}, {2, "-2147483649"}, {2, " 5"}, {2, "+5"}, {2, ""}, {2, "1.0"},
        {3, "1.5x"}, {3, " 1.5"}, {3, ""}, {3, "1,5"},
        {4, "2.5 "}, {4, ""}, {4, "0x10"},
        {0, "1"}, {6, "1"}, {-1, "1"},
    };
    for (std::size_t i = 0; i < raws.size(); ++i) {
        ASSERT_TRUE(s->setRawForTests("raw." + std::to_string(i), raws[i].first, raws[i].second));
    }
    // Just the five typed sets above are counted, although the loop has written many more rows.
    EXPECT_EQ(s->writeCountForTests(), 5) << "raw writes are not the game's";

    const std::vector<std::string> keys = {"bool", "int", "float", "double", "string", "absent"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // One key at most matches each getter; the others, including the absent one, must give
        // back the default they were passed.
        EXPECT_EQ(s->getBool(key, false), key == "bool");
        EXPECT_EQ(s->getInt(key, -9), key == "int" ? 7 : -9);
        EXPECT_EQ(s->getFloat(key, -9.0f), key == "float" ? 1.5f : -9.0f);
        EXPECT_EQ(s->getDouble(key, -9.0), key == "double" ? 2.5 : -9.0);
        EXPECT_EQ(s->getString(key, "dflt"), key == "string" ? "1" : "dflt");
        EXPECT_EQ(s->has(key), key != "absent");
    }
    // The rows exist, so has() is true, yet no getter accepts them. They cover trailing and
    // leading characters, empty texts, integers one past either end of the 32-bit range, and type
    // numbers outside 1 to 5.
    for (std::size_t i = 0; i < raws.size(); ++i) {
        std::string key = "raw." + std::to_string(i);
        SCOPED_TRACE(key + " type " + std::to_string(raws[i].first) + " \"" + raws[i].second + "\"");
        EXPECT_TRUE(s->has(key));
        // Both defaults are tried because a bool has just two values: with one read, a stored
        // value that happened to equal the default would go unnoticed.
        EXPECT_EQ(s->getBool(key, false), false);
        EXPECT_EQ(s->getBool(key, true), true);
        EXPECT_EQ(s->getInt(key, -9), -9);
        EXPECT_EQ(s->getFloat(key, -9.0f), -9.0f);
        EXPECT_EQ(s->getDouble(key, -9.0), -9.0);
        EXPECT_EQ(s->getString(key, "dflt"), "dflt");
    }
}

TEST_F(UserStoreTest, HasAndRemoveAcrossARelaunch) {
    UserStore* s = store();
    EXPECT_FALSE(s->has("gold"));
    ASSERT_TRUE(s->setInt("gold", 5));
    ASSERT_TRUE(s->setBool("sound", false));
    EXPECT_TRUE(s->has("gold"));
    EXPECT_TRUE(s->has("sound")) << "a false bool is still there";
    EXPECT_TRUE(s->remove("gold"));
    // Removing a key that was never there succeeds; the result tells whether the store is in the
    // wanted state, not whether a row was deleted.
    EXPECT_TRUE(s->remove("never-set"));
    EXPECT_FALSE(s->has("gold"));
    EXPECT_EQ(s->getInt("gold", 99), 99);
    s->flush();

    s = relaunch();
    EXPECT_FALSE(s->has("gold"));
    EXPECT_TRUE(s->has("sound"));
    // The removed key must leave no row at all, so has() is not merely hiding one. The false bool
    // stays as type 1 with text "0".
    EXPECT_EQ(s->rawEntriesForTests(), (std::map<std::string, Raw>{{"sound", {1, "0"}}}));
    // Setting it again after a remove works as a first set.
    ASSERT_TRUE(s->setInt("gold", 6));
    EXPECT_EQ(relaunch()->getInt("gold", 0), 6);
}

TEST_F(UserStoreTest, ValuesAndKeysAboveOneMegabyteAreRefusedAndTheOldValueStays) {
    const std::size_t cap = eng::kUserStoreMaxBytes;
    // Pins the limit itself, since the cases below are built from the constant and would follow
    // any change to it.
    ASSERT_EQ(cap, 1024u * 1024u);
    const std::string atCap(cap, 'v');
    UserStore* s = store();
    // The limit is inclusive and applies to key and value separately: 1048576 bytes of value pass
    // together with a three-byte key, and a key of 1048576 bytes passes together with its own
    // value.
    ASSERT_TRUE(s->setString("big", atCap));
    ASSERT_TRUE(s->setString(std::string(cap, 'k'), "long key at the cap"));
    long writes = s->writeCountForTests();

    eng::test::LogCapture log;
    EXPECT_FALSE(s->setString("big", std::string(cap + 1, 'w')));
    EXPECT_FALSE(s->setString("new", std::string(cap + 1, 'w')));
    // The raw hook goes through the same size check as the setters, hence four refusals in the log
    // and not three.
    EXPECT_FALSE(s->setRawForTests("big", 5, std::string(cap + 1, 'w')));
    EXPECT_FALSE(s->setString(std::string(cap + 1, 'k'), "x"));
    EXPECT_EQ(log.count("refused"), 4u);
    // A refused set must not be counted, and the relaunch below shows that the earlier value of
    // "big" was not touched by it.
    EXPECT_EQ(s->writeCountForTests(), writes);

    s = relaunch();
    EXPECT_EQ(s->getString("big"), atCap);
    EXPECT_FALSE(s->has("new"));
    EXPECT_EQ(s->getString(std::string(cap, 'k')), "long key at the cap");
    EXPECT_FALSE(s->has(std::string(cap + 1, 'k')));
    EXPECT_EQ(s->rawEntriesForTests().size(), 2u);
}

// ---------------------------------------------------------------------------
// Opening, failure and reset

TEST_F(UserStoreTest, OpensOnFirstUseAndResetClosesIt) {
    // Getting the instance neither opens nor creates anything; the first read does both, which is
    // why the file appears only after getInt.
    EXPECT_FALSE(store()->isOpen());
    EXPECT_FALSE(fileExists(dbFile()));
    EXPECT_EQ(store()->getInt("x", 3), 3);
    EXPECT_TRUE(store()->isOpen());
    EXPECT_TRUE(fileExists(dbFile()));
    ASSERT_TRUE(store()->setInt("x", 4));
    ASSERT_TRUE(fileExists(dbFile() + "-wal")) << "WAL journal";

    // The engine's reset closes the store: the last close checkpoints and drops the WAL.
    eng::resetForTests();
    EXPECT_FALSE(fileExists(dbFile() + "-wal"));
    EXPECT_FALSE(UserStore::instance()->isOpen());

    // The reset has dropped the writable path, so it must be set again before the first use, which
    // takes the default file's place from it.
    eng::FileUtils::instance()->setWritablePath(folder());
    EXPECT_EQ(store()->getInt("x", 0), 4);
    // After close() the next call opens the default file again.
    store()->close();
    EXPECT_FALSE(store()->isOpen());
    EXPECT_EQ(store()->getInt("x", 0), 4);

    // A missing writable folder is made.
    eng::FileUtils::instance()->setWritablePath(folder() + "new/deeper");
    // The close makes the next call open the default file again, this time under the new path.
    store()->close();
    ASSERT_TRUE(store()->setInt("y", 1));
    EXPECT_TRUE(store()->isPersistent());
    EXPECT_TRUE(fileExists(folder() + "new/deeper/userstore.db"));

    // open() and openInMemory() pick the place explicitly.
    ASSERT_TRUE(store()->open(folder() + "other.db"));
    // Opening another file closes the current one for the caller: "x" belongs to the default file
    // and must not show through here.
    EXPECT_FALSE(store()->has("x"));
    ASSERT_TRUE(store()->setInt("z", 1));
    ASSERT_TRUE(store()->openInMemory());
    EXPECT_FALSE(store()->isPersistent());
    EXPECT_FALSE(store()->has("z"));
    // Returning to the file shows that "z" was kept there while the store ran in memory, and that
    // the in-memory store did not write over it.
    ASSERT_TRUE(store()->open(folder() + "other.db"));
    EXPECT_EQ(store()->getInt("z", 0), 1);
}

TEST_F(UserStoreTest, AStoreThatCannotOpenRunsInMemory) {
    ASSERT_TRUE(writeFile(folder() + "plain", "a file, not a folder"));
    ASSERT_EQ(::mkdir((folder() + "adir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder() + "locked").c_str(), 0500), 0);

    struct Case {
        std::string name;
        std::function<bool(UserStore*)> open;
    };
    // Each opener must answer false. The path with a NUL is five bytes after the folder; handed on
    // as a C string it would end at the "x" and quietly create a file of that name, which the
    // folder listing below would show.
    std::vector<Case> cases = {
        {"writable folder under a regular file",
         [&](UserStore* s) {
             eng::FileUtils::instance()->setWritablePath(folder() + "plain/sub");
             // This case opens through first use instead of open(). The set goes first because it
             // triggers the opening; it may succeed in memory, so isPersistent() is what makes the
             // answer false.
             return s->setInt("probe", 0) && s->isPersistent();
         }},
        {"file under a regular file", [&](UserStore* s) { return s->open(folder() + "plain/userstore.db"); }},
        {"a folder as the file", [&](UserStore* s) { return s->open(folder() + "adir"); }},
        {"empty path", [&](UserStore* s) { return s->open(""); }},
        {"path with a NUL", [&](UserStore* s) { return s->open(folder() + std::string("x\0.db", 5)); }},
    };
    // Root ignores permissions.
    if (::geteuid() != 0) {
        cases.push_back({"folder without write permission",
                         [&](UserStore* s) { return s->open(folder() + "locked/userstore.db"); }});
    }
    // Taken after the obstacles are in place, and compared after each case to show that a failed
    // open leaves no stray file behind.
    const std::vector<std::string> before = listFolder(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserStore* s = relaunch();
        eng::test::LogCapture log;
        EXPECT_FALSE(c.open(s));
        EXPECT_TRUE(log.contains("running in memory"));
        EXPECT_GE(errorCount(log), 1u);
        // Failing to open a file still ends in an open store, just not a persistent one, and its
        // path is empty. Callers can go on setting and reading values.
        EXPECT_TRUE(s->isOpen());
        EXPECT_FALSE(s->isPersistent());
        EXPECT_EQ(s->path(), "");
        // Still a working store for this run.
        EXPECT_TRUE(s->setString("name", "kept in memory"));
        EXPECT_EQ(s->getString("name"), "kept in memory");
        EXPECT_TRUE(s->remove("name"));
        EXPECT_FALSE(s->has("name"));
        EXPECT_EQ(listFolder(folder()), before);
        EXPECT_EQ(listFolder(folder() + "adir"), std::vector<std::string>{});
        // The first case moved the writable path under a regular file; the later cases start from
        // the usual folder again.
        eng::FileUtils::instance()->setWritablePath(folder());
    }
    ::chmod((folder() + "locked").c_str(), 0755);
}

TEST_F(UserStoreTest, ACorruptFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        std::string name;
        // Leaves a damaged store at the given path.
        std::function<void(const std::string&)> damage;
    };
    // Each entry damages a freshly written store in a different place. The one behind the magic
    // has 16 good bytes plus 8176 of junk, exactly two pages of 4096, so a look at the first bytes
    // alone would accept it.
    const std::vector<Case> cases = {
        {"garbage", [](const std::string& f) { ASSERT_TRUE(writeFile(f, garbage(3 * 4096, 1))); }},
        {"garbage behind the magic",
         [](const std::string& f) { ASSERT_TRUE(writeFile(f, std::string("SQLite format 3\0", 16) + garbage(8176, 2))); }},
        {"truncated to half", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), readFile(f).size() / 2), 0); }},
        {"truncated inside the first page", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), 2000), 0); }},
        {"truncated inside the header", [](const std::string& f) { ASSERT_EQ(::truncate(f.c_str(), 50), 0); }},
        {"a page overwritten",
         [](const std::string& f) {
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 4u * 4096u);
             std::string junk = garbage(4096, 3);
             // Overwrites bytes 12288 to 16383, the fourth page, and leaves the header and the
             // first three pages intact. Noticing it takes a check that goes past the header.
             bytes.replace(3 * 4096, 4096, junk);
             ASSERT_TRUE(writeFile(f, bytes));
         }},
        {"someone else's kv table",
         [](const std::string& f) {
             ::unlink(f.c_str());
             // This is a sound SQLite database whose kv table has the wrong columns. It must be
             // moved aside like a damaged one, not written into or dropped.
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(a, b); INSERT INTO kv VALUES(1, 2);", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    // Spelled out with the pinned second, so the name of the copy is checked as well as its
    // existence.
    const std::string aside = dbFile() + ".corrupt-1700000000";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(dbFile().c_str());
        ::unlink(aside.c_str());
        ::unlink((aside + "-wal").c_str());
        writeRealStore();
        c.damage(dbFile());
        // An ASSERT inside a helper or lambda returns from that function alone. Without this check
        // the case would go on with a store that was never written or damaged.
        if (HasFatalFailure()) return;
        // Must be read before the store is used, because the opening moves the file and puts a new
        // one in its place.
        const std::string damaged = readFile(dbFile());

        eng::test::LogCapture log;
        UserStore* s = relaunch();
        // This read is the first use and so does the opening, the detection and the move; the
        // checks after it depend on it.
        EXPECT_FALSE(s->has("filler.0"));
        EXPECT_TRUE(s->isPersistent());
        EXPECT_TRUE(log.contains("corrupt"));
        EXPECT_EQ(errorCount(log), 1u);
        EXPECT_EQ(corruptCopies(folder()), std::vector<std::string>{"userstore.db.corrupt-1700000000"});
        EXPECT_TRUE(readFile(aside) == damaged) << "kept as it was, for a look later";
        EXPECT_EQ(s->rawEntriesForTests().size(), 0u);

        // The fresh store is a real one: it survives a relaunch without another move.
        ASSERT_TRUE(s->setInt("after", 1));
        // Dropping the entries of the first opening lets the next check ask for no errors at all
        // during the second.
        log.clear();
        EXPECT_EQ(relaunch()->getInt("after", 0), 1);
        EXPECT_EQ(errorCount(log), 0u);
        EXPECT_EQ(corruptCopies(folder()).size(), 1u);
        // Closes the store so that the next pass can unlink and rewrite the file without a
        // connection on it.
        UserStore::resetForTests();
    }
}

TEST_F(UserStoreTest, TheWalGoesAsideWithItsStoreAndNoCopyIsOverwritten) {
    eng::test::LogCapture log;
    const std::string aside = dbFile() + ".corrupt-1700000000";
    // A WAL beside a corrupt file would be replayed into the fresh one if it stayed.
    const std::string wal = garbage(5000, 4);
    // Different seeds for the first and second file let the checks below tell which copy holds
    // which bytes.
    ASSERT_TRUE(writeFile(dbFile(), garbage(4096, 5)));
    ASSERT_TRUE(writeFile(dbFile() + "-wal", wal));
    EXPECT_TRUE(store()->open(dbFile()));
    EXPECT_TRUE(readFile(aside + "-wal") == wal);

    // Same second, second corruption: a new name, the first copy untouched.
    UserStore::resetForTests();
    ASSERT_TRUE(writeFile(dbFile(), garbage(4096, 6)));
    EXPECT_TRUE(store()->open(dbFile()));
    EXPECT_TRUE(readFile(aside) == garbage(4096, 5));
    // The clock stands still, so both moves want the same name, and the second takes a "-1" suffix
    // instead of replacing the first copy.
    EXPECT_TRUE(readFile(aside + "-1") == garbage(4096, 6));
    EXPECT_EQ(log.count("corrupt"), 2u);
}

// Each child is a test user, so that permissions hold even when the tests run as root.
TEST_F(UserStoreTest, APermissionProblemIsLoggedAsOne) {
    // The children may run under another user id, which needs search permission on the folder to
    // reach the files inside.
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    const std::string locked = folder() + "locked/";
    const std::string open = folder() + "open/";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The mode given to mkdir is cut down by the umask, so the chmod is what really opens the
    // folder to the child's user.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    // A real store in each place, made before the folder is locked.
    for (const std::string& f : {locked + "existing.db", open + "readonly.db"}) {
        ASSERT_TRUE(relaunch()->open(f) && store()->setInt("x", 1));
        UserStore::resetForTests();
    }
    // The file itself is writable to all, which leaves the folder as the one obstacle. SQLite
    // needs to create its journal files beside the database, so this must fail too. The next line
    // sets up the reverse: an open folder with a read-only file.
    ASSERT_EQ(::chmod((locked + "existing.db").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((open + "readonly.db").c_str(), 0444), 0);
    // Comes last, since the stores above could not be created in a locked folder.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a new store in a folder without write permission", locked + "new.db"},
        {"a store whose folder has no write permission", locked + "existing.db"},
        {"a store file without write permission", open + "readonly.db"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // The callback's return value becomes the child's exit status: 0 for the expected outcome,
        // 1 for a wrong one, 3 when the user could not be switched. The capture names file again
        // because C++17 does not let a lambda capture a structured binding directly.
        Child child = Child::spawn([file = file](int) {
            if (::geteuid() == 0) {
                // The group goes first: once the user id is no longer root, the process may not
                // change its group.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
            }
            eng::test::LogCapture log;
            UserStore* s = UserStore::instance();
            const bool opened = s->open(file);
            const bool said = log.contains("permission denied");
            if (opened || s->isPersistent() || !said) {
                for (const auto& e : log.entries()) std::fprintf(stderr, "%s\n", e.text.c_str());
                return 1;
            }
            return 0;
        });
        ASSERT_GT(child.pid, 0);
        const int status = child.finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ::chmod(locked.c_str(), 0755);
}

// ---------------------------------------------------------------------------
// Batches

// The same change made by every case: two sets and a remove.
bool changeAll(UserStore* s) { return s->setInt("gold", 6) && s->setString("name", "bob") && s->remove("old"); }

TEST_F(UserStoreTest, ABatchWritesAllOfItsChangesOrNone) {
    // One byte past the limit, so that the set is refused for its size inside an otherwise good
    // batch.
    const std::string tooBig(eng::kUserStoreMaxBytes + 1, 'x');
    struct Case {
        const char* name;
        // Gives the outermost commit's answer.
        std::function<bool(UserStore*)> run;
        // Serves as both the expected answer of run and the choice between the new and the old
        // rows below.
        bool written;
    };
    const std::vector<Case> cases = {
        {"committed",
         [](UserStore* s) {
             UserStore::Batch batch(*s);
             return changeAll(s) && batch.commit();
         },
         true},
        {"ended without a commit",
         [](UserStore* s) {
             UserStore::Batch batch(*s);
             changeAll(s);
             return false;
         },
         false},
        {"an inner batch joins the outer one",
         [](UserStore* s) {
             UserStore::Batch outer(*s);
             if (!s->setInt("gold", 6)) return false;
             {
                 UserStore::Batch inner(*s);
                 // The inner commit writes nothing by itself; it only agrees to the outer one,
                 // whose commit decides.
                 if (!s->setString("name", "bob") || !s->remove("old") || !inner.commit()) return false;
             }
             return outer.commit();
         },
         true},
        {"an inner batch ended without a commit",
         [](UserStore* s) {
             UserStore::Batch outer(*s);
             s->setInt("gold", 6);
             {
                 UserStore::Batch inner(*s);
                 // The inner batch ends here without a commit and takes the outer one down with
                 // it. The outer commit must then answer false, even though it is called.
                 s->setString("name", "bob");
             }
             EXPECT_FALSE(s->remove("old")) << "the batch is lost; its later writes are refused";
             return outer.commit();
         },
         false},
        {"the outer batch ended without a commit after the inner one committed",
         [](UserStore* s) {
             UserStore::Batch outer(*s);
             UserStore::Batch inner(*s);
             EXPECT_TRUE(changeAll(s) && inner.commit());
             return false;
         },
         false},
        {"one write refused",
         [&](UserStore* s) {
             UserStore::Batch batch(*s);
             changeAll(s);
             // A single refused write spoils the batch. The three changes before it had succeeded,
             // yet commit must answer false and none of them may remain.
             EXPECT_FALSE(s->setString("note", tooBig));
             return batch.commit();
         },
         false},
        {"the store closed inside",
         [](UserStore* s) {
             UserStore::Batch batch(*s);
             changeAll(s);
             s->close();
             return batch.commit();
         },
         false},
        {"the store gone before the batch ends",
         [](UserStore* s) {
             UserStore::Batch batch(*s);
             changeAll(s);
             // The batch outlives its store here, so both commit() and the destructor must cope
             // with an instance that has gone.
             UserStore::resetForTests();
             return batch.commit();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserStore* s = relaunch();
        // All three rows differ from what changeAll leaves, so a batch written in part would match
        // neither of the maps below.
        ASSERT_TRUE(s->setInt("gold", 5) && s->setString("name", "ann") && s->setBool("old", true));
        eng::test::LogCapture quiet;
        EXPECT_EQ(c.run(s), c.written);
        const std::map<std::string, Raw> before = {{"gold", {2, "5"}}, {"name", {5, "ann"}}, {"old", {1, "1"}}};
        const std::map<std::string, Raw> after = {{"gold", {2, "6"}}, {"name", {5, "bob"}}};
        // Asks store() and not s, since one case has replaced the instance. The first check covers
        // the view of the running store, the second what really reached the file.
        EXPECT_EQ(store()->rawEntriesForTests(), c.written ? after : before);
        EXPECT_EQ(relaunch()->rawEntriesForTests(), c.written ? after : before);
    }
}

TEST_F(UserStoreTest, ABatchSeesItsWritesAndOthersSeeThemOnlyOnceItIsWritten) {
    UserStore* s = store();
    ASSERT_TRUE(s->setInt("gold", 5));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Steps to the end and finalizes, so each call reads a fresh snapshot and no open read lingers
    // from one call to the next.
    auto peek = [&]() {
        std::map<std::string, std::string> rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(other, "SELECT key, value FROM kv", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        }
        sqlite3_finalize(st);
        return rows;
    };
    const long writesBefore = s->writeCountForTests();
    {
        // Without an argument the batch applies to the shared instance, the same store that s
        // points to.
        UserStore::Batch batch;
        ASSERT_TRUE(s->setInt("gold", 6));
        ASSERT_TRUE(s->setFloat("speed", 0.1f));
        ASSERT_TRUE(s->setString("claim", "3,3,"));
        EXPECT_EQ(s->getInt("gold", 0), 6);
        EXPECT_EQ(s->getString("claim"), "3,3,");
        EXPECT_TRUE(s->has("speed"));
        // The store reads its own pending values while the other connection still sees the single
        // old row: the changes sit in an open transaction.
        EXPECT_EQ(peek(), (std::map<std::string, std::string>{{"gold", "5"}}));
        EXPECT_EQ(s->writeCountForTests(), writesBefore) << "counted once written";
        ASSERT_TRUE(batch.commit());
        EXPECT_FALSE(batch.commit()) << "once only";
    }
    EXPECT_EQ(peek(), (std::map<std::string, std::string>{{"gold", "6"}, {"speed", "0.100000001"}, {"claim", "3,3,"}}));
    // The three sets are added in one step by the commit; the second commit, which was refused,
    // adds nothing.
    EXPECT_EQ(s->writeCountForTests(), writesBefore + 3);
    // The same rows as plain sets make.
    EXPECT_EQ(s->rawEntriesForTests(),
              (std::map<std::string, Raw>{{"gold", {2, "6"}}, {"speed", {3, "0.100000001"}}, {"claim", {5, "3,3,"}}}));
    sqlite3_close(other);

    // In memory too, as a store that could not open its file runs.
    ASSERT_TRUE(s->openInMemory());
    {
        UserStore::Batch batch;
        // Left without a commit on purpose: the rollback must work in memory as it does on a file.
        ASSERT_TRUE(s->setInt("gold", 1));
    }
    EXPECT_FALSE(s->has("gold"));
}

// ---------------------------------------------------------------------------
// Several processes on one file

TEST_F(UserStoreTest, TwoProcessesOpeningOneNewStoreAtOnceBothKeepTheirWrites) {
    constexpr int kOpens = 300;
    // The race is over locks, not the disk: on a memory file system the rounds
    // do not wait for syncs, so a few hundred fit in a short run.
    struct stat shm;
    const bool haveShm = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
    // An empty place is passed when there is no shared-memory folder, and the race then runs on
    // whatever disk the temporary folder uses.
    testsupport::TempFolder place("userstore-race", haveShm ? "/dev/shm" : "");
    ASSERT_FALSE(place.path().empty());
    auto file = [&](int round) { return place.path() + "race-" + std::to_string(round) + ".db"; };

    // A barrier in shared memory starts both children on each round together;
    // round trips through the parent would spread them apart on a loaded machine.
    auto* arrived = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(arrived, MAP_FAILED);
    new (arrived) std::atomic<int>(0);
    auto barrier = [arrived](int round) {
        arrived->fetch_add(1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The counter is never set back; it holds all arrivals so far. Round 0 opens at 2
        // arrivals, round 1 at 4. A child that is ahead adds just one arrival for the next round
        // and has to wait for the other.
        while (arrived->load() < 2 * (round + 1)) {
            // If the other child has died, its arrival never comes; the time limit turns an
            // endless wait into exit status 100.
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::yield();
        }
        return true;
    };
    // Each child opens every round's new file, writes its key and reads it
    // back; it exits with the number of rounds where that did not all hold.
    auto racer = [&](int who) {
        return [&, who](int) {
            eng::test::LogCapture log;
            int failures = 0;
            for (int round = 0; round < kOpens; ++round) {
                if (!barrier(round)) return 100;
                log.clear();
                UserStore* s = UserStore::instance();
                const std::string key = "who." + std::to_string(who);
                // Evaluated in order and stopped at the first failure. isPersistent() is asked for
                // separately so that a child which fell back to memory, where the set and the get
                // would both work, counts as failed.
                const bool ok = s->open(file(round)) && s->isPersistent() && s->setInt(key, round) &&
                                s->getInt(key, -1) == round;
                UserStore::resetForTests();
                if (ok) continue;
                ++failures;
                for (const auto& e : log.entries()) std::fprintf(stderr, "child %d round %d: %s\n", who, round, e.text.c_str());
            }
            // Capped at 99 to stay apart from the barrier's 100, and because an exit status keeps
            // eight bits only: 256 failures would otherwise read as 0.
            return std::min(failures, 99);
        };
    };
    Child a = Child::spawn(racer(0));
    Child b = Child::spawn(racer(1));
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    const int statusA = a.finish();
    const int statusB = b.finish();
    ::munmap(arrived, sizeof(std::atomic<int>));
    ASSERT_TRUE(WIFEXITED(statusA) && WIFEXITED(statusB)) << statusA << " " << statusB;
    EXPECT_EQ(WEXITSTATUS(statusA), 0) << "child 0: opens that were not persistent or lost their write";
    EXPECT_EQ(WEXITSTATUS(statusB), 0) << "child 1: opens that were not persistent or lost their write";

    // The children's own reads could be right at the time and the write still be lost later, so
    // each file is opened once more. No error and no moved-aside copy may appear either: a rival
    // in the middle of creating the file must not be mistaken for corruption.
    eng::test::LogCapture log;
    int lost = 0;
    for (int round = 0; round < kOpens; ++round) {
        UserStore* s = relaunch();
        ASSERT_TRUE(s->open(file(round)));
        // Each comparison adds 1 when the key is missing or holds another round's number, so a
        // file that lost both writes counts twice.
        lost += (s->getInt("who.0", -1) != round) + (s->getInt("who.1", -1) != round);
    }
    UserStore::resetForTests();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(errorCount(log), 0u);
    EXPECT_EQ(corruptCopies(place.path()), std::vector<std::string>{});
}

#ifndef NDEBUG
TEST_F(UserStoreTest, UseFromASecondThreadIsReportedOnceInDebugBuilds) {
    // The first use happens on the main thread, before the second thread comes in.
    ASSERT_TRUE(store()->setInt("main", 1));
    eng::test::LogCapture log;
    std::thread other([this] {
        store()->getInt("main", 0);
        store()->getInt("main", 0);
    });
    other.join();
    std::size_t reports = 0;
    // Two reads from the wrong thread must give one report in total, counted by the tag and not by
    // the level.
    for (const auto& e : log.entries()) reports += e.tag == eng::kAssertTag ? 1 : 0;
    EXPECT_EQ(reports, 1u);
}
#endif

// ---------------------------------------------------------------------------
// Death of the process in the middle of writing

constexpr int kStormKeys = 40;
// Each round owns a separate range of counters: round r uses r * 100000 + 1 up to (r + 1) * 100000
// - 1. A value found in the store therefore names the round that wrote it.
constexpr int64_t kRoundSpan = 100000;

std::string stormKey(int k) { return "storm." + std::to_string(k); }
// Runs through type numbers 1 to 5 by key, so key 0 is a bool, key 4 a string and key 5 a bool
// again, and a key keeps its type in all rounds.
UserValueType stormType(int k) { return static_cast<UserValueType>(1 + k % 5); }
// A key comes up once in 40 counters, so dividing by 40 flips the bool at each of its turns:
// counter 40 gives true, 80 false. Two successive values of a key thus differ, and an outdated one
// is noticed.
bool stormBool(int64_t c) { return (c / kStormKeys) % 2 == 1; }
float stormFloat(int64_t c) { return static_cast<float>(c) + 0.5f; }
double stormDouble(int64_t c) { return static_cast<double>(c) + 0.25; }
std::string stormString(int64_t c) {
    // Mostly short, now and then past a page so overflow pages are in play.
    std::size_t pad = c % 97 == 0 ? 6000 : static_cast<std::size_t>((c * 13) % 700);
    // The text begins with its counter, so two strings differ even if their padding is equally
    // long. Counter 194, a multiple of 97 that falls on string key 34, gets the 6000 characters.
    return "c=" + std::to_string(c) + "," + std::string(pad, 'x');
}

// Key, type and value all follow from the counter, so the parent can work out what a key should
// hold from the number alone. Counter 43 goes to key 3, a double, as 43.25.
bool writeCounter(UserStore* s, int64_t c) {
    int k = static_cast<int>(c % kStormKeys);
    const std::string key = stormKey(k);
    switch (stormType(k)) {
    case UserValueType::Bool: return s->setBool(key, stormBool(c));
    case UserValueType::Int: return s->setInt(key, static_cast<int>(c));
    case UserValueType::Float: return s->setFloat(key, stormFloat(c));
    case UserValueType::Double: return s->setDouble(key, stormDouble(c));
    case UserValueType::String: return s->setString(key, stormString(c));
    }
    return false;
}

// Absent when no counter was ever written to the key.
bool holdsCounter(UserStore* s, int k, std::optional<int64_t> c) {
    // Each read passes a default that cannot equal the expected value: the opposite bool, the next
    // integer, NaN, which equals nothing, or a text without a counter. A missing or unreadable row
    // is then never taken for a match.
    const std::string key = stormKey(k);
    if (!c) return !s->has(key);
    switch (stormType(k)) {
    case UserValueType::Bool: return s->getBool(key, !stormBool(*c)) == stormBool(*c);
    case UserValueType::Int: return s->getInt(key, static_cast<int>(*c) + 1) == static_cast<int>(*c);
    case UserValueType::Float: return s->getFloat(key, NAN) == stormFloat(*c);
    case UserValueType::Double: return s->getDouble(key, NAN) == stormDouble(*c);
    case UserValueType::String: return s->getString(key, "<absent>") == stormString(*c);
    }
    return false;
}

// Sends a counter only after its set has returned, so what the parent has received must be in the
// file. A negative number reports a failure. It leaves through _exit to skip the exit handlers and
// static destructors inherited from the test process.
[[noreturn]] void stormChild(const std::string& file, int64_t base, int ackFd) {
    auto report = [&](int64_t n) { sendValueOrExit(ackFd, n); };
    UserStore* s = UserStore::instance();
    if (!s->open(file)) {
        report(-1);
        ::_exit(3);
    }
    for (int64_t c = base + 1; c < base + kRoundSpan; ++c) {
        if (!writeCounter(s, c)) {
            report(-c);
            ::_exit(2);
        }
        report(c);
    }
    ::_exit(0);
}

TEST_F(UserStoreTest, SigkillDuringASetStormLeavesEveryKeyAtItsLastOrPreviousValue) {
    const int kRounds = stormRounds(20);
    constexpr int kMaxAcksBeforeKill = 1500;
    constexpr uint64_t kSeed = 20240611;
    eng::random()->seedAllForTests(kSeed);
    const std::string file = dbFile();

    // The counter each key was last found to hold, carried from round to round, because a round
    // killed early leaves many keys at an older round's value.
    std::vector<std::optional<int64_t>> state(kStormKeys);
    int midSetKills = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + " round " + std::to_string(round));
        const int64_t base = round * kRoundSpan;
        // Every few rounds the kill lands during the open.
        const int killAfter = round % 5 == 0 ? eng::random()->randomInt(0, 2)
                                             : eng::random()->randomInt(1, kMaxAcksBeforeKill);
        // The parent's store must be closed before the child is spawned: an SQLite connection must
        // not be carried across a fork.
        UserStore::resetForTests();

        Child child = Child::spawn([&](int out) -> int { stormChild(file, base, out); });
        ASSERT_GT(child.pid, 0);
        // Equal to base as long as nothing was acknowledged, which is also how a kill during the
        // open is recognised below.
        int64_t lastAck = base;
        int acks = 0;
        bool failed = false;
        auto readAck = [&] {
            int64_t n = 0;
            if (!receiveValue(child.fromChild, n)) return false;
            if (n < 0) failed = true;
            else lastAck = n;
            ++acks;
            return true;
        };
        // Bounded: a child that stalls is killed all the same.
        while (acks < killAfter && readAck()) {
        }
        ::kill(child.pid, SIGKILL);
        // Acknowledgements sent before the kill may still wait in the channel. Unless they are
        // read, lastAck is too low and finished sets look like more than one set in flight.
        while (readAck()) {
        }
        const int status = child.finish();
        ASSERT_FALSE(failed) << "a set failed in the child";
        // Rules out a child that ended by itself, for which the kill would have tested nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // The child does one set at a time, so this is the only counter that may be either in the
        // file or not: the kill can fall before its commit, or between the commit and the report.
        const int64_t inFlight = lastAck + 1;
        if (lastAck > base) ++midSetKills;

        eng::test::LogCapture log;
        UserStore* s = UserStore::instance();
        ASSERT_TRUE(s->open(file));
        // A writer's sudden death is ordinary recovery for the WAL, so the opening must neither
        // log an error nor move the file aside.
        EXPECT_EQ(errorCount(log), 0u);
        ASSERT_EQ(corruptCopies(folder()), std::vector<std::string>{});
        for (int k = 0; k < kStormKeys; ++k) {
            std::optional<int64_t> last = state[k];
            // Walks back to the newest acknowledged counter of this key. With base 0 and lastAck
            // 45, key 3 stops at 43. With lastAck 30, key 35 finds none in this round and keeps
            // its value from the rounds before.
            for (int64_t c = lastAck; c > base; --c) {
                if (c % kStormKeys == k) {
                    last = c;
                    break;
                }
            }
            if (holdsCounter(s, k, last)) {
                state[k] = last;
            } else if (inFlight % kStormKeys == k && holdsCounter(s, k, inFlight)) {
                // The set was committed but its report never came. It has to be recorded, or the
                // next round would expect the older value.
                state[k] = inFlight;
            } else {
                ADD_FAILURE() << stormKey(k) << " is neither at counter "
                              << (last ? std::to_string(*last) : "none") << " nor " << inFlight
                              << " (last acknowledged " << lastAck << ")";
            }
        }
        EXPECT_LE(s->rawEntriesForTests().size(), static_cast<std::size_t>(kStormKeys));
    }
    UserStore::resetForTests();
    // Keeps the case from passing without testing much: of 20 rounds at least 10 must have had an
    // acknowledged set before the kill.
    EXPECT_GE(midSetKills, kRounds / 2) << "too few kills landed among the sets";
}

// One batch: every key set to the round's text, and a flag set on even rounds
// and removed on odd ones. Some texts pass a page so overflow pages are in play.
constexpr int kBatchKeys = 24;
std::string batchKey(int k) { return "batch." + std::to_string(k); }
// Keys 0, 8 and 16 get 5000 characters of padding; the others get 100 plus 7 per key number, so
// key 1 has 107. The round number after "r=" is what roundOfBatch reads back.
std::string batchText(int64_t round, int k) {
    return "r=" + std::to_string(round) + "," + std::string(k % 8 == 0 ? 5000 : 100 + k * 7, 'b');
}

// Reports 2r when batch r begins and 2r + 1 once it is written.
[[noreturn]] void batchChild(const std::string& file, int64_t firstRound, int out) {
    UserStore* s = UserStore::instance();
    if (!s->open(file)) ::_exit(3);
    for (int64_t r = firstRound;; ++r) {
        // Sent before the batch exists, so the parent can aim its kill at the work that follows.
        // The loop has no end of its own; the child stops by the kill or by a failed step.
        sendValueOrExit(out, 2 * r);
        UserStore::Batch batch(*s);
        for (int k = 0; k < kBatchKeys; ++k) {
            if (!s->setString(batchKey(k), batchText(r, k))) ::_exit(2);
        }
        // The flag makes the batch mix a set or a remove with the other writes. On the first odd
        // round there is nothing to remove, which still counts as success.
        if (!(r % 2 == 0 ? s->setBool("batch.even", true) : s->remove("batch.even"))) ::_exit(2);
        if (!batch.commit()) ::_exit(2);
        sendValueOrExit(out, 2 * r + 1);
    }
}

// The round every batch key holds, 0 for none, -1 when they disagree (logged).
int64_t roundOfBatch(UserStore* s) {
    // Stands for "no key looked at yet", a value no key can give, so that the first key sets the
    // round for the others to match.
    int64_t round = -2;
    for (int k = 0; k < kBatchKeys; ++k) {
        const std::string text = s->getString(batchKey(k), "<absent>");
        int64_t r = 0;
        if (text != "<absent>") {
            // Skips the "r=" and stops at the comma, so "r=7,bbb" gives 7. The full text is then
            // rebuilt and compared, which exposes a value that was cut or mixed even if its number
            // is intact.
            r = std::strtoll(text.c_str() + 2, nullptr, 10);
            if (text != batchText(r, k)) r = -1;
        }
        if (round == -2) round = r;
        if (r != round) {
            ADD_FAILURE() << batchKey(k) << " holds round " << r << ", the others " << round;
            return -1;
        }
    }
    // Round 0 means that no batch was ever written, and there is no flag to expect. Otherwise the
    // flag must be there on even rounds and gone on odd ones, which catches a batch whose remove
    // was left out.
    if (round > 0 && s->has("batch.even") != (round % 2 == 0)) {
        ADD_FAILURE() << "the flag does not belong to round " << round;
        return -1;
    }
    return round;
}

TEST_F(UserStoreTest, SigkillInsideABatchLeavesAllOfItOrNone) {
    const int kRounds = stormRounds(20);
    constexpr uint64_t kSeed = 20240612;
    eng::random()->seedAllForTests(kSeed);
    const std::string file = dbFile();

    // The batch number the file was last found to hold. The next child goes on from the one after
    // it, so the numbers rise even where a batch was lost.
    int64_t written = 0;
    int insideKills = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + " round " + std::to_string(round));
        const int killAtBegin = eng::random()->randomInt(1, 12);
        UserStore::resetForTests();
        Child child = Child::spawn([&](int out) -> int { batchChild(file, written + 1, out); });
        ASSERT_GT(child.pid, 0);

        // Both start from the round already in the file, so a child killed before its first
        // message is expected to have changed nothing.
        int64_t lastBegun = written, lastWritten = written;
        int begun = 0;
        auto take = [&] {
            int64_t message = 0;
            if (!receiveValue(child.fromChild, message)) return false;
            (message % 2 == 0 ? lastBegun : lastWritten) = message / 2;
            // The lowest bit tells the kind of message and the rest the round: 8 means batch 4 has
            // begun, 7 that batch 3 is written.
            begun += message % 2 == 0;
            return true;
        };
        while (begun < killAtBegin && take()) {
        }
        // Right after a batch began: the kill lands inside it, or in its commit.
        ::kill(child.pid, SIGKILL);
        // Reads what the child still sent between the counted message and its death; it may have
        // finished that batch and begun others.
        while (take()) {
        }
        const int status = child.finish();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        eng::test::LogCapture log;
        UserStore* s = UserStore::instance();
        ASSERT_TRUE(s->open(file));
        EXPECT_EQ(errorCount(log), 0u);
        const int64_t found = roundOfBatch(s);
        // Finding lastBegun is right as well: the commit may have finished just before the kill
        // cut off its report. A mixture gives -1 and matches neither.
        ASSERT_TRUE(found == lastWritten || found == lastBegun)
            << "round " << found << " found; last written " << lastWritten << ", last begun " << lastBegun;
        // A batch that had begun but is absent from the file was interrupted, which is the
        // situation this case is after; the final check asks for it in at least half of the
        // rounds.
        if (found < lastBegun) ++insideKills;
        written = found;
    }
    UserStore::resetForTests();
    EXPECT_GE(insideKills, kRounds / 2) << "too few kills landed inside a batch";
}

} // namespace
