/*
 * Tests how FileUtils resolves, reads, writes and removes files, over an in-memory source for path
 * rules and over real temporary folders for what only a disk can show. Calls go through the global
 * FileUtils instance, which turns a name into a full path by way of the search paths and hands the
 * work to its current file source. That instance is shared state, so the fixture resets it around
 * each test. The last part covers atomic writes: a child process is killed in the middle of a
 * write, and the leftover temporary file must be gone after start-up or the next write.
 */
#include "eng/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "eng/Log.h"

namespace {

using eng::Data;
using eng::FileUtils;
using eng::MemoryFileSource;

using testsupport::listFolder;

// Fixes the base's argument so a test can declare a folder without one. The path ends in a slash,
// which is why tests append names to it directly.
struct TempFolder : testsupport::TempFolder {
    TempFolder() : testsupport::TempFolder("files") {}
};

// Resets on both sides, because tests swap the instance, its source, its search paths and its
// writable folder.
class FileUtilsTest : public testing::Test {
protected:
    void SetUp() override { FileUtils::resetForTests(); }
    void TearDown() override { FileUtils::resetForTests(); }

    // Looked up on each call and not stored, since setInstance and resetForTests replace the
    // object behind it.
    FileUtils* files() { return FileUtils::instance(); }

    // x.txt exists in both folders with different text, so a read shows which search path won. The
    // paths are given once without and once with a trailing slash; both forms must work.
    std::shared_ptr<MemoryFileSource> useMemory() {
        auto memory = std::make_shared<MemoryFileSource>();
        memory->addFile("/a/x.txt", "a-x");
        memory->addFile("/a/a..b.txt", "dots");
        memory->addFile("/b/x.txt", "b-x");
        memory->addFile("/b/y.txt", "b-y");
        memory->addFile("/b/dir/z.txt", "b-z");
        files()->setFileSource(memory);
        files()->setSearchPaths({"/a", "/b/"});
        return memory;
    }
};

TEST_F(FileUtilsTest, ResolvesThroughSearchPathsAndRefusesUnsafeNames) {
    useMemory();
    // An empty full means that the name does not resolve. A path can resolve and still have no
    // text, as a folder or a missing absolute file does.
    struct Case {
        std::string path;
        std::string full;
        std::string text;
        bool exists;
    };
    // The names with a NUL byte are built with an explicit length, because a plain literal would
    // end at the NUL and test an ordinary name instead. A reader that stopped there would open
    // x.txt although the name ends in .png.
    const Case cases[] = {
        {"x.txt", "/a/x.txt", "a-x", true},            // first search path wins
        {"y.txt", "/b/y.txt", "b-y", true},
        {"dir/z.txt", "/b/dir/z.txt", "b-z", true},
        {"dir", "/b/dir", "", false},                  // folders resolve but do not "exist"
        {"a..b.txt", "/a/a..b.txt", "dots", true},     // dots inside a name are fine
        {"missing.txt", "", "", false},
        {"", "", "", false},
        {"../a/x.txt", "", "", false},
        {"dir/../x.txt", "", "", false},
        {"dir/..", "", "", false},
        {"dir\\z.txt", "", "", false},
        {std::string("x.txt\0.png", 10), "", "", false},
        {"/b/x.txt", "/b/x.txt", "b-x", true},         // absolute: as given
        {"/nowhere/q.txt", "/nowhere/q.txt", "", false},
        {std::string("/b/x.txt\0", 9), "", "", false},
    };
    // Collects the lines that refused names produce; this test does not check them.
    eng::test::LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE("path: " + c.path);
        EXPECT_EQ(files()->fullPath(c.path), c.full);
        EXPECT_EQ(files()->readText(c.path), c.text);
        // Text and byte reads must agree, so the expected bytes are taken from the same string.
        EXPECT_EQ(files()->readBytes(c.path), Data(c.text.begin(), c.text.end()));
        EXPECT_EQ(files()->exists(c.path), c.exists);
    }
}

// On disk ".." really climbs, so this is where an escape would show.
TEST_F(FileUtilsTest, RelativePathsCannotClimbOutOfTheSearchPathsOnDisk) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // The secret sits beside the search folder, not in it, so one step up is enough to reach it.
    ASSERT_TRUE(files()->writeText(tmp.path() + "secret.txt", "secret"));
    ASSERT_TRUE(files()->writeText(tmp.path() + "assets/ok.txt", "ok"));
    files()->setSearchPaths({tmp.path() + "assets"});

    eng::test::LogCapture log;
    // Three ways up: at the start, hidden behind "./", and after first going down a level, where
    // the path as a whole still ends one folder above the search path.
    for (const std::string path : {"../secret.txt", "./../secret.txt", "sub/../../secret.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files()->fullPath(path), "");
        EXPECT_EQ(files()->readText(path), "");
        EXPECT_FALSE(files()->exists(path));
    }
    // Shows that the search path itself works, so the empty results above come from refusal and
    // not from a wrong folder. A single dot is allowed.
    EXPECT_EQ(files()->readText("ok.txt"), "ok");
    EXPECT_EQ(files()->readText("./ok.txt"), "ok");
    EXPECT_EQ(files()->readText(tmp.path() + "assets/../secret.txt"), "secret") << "absolute paths are used as given";
}

TEST_F(FileUtilsTest, RelativePathsResolveToNothingWithoutSearchPaths) {
    auto memory = std::make_shared<MemoryFileSource>();
    // The file is there, so the empty results below can only come from the lack of a search path.
    memory->addFile("/a/x.txt", "a-x");
    files()->setFileSource(memory);
    EXPECT_EQ(files()->fullPath("x.txt"), "");
    EXPECT_EQ(files()->readText("x.txt"), "");
    EXPECT_EQ(files()->readText("/a/x.txt"), "a-x");
}

TEST_F(FileUtilsTest, SearchPathsAreNormalizedOrderedAndDeduplicated) {
    useMemory();
    // "/b" and "/b/" become the same entry once the slash is added, so only the first is kept.
    files()->setSearchPaths({"/b", "/b/", "/a"});
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"/b/", "/a/"}));
    // With /b in front, the other x.txt wins, the opposite of the order in useMemory.
    EXPECT_EQ(files()->readText("x.txt"), "b-x");

    files()->addSearchPath("/a", true);  // already there: stays where it was
    // The flag puts a new path in front; without it the path would go to the end.
    files()->addSearchPath("/c", true);
    {
        eng::test::LogCapture log;
        // The length keeps the NUL byte in the path. Such a path is refused with one log line and
        // does not appear in the list checked below.
        files()->addSearchPath(std::string("/d\0", 3));
        EXPECT_EQ(log.entries().size(), 1u);
    }
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"/c/", "/b/", "/a/"}));

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // A relative search path is stored as an absolute one under the current working directory.
    files()->setSearchPaths({"res"});
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{std::string(cwd) + "/res/"});
}

TEST_F(FileUtilsTest, MemorySourceBehavesLikeAFolderTree) {
    // Used directly, without FileUtils, so no search path or name check stands between the test
    // and the source.
    MemoryFileSource memory;
    Data out;
    EXPECT_FALSE(memory.write("/m/f", Data{1})) << "parent folder missing";
    // addFile creates the folders above the file, while write, just before, needs them to exist.
    EXPECT_TRUE(memory.addFile("/m/f", Data{1, 2, 3}));
    EXPECT_TRUE(memory.isDirectory("/m"));
    EXPECT_TRUE(memory.isDirectory("/m/"));
    EXPECT_TRUE(memory.isDirectory("/"));
    EXPECT_TRUE(memory.exists("/m//f"));
    EXPECT_FALSE(memory.exists("/m"));

    // The limit is inclusive: three bytes fit a limit of 3, and a limit of 2 gives TooLarge.
    EXPECT_EQ(memory.read("/m/f", 3, out), eng::ReadStatus::Ok);
    EXPECT_EQ(out, (Data{1, 2, 3}));
    EXPECT_EQ(memory.read("/m/f", 2, out), eng::ReadStatus::TooLarge);
    // The buffer still held the bytes of the read before; a failed read must clear it, so a caller
    // cannot take old data for new.
    EXPECT_TRUE(out.empty());
    // To read, a folder counts as a missing file, not as an empty one.
    EXPECT_EQ(memory.read("/m", 10, out), eng::ReadStatus::Missing);

    EXPECT_FALSE(memory.createDirectory("/m/f/sub")) << "a file is in the way";
    EXPECT_FALSE(memory.addFile("/m/f/g", "x"));
    EXPECT_FALSE(memory.write("/m", Data{})) << "a folder is in the way";
    EXPECT_FALSE(memory.remove("/m"));
    EXPECT_TRUE(memory.remove("/m/f"));
    EXPECT_FALSE(memory.remove("/m/f"));
    // Folder /m remains, but only files are counted.
    EXPECT_EQ(memory.fileCount(), 0u);
}

TEST_F(FileUtilsTest, WritesCreateFoldersAndReplaceFilesWithoutLeftovers) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // Neither save nor slot1 exists yet, so the first write has to create both levels.
    const std::string folder = tmp.path() + "save/slot1";
    const std::string file = folder + "/state.json";

    EXPECT_TRUE(files()->writeText(file, "first"));
    EXPECT_TRUE(files()->isDirectory(folder));
    EXPECT_TRUE(files()->writeText(file, "second"));
    EXPECT_EQ(files()->readText(file), "second");
    // The listing holds the final name alone, so the temporary file used for the replacement is
    // gone after both writes.
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"state.json"});

    // Zero bytes, a newline and values above 0x7F would be lost or changed if the data were
    // handled as a C string or in text mode.
    const Data binary{0, 1, 0xFF, 0, '\n', 0x80};
    EXPECT_TRUE(files()->writeBytes(tmp.path() + "blob.bin", binary));
    EXPECT_EQ(files()->readBytes(tmp.path() + "blob.bin"), binary);
    // An empty file is still a file. Its text looks the same as that of a missing one, so only
    // exists tells them apart.
    EXPECT_TRUE(files()->writeBytes(tmp.path() + "empty.bin", Data{}));
    EXPECT_TRUE(files()->exists(tmp.path() + "empty.bin"));
    EXPECT_EQ(files()->readText(tmp.path() + "empty.bin"), "");
}

TEST_F(FileUtilsTest, RefusedWritesLeaveEverythingAsItWas) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const std::string blocker = tmp.path() + "plain";
    ASSERT_TRUE(files()->writeText(blocker, "keep"));
    ASSERT_TRUE(files()->createDirectory(tmp.path() + "dir"));

    eng::test::LogCapture log;
    EXPECT_FALSE(files()->writeText(blocker + "/inner.txt", "x")) << "parent is a file";
    EXPECT_FALSE(files()->writeText(tmp.path() + "dir", "x")) << "target is a folder";
    // A path ending in a slash names a folder, so there is no file to write.
    EXPECT_FALSE(files()->writeText(tmp.path() + "dir/", "x"));
    // Search paths serve reading only; a write needs an absolute path and is not placed in one of
    // them.
    EXPECT_FALSE(files()->writeText("relative.txt", "x"));
    // Cut at the NUL, this would write to /x, a different file from the one named.
    EXPECT_FALSE(files()->writeText(std::string("/x\0y", 4), "x"));
    EXPECT_FALSE(files()->createDirectory("relative"));
    EXPECT_FALSE(files()->removeFile("plain"));
    // Each of the seven refused calls logs one line.
    EXPECT_EQ(log.entries().size(), 7u);

    EXPECT_EQ(files()->readText(blocker), "keep");
    // A refused write must not leave a new folder or a temporary file behind either.
    EXPECT_EQ(listFolder(tmp.path()), (std::vector<std::string>{"dir", "plain"}));
    EXPECT_TRUE(listFolder(tmp.path() + "dir").empty());
}

TEST_F(FileUtilsTest, RemoveAndCreateDirectory) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const std::string deep = tmp.path() + "a/b/c";
    EXPECT_TRUE(files()->createDirectory(deep));
    // Creating a folder that exists counts as success, so callers need not check first.
    EXPECT_TRUE(files()->createDirectory(deep + "/")) << "already there";
    EXPECT_TRUE(files()->isDirectory(deep));
    // exists answers for files only; isDirectory is the question to ask about folders.
    EXPECT_FALSE(files()->exists(deep));

    ASSERT_TRUE(files()->writeText(deep + "/f", "x"));
    EXPECT_FALSE(files()->removeFile(deep)) << "folders are not removed";
    EXPECT_TRUE(files()->removeFile(deep + "/f"));
    EXPECT_FALSE(files()->exists(deep + "/f"));
    // Removing a file that is no longer there is reported as a failure, not as done.
    EXPECT_FALSE(files()->removeFile(deep + "/f"));
}

TEST_F(FileUtilsTest, FilesAboveTheCapAreNotRead) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // Sparse files: the cap is checked before anything is allocated for them.
    auto makeSparse = [&](const std::string& name, off_t size) {
        // An empty string stands for failure, which the assertions below check before either path
        // is used.
        std::string path = tmp.path() + name;
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        // ftruncate sets the size without writing data, so the file takes hardly any room on disk.
        bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
        if (fd >= 0) ::close(fd);
        return ok ? path : std::string();
    };
    const off_t cap = static_cast<off_t>(eng::kMaxFileReadBytes);
    std::string atCap = makeSparse("at-cap.bin", cap);
    std::string overCap = makeSparse("over-cap.bin", cap + 1);
    ASSERT_FALSE(atCap.empty());
    ASSERT_FALSE(overCap.empty());

    // A file of exactly the cap is still read in full; one byte more is refused.
    EXPECT_EQ(files()->readBytes(atCap).size(), eng::kMaxFileReadBytes);

    eng::test::LogCapture log;
    EXPECT_TRUE(files()->readBytes(overCap).empty());
    EXPECT_TRUE(files()->readText(overCap).empty());
    // Both reads are refused separately, and each log line names the file.
    EXPECT_EQ(log.count("over-cap.bin"), 2u);
    EXPECT_EQ(eng::test::fileReadCount(overCap), 0);
    EXPECT_TRUE(files()->exists(overCap)) << "still a file, only not read";
}

TEST_F(FileUtilsTest, ReadCountsFollowTheResolvedFile) {
    useMemory();
    // Two reads of the same file, one by name and one by full path, then two that find nothing.
    files()->readText("x.txt");
    files()->readBytes("/a/x.txt");
    files()->readText("missing.txt");
    files()->readText("/b/missing.txt");
    // The counter belongs to the resolved file, so asking by either name gives the sum of both
    // reads.
    EXPECT_EQ(eng::test::fileReadCount("x.txt"), 2);
    EXPECT_EQ(eng::test::fileReadCount("/a/x.txt"), 2);
    // This file is shadowed by the one in /a and must not be touched while resolving x.txt.
    EXPECT_EQ(eng::test::fileReadCount("/b/x.txt"), 0);
    EXPECT_EQ(eng::test::fileReadCount("missing.txt"), 0);
    eng::test::clearFileReadCounts();
    EXPECT_EQ(eng::test::fileReadCount("x.txt"), 0);
}

TEST_F(FileUtilsTest, WritablePathIsAFreshTemporaryFolderUntilSet) {
    // No folder has been set, so the first call provides one, and later calls on the same instance
    // return the same.
    const std::string first = files()->getWritablePath();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '/');
    EXPECT_TRUE(files()->isDirectory(first));
    EXPECT_TRUE(files()->writeText(first + "note.txt", "x"));
    EXPECT_EQ(files()->getWritablePath(), first);

    EXPECT_TRUE(files()->setWritablePath("/data/game"));
    EXPECT_EQ(files()->getWritablePath(), "/data/game/");
    // An empty string drops the folder that was set and goes back to the earlier default, not to a
    // new one.
    EXPECT_TRUE(files()->setWritablePath(""));
    EXPECT_EQ(files()->getWritablePath(), first);

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // Like a search path, a relative folder is made absolute against the working directory.
    EXPECT_TRUE(files()->setWritablePath("save/"));
    EXPECT_EQ(files()->getWritablePath(), std::string(cwd) + "/save/");

    FileUtils::resetForTests();
    // A separate disk source does the looking, so the check does not depend on the state that was
    // just reset.
    eng::DiskFileSource disk;
    EXPECT_FALSE(disk.isDirectory(first)) << "the default folder is cleaned up";
    const std::string second = FileUtils::instance()->getWritablePath();
    EXPECT_NE(second, first);
    EXPECT_TRUE(disk.isDirectory(second));
}

// Stands for a replacement that cannot start up, to show that it is never installed.
class FailingFiles : public FileUtils {
public:
    bool init() override { return false; }
};

// The asset layer's shape: both reads overridden, each calling the base.
class ShoutingFiles : public FileUtils {
public:
    // Notes how many search paths are present while init runs, which tells whether they were
    // handed over before it.
    bool init() override {
        searchPathsSeenInInit = getSearchPaths().size();
        return true;
    }
    std::string readText(const std::string& path) override {
        std::string text = FileUtils::readText(path);
        // toupper is undefined for negative values other than EOF, so the char goes through
        // unsigned char first.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    Data readBytes(const std::string& path) override {
        Data bytes = FileUtils::readBytes(path);
        // The marker adds up: bytes passed through this override twice would begin with two of
        // them.
        bytes.insert(bytes.begin(), '!');
        return bytes;
    }
    std::size_t searchPathsSeenInInit = 0;
};

TEST_F(FileUtilsTest, SetInstanceKeepsTheOldOneWhenInitFails) {
    useMemory();
    FileUtils* before = FileUtils::instance();
    eng::test::LogCapture log;
    EXPECT_FALSE(FileUtils::setInstance(std::make_unique<FailingFiles>()));
    // A null instance is refused in the same way as one whose init fails.
    EXPECT_FALSE(FileUtils::setInstance(nullptr));
    EXPECT_EQ(FileUtils::instance(), before);
    // The old instance keeps its source and search paths too, not just its address.
    EXPECT_EQ(FileUtils::instance()->readText("x.txt"), "a-x");
    EXPECT_EQ(log.entries().size(), 2u);
}

TEST_F(FileUtilsTest, NewInstanceInheritsSourceAndPathsBeforeInit) {
    auto memory = useMemory();
    files()->setWritablePath("/w");
    auto next = std::make_unique<ShoutingFiles>();
    // The unique_ptr is empty after the move, so the address is taken beforehand.
    ShoutingFiles* raw = next.get();
    ASSERT_TRUE(FileUtils::setInstance(std::move(next)));

    ASSERT_EQ(FileUtils::instance(), raw);
    // Two paths were already there when init ran, so an override can rely on them at start-up.
    EXPECT_EQ(raw->searchPathsSeenInInit, 2u);
    EXPECT_EQ(raw->getFileSource(), memory);
    EXPECT_EQ(raw->getWritablePath(), "/w/");
    // Each override transforms once: the base reads never route through the other override.
    EXPECT_EQ(raw->readText("x.txt"), "A-X");
    // The bytes stay in lower case with a single marker. The text above has no marker, so the
    // base's readText does not fetch its bytes through the overridden readBytes.
    EXPECT_EQ(raw->readBytes("x.txt"), (Data{'!', 'a', '-', 'x'}));
}

TEST_F(FileUtilsTest, ResetRestoresTheFirstState) {
    useMemory();
    ASSERT_TRUE(FileUtils::setInstance(std::make_unique<ShoutingFiles>()));
    FileUtils::resetForTests();
    FileUtils* fresh = FileUtils::instance();
    // typeid compares the exact class; a dynamic_cast to FileUtils would accept a leftover
    // ShoutingFiles as well.
    EXPECT_EQ(typeid(*fresh), typeid(FileUtils));
    EXPECT_NE(dynamic_cast<eng::DiskFileSource*>(fresh->getFileSource().get()), nullptr);
    EXPECT_TRUE(fresh->getSearchPaths().empty());

    fresh->setFileSource(std::make_shared<MemoryFileSource>());
    // A null source means going back to the disk, so the instance is never left without one.
    fresh->setFileSource(nullptr);
    EXPECT_NE(dynamic_cast<eng::DiskFileSource*>(fresh->getFileSource().get()), nullptr);
}


// ---------------------------------------------------------------------------
// What is on disk besides plain files

TEST_F(FileUtilsTest, OnlyRegularFilesAreRead) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const std::string fifo = tmp.path() + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = tmp.path() + "sock";
    // Binding the socket creates an entry in the folder, which is what the read is tried on.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(files()->writeText(tmp.path() + "plain.txt", "plain"));
    // Links are judged by what they point to: this one is readable, the one to the FIFO is not.
    ASSERT_EQ(::symlink((tmp.path() + "plain.txt").c_str(), (tmp.path() + "to-plain").c_str()), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (tmp.path() + "to-pipe").c_str()), 0);
    ASSERT_TRUE(files()->createDirectory(tmp.path() + "folder"));

    // logged is false for a folder as well as for the readable link, so a read of a folder fails
    // without the "cannot read" line.
    struct Case {
        std::string path;
        std::string text;
        bool logged;
    };
    // The entries fail in different ways if opened and read blindly: a FIFO blocks until a writer
    // comes, /dev/zero never ends, and /dev/null would pass for an empty file.
    const std::vector<Case> cases = {
        {fifo, "", true},
        {tmp.path() + "to-pipe", "", true},
        {"/dev/zero", "", true},
        {"/dev/null", "", true},
        {socketPath, "", true},
        {tmp.path() + "folder", "", false},
        {tmp.path() + "to-plain", "plain", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        eng::test::LogCapture log;
        // On another thread, so that a read stuck in a FIFO's open fails the
        // test instead of hanging it; a writer then lets it go.
        auto text = std::async(std::launch::async, [&] { return files()->readText(c.path); });
        if (text.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not return";
            // With O_NONBLOCK the open fails at once when no reader waits, so this cannot hang in
            // turn. Opening and closing the write end gives a waiting reader its end of file.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        // get waits for the thread, so c and the captured log are not destroyed while the read
        // still runs.
        EXPECT_EQ(text.get(), c.text);
        EXPECT_EQ(log.contains("cannot read"), c.logged);
        // The readable entry is the only one with text, so having text also tells whether exists
        // must be true.
        EXPECT_EQ(files()->exists(c.path), !c.text.empty());
    }
    ::close(sock);
}

TEST_F(FileUtilsTest, ControlBytesOfAPathAreEscapedInLogLines) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // A name that would forge a second log line and colour the terminal.
    const std::string odd = "evil\n[eng] forged line\x1b[31m\t\x7f";
    const std::string fifo = tmp.path() + odd;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Lets the relative name below be looked up in the same folder.
    files()->setSearchPaths({tmp.path()});

    eng::test::LogCapture log;
    // Five calls that fail for different reasons, so that the escaping is checked on each of these
    // log lines: not a regular file, a climbing name, a relative write, a trailing slash, and a
    // parent that is not a folder.
    files()->readText(fifo);
    files()->readText("../" + odd);
    files()->writeText(odd, "x");
    files()->writeText(fifo + "/", "x");
    files()->writeText(fifo + "/inner", "x");
    ASSERT_EQ(log.entries().size(), 5u);
    for (const auto& e : log.entries()) {
        SCOPED_TRACE(e.text);
        // The cast keeps bytes from 0x80 up out of the range test; as negative chars they would
        // count as below 0x20.
        EXPECT_TRUE(std::none_of(e.text.begin(), e.text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }));
        // The doubled backslashes are the escapes as they must appear in the log: the newline as
        // two characters, the ESC byte as \x1b.
        EXPECT_NE(e.text.find("evil\\n[eng] forged line\\x1b[31m\\t\\x7f"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Temporary files of atomic writes

std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& name : listFolder(folder)) {
        if (eng::DiskFileSource::isTemporaryName(name)) out.push_back(name);
    }
    return out;
}

// Events of an inotify descriptor until one creates a temporary file; bounded.
bool waitForTemporary(int watch, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The buffer is read through inotify_event pointers and so needs that type's alignment.
    alignas(inotify_event) char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        // Each wait may use the whole timeout again, so the call can take up to about twice
        // timeoutMs.
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = ::read(watch, buf, sizeof buf);
        // One read can return several events of different lengths. A failed read gives a negative
        // n and skips the loop.
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // len is 0 when an event carries no name, and then there is nothing to look at.
            if (e->len > 0 && eng::DiskFileSource::isTemporaryName(e->name)) return true;
            // The next event begins after the header and the name, whose length already includes
            // its padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

TEST_F(FileUtilsTest, AKilledWriterLeavesNoTemporaryFileAfterStartUpOrTheNextWrite) {
    // 250 letters and ".json" make 255 bytes, the usual limit for one name, so a temporary name
    // cannot simply add to it.
    const std::string longName = std::string(250, 'n') + ".json";
    struct Case {
        std::string name;
        bool byStartUp;
    };
    const std::vector<Case> cases = {
        {"state.json", true}, {"state.json", false}, {longName, true}, {longName, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.byStartUp ? "start-up, " : "next write, ") + std::to_string(c.name.size()) + " bytes");
        TempFolder tmp;
        ASSERT_FALSE(tmp.path().empty());
        const std::string folder = tmp.path() + "save";
        const std::string target = folder + "/" + c.name;
        // Two megabytes make a write long enough for the kill to land while it is under way.
        const Data bytes(2 * 1024 * 1024, 's');

        // The child writes the file over and over, saying so after its first
        // write; it is killed as soon as the next one has made its temporary
        // file. Tried again in the rare case the write finished before the kill.
        ASSERT_TRUE(files()->createDirectory(folder));
        std::vector<std::string> left;
        for (int attempt = 0; attempt < 10 && left.empty(); ++attempt) {
            testsupport::Child writer = testsupport::Child::spawn([&](int out) {
                // The loop ends by itself only when a write fails, with status 2; otherwise the
                // child runs until it is killed.
                for (int64_t n = 1;; ++n) {
                    if (!files()->writeBytes(target, bytes)) return 2;
                    if (n == 1) testsupport::sendValueOrExit(out, n);
                }
            });
            ASSERT_GT(writer.pid, 0);
            int64_t first = 0;
            // Once this value arrives a complete file is in place, so the later kill has an
            // earlier version that must survive.
            EXPECT_TRUE(testsupport::receiveValue(writer.fromChild, first, 30000));
            // Watched from here on: the temporary file of a later write.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            // Watching starts after the folder was made and the first write was done, so an event
            // reported here belongs to a later write.
            EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
            EXPECT_TRUE(waitForTemporary(watch, 30000));
            ::kill(writer.pid, SIGKILL);
            ::close(watch);
            const int status = writer.finish();
            // Proves that the child died from the signal and did not leave early through its own
            // failure status.
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            left = temporariesIn(folder);
        }
        // A single writer makes one temporary file at a time, and the attempts stop at the first
        // leftover, so exactly one is expected.
        ASSERT_EQ(left.size(), 1u) << "no kill landed inside a write";
        EXPECT_LE(left[0].size(), 255u);

        if (c.byStartUp) {
            // Setting the writable folder cleans up below it as well: the leftover lies in save,
            // one level down.
            ASSERT_TRUE(files()->setWritablePath(tmp.path()));
        } else {
            // The other way: writing the same target again clears what the killed writer left for
            // it.
            ASSERT_TRUE(files()->writeText(target, "after"));
            EXPECT_EQ(files()->readText(target), "after");
        }
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{c.name});
        // At start-up the child's full two megabytes must still be there; after the new write it
        // is the 5 bytes of "after".
        EXPECT_EQ(files()->readBytes(target).size(), c.byStartUp ? bytes.size() : 5u) << "the last whole write stays";
    }
}

TEST_F(FileUtilsTest, TemporaryNamesFitAndOnlyAbandonedOnesAreRemoved) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // Up to the longest name the folder takes: each write works and leaves nothing behind.
    for (std::size_t length : {1u, 100u, 242u, 243u, 244u, 254u, 255u}) {
        SCOPED_TRACE(length);
        // The letter changes with the length, so the names differ in more than their size.
        const std::string name(length, 'a' + length % 26);
        const std::string prefix = eng::DiskFileSource::temporaryPrefix(name);
        // Six more characters complete a temporary name. With a dot in front and ".tmp-" behind, a
        // name grows by twelve bytes in all, so 243 is the last length that fits into 255
        // unshortened; the lengths tested lie on both sides of it.
        EXPECT_LE(prefix.size() + 6, 255u);
        EXPECT_TRUE(eng::DiskFileSource::isTemporaryName(prefix + "Ab3xYz"));
        EXPECT_TRUE(files()->writeText(tmp.path() + name, "x"));
        EXPECT_TRUE(files()->writeText(tmp.path() + name, "y"));
        EXPECT_EQ(files()->readText(tmp.path() + name), "y");
        EXPECT_TRUE(temporariesIn(tmp.path()).empty());
        // Leaves the folder empty, so the check for temporary files starts clean for the next
        // length.
        EXPECT_TRUE(files()->removeFile(tmp.path() + name));
    }
    // Long names sharing their start do not share temporary files.
    EXPECT_NE(eng::DiskFileSource::temporaryPrefix(std::string(300, 'a') + "1"),
              eng::DiskFileSource::temporaryPrefix(std::string(300, 'a') + "2"));
    // Near misses, which cleaning up must not take for temporaries: no suffix, five characters
    // instead of six, a character that is not a letter or digit, and no leading dot.
    for (const char* name : {"state.json", ".state.json.tmp", ".state.json.tmp-12345", ".state.json.tmp-12345!",
                             "state.json.tmp-123456"}) {
        EXPECT_FALSE(eng::DiskFileSource::isTemporaryName(name)) << name;
    }

    // A temporary file whose writer still holds its lock (another process
    // writing) stays; once the lock is gone it goes.
    const std::string deep = tmp.path() + "a/b";
    ASSERT_TRUE(files()->createDirectory(deep));
    const std::string live = deep + "/" + eng::DiskFileSource::temporaryPrefix("live.json") + "Q1w2E3";
    const std::string dead = deep + "/" + eng::DiskFileSource::temporaryPrefix("dead.json") + "Z9x8C7";
    const int held = ::open(live.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file, not to the process, so one held through this
    // descriptor blocks a lock attempt through another, as if a second process were writing.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Written as an ordinary file under a temporary name, so nobody holds a lock on it once the
    // call returns.
    ASSERT_TRUE(files()->writeText(dead, "half"));
    ASSERT_TRUE(files()->writeText(tmp.path() + ".hidden.tmp", "not ours"));

    ASSERT_TRUE(files()->setWritablePath(tmp.path()));
    // The path without its folder and slash: the locked file is the only one left, and the
    // cleaning reached two levels down.
    EXPECT_EQ(listFolder(deep), std::vector<std::string>{live.substr(deep.size() + 1)});
    ::close(held);
    // Closing the descriptor released the lock. Setting the same folder again cleans once more,
    // and now the file goes.
    ASSERT_TRUE(files()->setWritablePath(tmp.path()));
    EXPECT_TRUE(listFolder(deep).empty());
    // A hidden file ending in .tmp does not have the full form and must outlive both rounds.
    EXPECT_TRUE(files()->exists(tmp.path() + ".hidden.tmp"));
}

} // namespace
