/*
 * Reads and writes files for the engine through a replaceable source, either the disk or maps held
 * in memory. Relative names are matched against an ordered list of search folders before a read,
 * while writes and removals take absolute paths and bypass that list. A disk write goes to a
 * locked temporary file beside the target and is then renamed over it; leftovers of interrupted
 * writes are swept away by testing that same lock. The current instance, the read counts and the
 * default writable folder are process-wide state kept in function statics.
 */
#include "eng/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eng/Log.h"
#include "LogText.h"

namespace eng {

namespace {

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Compares whole components between slashes, so "a/../b" and "a/.." match while "a..b" does not.
// After the last component end equals the path's size, start moves one past it and the loop ends.
bool hasDotDotComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// An empty path becomes "/". Search folders and the writable path are stored in this form, which
// is why a relative name can simply be appended to them.
std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string workingFolder() {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) {
        logAt(LogLevel::Error, kLogTag, "files: cannot read the working folder (%s)", std::strerror(errno));
        return "/";
    }
    return withTrailingSlash(buf);
}

// The working folder is read at the moment of the call, so a stored result does not follow a later
// change of directory. An empty path gives the working folder itself.
std::string makeAbsolute(const std::string& path) {
    return FileUtils::isAbsolutePath(path) ? path : workingFolder() + path;
}

// Repeated and trailing slashes dropped, so "/a//b/" and "/a/b" are one key.
std::string normalizeKey(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// "" for a key without a folder part.
std::string parentKey(const std::string& key) {
    // "/a/b" gives "/a", "/a" gives "/", and both "/" and "a" give "". Because "/" ends in "", a
    // loop that climbs from parent to parent terminates.
    std::size_t slash = key.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return key.size() > 1 ? "/" : "";
    return key.substr(0, slash);
}

std::string parentFolder(const std::string& path) {
    std::string key = normalizeKey(path);
    return parentKey(key);
}

// Successful reads per resolved path. The map is created on first use and shared by every
// FileUtils instance, so replacing the instance keeps the counts.
std::map<std::string, int>& readCounts() {
    static std::map<std::string, int> counts;
    return counts;
}

// Callback for the nftw walk. Returning 0 even when a removal failed keeps the walk going, so one
// stubborn entry does not leave the rest behind.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// The temporary writable folder made when the host set none; ours to delete.
class DefaultWritableFolder {
public:
    ~DefaultWritableFolder() { discard(); }

    // The folder is made on the first request. After a failure _failed blocks further attempts, so
    // later calls return the temporary root without logging again until discard() resets the
    // state.
    std::string get() {
        if (_path.empty() && !_failed) create();
        return _path.empty() ? tempRoot() : _path;
    }

    void discard() {
        // FTW_DEPTH visits the contents before their folder, since a folder must be empty to be
        // removed. FTW_PHYS does not follow symbolic links, so a link is deleted but what it
        // points to stays.
        if (!_path.empty()) ::nftw(_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        _path.clear();
        _failed = false;
    }

private:
    static std::string tempRoot() {
        const char* base = std::getenv("TMPDIR");
        // A TMPDIR that is set but empty counts as unset; otherwise the result would be "/", the
        // file system root.
        return withTrailingSlash(base && *base ? base : "/tmp");
    }

    void create() {
        std::string pattern = tempRoot() + "eng-writable-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated
        // copy of the pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) {
            _path = withTrailingSlash(buf.data());
            return;
        }
        // Logged once; the bare temporary root stands in.
        _failed = true;
        logAt(LogLevel::Error, kLogTag, "files: cannot create a writable folder from %s (%s)", logSafe(pattern).c_str(),
              std::strerror(errno));
    }

    std::string _path;
    bool _failed = false;
};

DefaultWritableFolder& defaultWritable() {
    // Destroyed at normal process exit, and its destructor then deletes the temporary folder with
    // everything in it.
    static DefaultWritableFolder folder;
    return folder;
}

std::unique_ptr<FileUtils>& currentInstance() {
    static std::unique_ptr<FileUtils> instance;
    return instance;
}

// mkstemp's six characters.
constexpr std::size_t kTemporarySuffixBytes = 6;
constexpr const char* kTemporaryMark = ".tmp-";
// Bounds for a sweep: how many folder levels below the start are entered, and how many directory
// entries are looked at over the entire walk.
constexpr int kMaxSweepDepth = 6;
constexpr int kMaxSweepEntries = 10000;

bool isTemporaryChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t nameMaxOf(const std::string& folder) {
    long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 both on error and when there is no fixed limit; 255 is used in either
    // case.
    return max > 0 ? static_cast<std::size_t>(max) : 255;
}

// An inode number is unique only within one device, so both fields must agree.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes a temporary file whose writer is gone: nobody holds its lock, and
// the name still is the file that was locked.
bool removeIfAbandoned(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a FIFO from stalling
    // the sweep until a writer appears.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened, named;
    bool removed = false;
    // The order matters: the name is looked up again after the lock is taken, because a writer may
    // have renamed the file or another sweep removed it in between. flock belongs to the open
    // file, so a writer in this same process also counts as a holder.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named)) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

// Temporary files in one folder whose names start with prefix, or any
// temporary file when prefix is empty; sub-folders too while depth lasts.
int sweepFolder(const std::string& folder, const std::string& prefix, int depth, int& budget) {
    // An unreadable folder counts as nothing removed. The budget is passed by reference and shared
    // with the recursive calls, so it limits the whole tree and not each folder; "." and ".." use
    // it up too.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    std::vector<std::string> subfolders;
    while (dirent* entry = ::readdir(dir)) {
        if (--budget < 0) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        if (entry->d_type == DT_DIR) {
            // Sub-folders are collected now and visited after closedir, so the recursion holds one
            // directory handle at a time however deep it goes.
            if (depth > 0) subfolders.push_back(path);
            continue;
        }
        // With a prefix the length must match exactly. For ".a.tmp-" a candidate has 7 + 6 = 13
        // characters, so a longer name that merely starts the same way is left alone.
        const bool ours = prefix.empty() ? DiskFileSource::isTemporaryName(name)
                                         : name.size() == prefix.size() + kTemporarySuffixBytes &&
                                               name.compare(0, prefix.size(), prefix) == 0 &&
                                               DiskFileSource::isTemporaryName(name);
        // DT_UNKNOWN included: removeIfAbandoned checks the type itself.
        if (ours && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && removeIfAbandoned(path)) ++removed;
    }
    ::closedir(dir);
    for (const std::string& sub : subfolders) removed += sweepFolder(sub, prefix, depth - 1, budget);
    return removed;
}

// A fresh temporary file for the target, locked; -1 when none could be made.
int createTemporary(const std::string& folder, const std::string& prefix, std::string& temp) {
    // A sweep in another process may remove the file between mkstemp and the
    // lock; then the name no longer is ours, and another is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string pattern = folder + "/" + prefix + std::string(kTemporarySuffixBytes, 'X');
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        int fd = ::mkstemp(buf.data());
        if (fd < 0) return -1;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        // Where the file system has no such locks the write goes on without
        // one; a sweep there cannot lock either, so it removes nothing.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR);
        struct stat opened, named;
        // Success means that the name in the folder still refers to the file just locked. On a
        // mismatch the descriptor is closed and the next attempt gets a new random name.
        if (locked && ::fstat(fd, &opened) == 0 && ::lstat(buf.data(), &named) == 0 && sameFile(opened, named)) {
            temp = buf.data();
            // The caller now owns the descriptor and must close it, which also releases the lock.
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool writeAll(int fd, const Data& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop continues from the count done so
        // far. A signal before any byte was written gives EINTR and is simply retried.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// ---- DiskFileSource

ReadStatus DiskFileSource::read(const std::string& path, std::size_t limit, Data& out) {
    out.clear();
    // A folder is reported as Missing and other special files as Failed. FileUtils depends on the
    // difference: it stays silent on Missing and logs Failed.
    auto notRegular = [](const struct stat& st) { return S_ISDIR(st.st_mode) ? ReadStatus::Missing : ReadStatus::Failed; };
    // Checked before opening: opening a FIFO waits for a writer, and a device may never end.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a parent in the path is a plain file, as in "/a/file/x", so nothing
        // can exist there and it counts as missing.
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    // Without blocking, in case the name was swapped for a FIFO since.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    // Type and size are taken again from the open descriptor, since the name may refer to
    // something else than it did at the first stat.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st);
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }

    // The size is only a hint: the file may grow while it is read.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t total = 0;
    ReadStatus status = ReadStatus::Ok;
    for (;;) {
        // A full buffer must grow before the next read, because reading into zero bytes returns 0
        // and would look like the end of the file. Growth stops at limit + 1: that one byte too
        // many is enough to prove the file exceeds the limit.
        if (total == out.size()) {
            if (total > limit) {
                status = ReadStatus::TooLarge;
                break;
            }
            out.resize(std::min(limit + 1, out.size() * 2));
        }
        ssize_t n = ::read(fd, out.data() + total, out.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            status = ReadStatus::Failed;
            break;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (status == ReadStatus::Ok && total > limit) status = ReadStatus::TooLarge;
    if (status != ReadStatus::Ok) {
        out.clear();
        return status;
    }
    out.resize(total);
    return ReadStatus::Ok;
}

// Replaces the target in one step: readers see the old content or the new, not a half-written
// file. The parent folder must already exist, since nothing here creates it.
bool DiskFileSource::write(const std::string& path, const Data& bytes) {
    std::string key = normalizeKey(path);
    if (key.empty() || key == "/") return false;
    std::string folder = parentKey(key);
    if (folder.empty()) folder = ".";
    std::string name = key.substr(key.rfind('/') + 1);

    const std::string prefix = temporaryPrefix(name, nameMaxOf(folder));
    int budget = kMaxSweepEntries;
    // Leftovers of earlier interrupted writes to this same target are cleared first, in this
    // folder alone because depth is 0. A temporary file another writer still has locked survives.
    sweepFolder(folder, prefix, 0, budget);
    std::string temp;
    int fd = createTemporary(folder, prefix, temp);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);

    // The lock stays held through the rename, so no sweep takes this file for an abandoned one.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok) ok = ::rename(temp.c_str(), key.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    // close comes first in the expression so that it runs even after a failure; reversed, the
    // short circuit would leak the descriptor.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return false;
    // Makes the rename itself durable; harmless when the folder cannot be opened.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool DiskFileSource::exists(const std::string& path) const {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DiskFileSource::remove(const std::string& path) {
    struct stat st;
    // lstat looks at the link and not at its target, so a symbolic link to a folder can be
    // removed, while a real folder is refused.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool DiskFileSource::createDirectory(const std::string& path) {
    std::string key = normalizeKey(path);
    if (key.empty()) return false;
    if (isDirectory(key)) return true;
    std::size_t pos = key[0] == '/' ? 1 : 0;
    // Creates one level per turn: "/a/b/c" makes "/a", "/a/b" and "/a/b/c". Starting at 1 for an
    // absolute key skips the empty part before the first slash, and on the last turn slash is
    // npos, so substr returns the whole key.
    for (;;) {
        std::size_t slash = key.find('/', pos);
        std::string part = key.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    // EEXIST was accepted above, yet the existing entry may be a plain file, so the result is
    // checked once more.
    return isDirectory(key);
}

bool DiskFileSource::isDirectory(const std::string& path) const {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int DiskFileSource::removeAbandonedTemporaries(const std::string& folder) {
    std::string key = normalizeKey(folder);
    if (key.empty() || !isDirectory(key)) return 0;
    int budget = kMaxSweepEntries;
    return sweepFolder(key, "", kMaxSweepDepth, budget);
}

// Builds the fixed part of the temporary name, to which mkstemp's characters are added: "save.dat"
// gives ".save.dat.tmp-". Equal names give equal prefixes, which is how a later write finds the
// leftovers of an earlier one.
std::string DiskFileSource::temporaryPrefix(const std::string& name, std::size_t maxNameBytes) {
    // The bytes needed besides the name: 1 for the dot, 5 for the mark and 6 for the suffix, 12 in
    // total. A limit of 255 therefore leaves room for a name of 243 bytes.
    const std::size_t fixed = 1 + std::strlen(kTemporaryMark) + kTemporarySuffixBytes;
    const std::size_t room = maxNameBytes > fixed ? maxNameBytes - fixed : 0;
    if (name.size() <= room) return "." + name + kTemporaryMark;
    // Cut, with a hash of the whole name so that two long names sharing their
    // start do not share their temporary files.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    static const char kHex[] = "0123456789abcdef";
    std::string tail = "~";
    for (int shift = 60; shift >= 0; shift -= 4) tail += kHex[(hash >> shift) & 15];
    // The tail takes 17 bytes, "~" and 16 hex digits. With room for 243 bytes the name is cut to
    // 226, and 1 + 226 + 17 + 5 + 6 comes to exactly 255.
    std::size_t cut = room > tail.size() ? room - tail.size() : 0;
    // Not inside a UTF-8 sequence, so that the name still reads in a listing.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "." + name.substr(0, cut) + tail + kTemporaryMark;
}

bool DiskFileSource::isTemporaryName(const std::string& name) {
    const std::size_t mark = std::strlen(kTemporaryMark);
    // The shortest match has 13 characters, as in ".a.tmp-Ab12Cd": the dot, at least one character
    // of a name, the mark and the suffix. The check also keeps the subtraction below from wrapping
    // around.
    if (name.size() < 2 + mark + kTemporarySuffixBytes || name[0] != '.') return false;
    const std::size_t at = name.size() - kTemporarySuffixBytes - mark;
    if (name.compare(at, mark, kTemporaryMark) != 0) return false;
    return std::all_of(name.end() - kTemporarySuffixBytes, name.end(), isTemporaryChar);
}

// ---- MemoryFileSource

bool MemoryFileSource::addFile(const std::string& path, const std::string& text) {
    return addFile(path, Data(text.begin(), text.end()));
}

// Creates the missing parent folders first, because write() refuses a file whose folder is not
// known.
bool MemoryFileSource::addFile(const std::string& path, const Data& bytes) {
    std::string folder = parentFolder(path);
    if (!folder.empty() && !createDirectory(folder)) return false;
    return write(path, bytes);
}

void MemoryFileSource::clear() {
    _files.clear();
    _dirs.clear();
}

ReadStatus MemoryFileSource::read(const std::string& path, std::size_t limit, Data& out) {
    out.clear();
    auto it = _files.find(normalizeKey(path));
    if (it == _files.end()) return ReadStatus::Missing;
    if (it->second.size() > limit) return ReadStatus::TooLarge;
    out = it->second;
    return ReadStatus::Ok;
}

// Follows the disk's rules: a folder cannot be overwritten by a file, and the parent folder must
// exist. A key without a folder part, such as "a", needs no parent.
bool MemoryFileSource::write(const std::string& path, const Data& bytes) {
    std::string key = normalizeKey(path);
    if (key.empty() || isDirectory(key)) return false;
    std::string folder = parentKey(key);
    if (!folder.empty() && !isDirectory(folder)) return false;
    _files[key] = bytes;
    return true;
}

bool MemoryFileSource::exists(const std::string& path) const { return _files.count(normalizeKey(path)) > 0; }

bool MemoryFileSource::remove(const std::string& path) { return _files.erase(normalizeKey(path)) > 0; }

bool MemoryFileSource::createDirectory(const std::string& path) {
    std::string key = normalizeKey(path);
    if (key.empty()) return false;
    std::vector<std::string> chain;
    // Climbs from the key to the root, so "/a/b" collects "/a/b" and "/a". Nothing is inserted
    // until the climb is over, so a file found in the way leaves the folder set unchanged.
    for (std::string k = key; !k.empty() && k != "/"; k = parentKey(k)) {
        if (_files.count(k)) return false;
        chain.push_back(k);
    }
    _dirs.insert(chain.begin(), chain.end());
    return true;
}

bool MemoryFileSource::isDirectory(const std::string& path) const {
    std::string key = normalizeKey(path);
    // The root exists without being stored, so it is still a folder after clear().
    return key == "/" || _dirs.count(key) > 0;
}

// ---- FileUtils

FileUtils::FileUtils() : _source(std::make_shared<DiskFileSource>()) {}

FileUtils::~FileUtils() = default;

FileUtils* FileUtils::instance() {
    auto& current = currentInstance();
    if (!current) current.reset(new FileUtils());
    return current.get();
}

// Takes ownership of the new instance. A successful swap destroys the old one, so pointers
// obtained earlier from instance() become invalid.
bool FileUtils::setInstance(std::unique_ptr<FileUtils> next) {
    if (!next) {
        logAt(LogLevel::Warning, kLogTag, "files: setInstance(null) ignored");
        return false;
    }
    FileUtils* old = instance();
    if (next.get() == old) return true;
    // The settings are copied before init() so that an override can see and change them. If init()
    // fails, the new object is dropped and the current one was never touched.
    next->_source = old->_source;
    next->_searchPaths = old->_searchPaths;
    next->_writablePath = old->_writablePath;
    if (!next->init()) {
        logAt(LogLevel::Error, kLogTag, "files: the new instance failed to init; keeping the current one");
        return false;
    }
    if (!next->_source) next->_source = std::make_shared<DiskFileSource>();
    currentInstance() = std::move(next);
    return true;
}

void FileUtils::resetForTests() {
    currentInstance().reset(new FileUtils());
    readCounts().clear();
    defaultWritable().discard();
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool FileUtils::isSafeRelativePath(const std::string& path) {
    return !path.empty() && !isAbsolutePath(path) && !hasNul(path) && path.find('\\') == std::string::npos &&
           !hasDotDotComponent(path);
}

// An absolute path is returned as given, whether or not anything exists there. A relative one is
// tried in each search folder in order and the first file or folder found wins; "" means refused
// or not found.
std::string FileUtils::resolve(const std::string& path) const {
    if (path.empty() || hasNul(path)) {
        if (!path.empty()) logAt(LogLevel::Warning, kLogTag, "files: refused a path with a NUL");
        return "";
    }
    if (isAbsolutePath(path)) return path;
    if (path.find('\\') != std::string::npos || hasDotDotComponent(path)) {
        logAt(LogLevel::Warning, kLogTag, "files: refused unsafe path %s", logSafe(path).c_str());
        return "";
    }
    for (const std::string& folder : _searchPaths) {
        std::string candidate = folder + path;
        if (_source->exists(candidate) || _source->isDirectory(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::readFromSource(const std::string& path, Data& out) const {
    out.clear();
    std::string full = resolve(path);
    if (full.empty()) return false;
    switch (_source->read(full, kMaxFileReadBytes, out)) {
    case ReadStatus::Ok:
        // Counted under the resolved path and on success only, so the same file reached by a
        // relative and by an absolute name can share one count.
        ++readCounts()[full];
        return true;
    case ReadStatus::Missing:
        return false;
    case ReadStatus::TooLarge:
        logAt(LogLevel::Error, kLogTag, "files: %s is larger than %zu bytes; not read", logSafe(full).c_str(),
              kMaxFileReadBytes);
        break;
    case ReadStatus::Failed:
        logAt(LogLevel::Error, kLogTag, "files: cannot read %s (not a regular file, or unreadable)",
              logSafe(full).c_str());
        break;
    }
    out.clear();
    return false;
}

std::string FileUtils::readText(const std::string& path) {
    Data bytes;
    // A failed read and an empty file both give "", so a caller that must tell them apart has to
    // ask exists() as well.
    if (!readFromSource(path, bytes)) return "";
    return std::string(bytes.begin(), bytes.end());
}

Data FileUtils::readBytes(const std::string& path) {
    Data bytes;
    readFromSource(path, bytes);
    return bytes;
}

bool FileUtils::exists(const std::string& path) const {
    std::string full = resolve(path);
    return !full.empty() && _source->exists(full);
}

std::string FileUtils::fullPath(const std::string& path) const { return resolve(path); }

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    _searchPaths.clear();
    // Each path goes through addSearchPath, so refused entries are skipped and of several equal
    // folders the first keeps its place.
    for (const std::string& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (hasNul(path)) {
        logAt(LogLevel::Warning, kLogTag, "files: refused a search path with a NUL");
        return;
    }
    std::string folder = withTrailingSlash(makeAbsolute(path));
    // A folder already in the list stays where it is, even when front is set; adding it again does
    // not raise its priority.
    for (const std::string& existing : _searchPaths)
        if (existing == folder) return;
    if (front)
        _searchPaths.insert(_searchPaths.begin(), folder);
    else
        _searchPaths.push_back(folder);
}

std::string FileUtils::getWritablePath() const {
    if (!_writablePath.empty()) return _writablePath;
    return defaultWritable().get();
}

bool FileUtils::setWritablePath(const std::string& path) {
    if (hasNul(path)) {
        logAt(LogLevel::Warning, kLogTag, "files: refused a writable path with a NUL");
        return false;
    }
    // An empty path goes back to the temporary default folder. A relative one is fixed against the
    // working folder of this moment.
    _writablePath = path.empty() ? "" : withTrailingSlash(makeAbsolute(path));
    if (!_writablePath.empty()) {
        const int removed = _source->removeAbandonedTemporaries(_writablePath);
        if (removed > 0) {
            logAt(LogLevel::Info, kLogTag, "files: removed %d temporary files of unfinished writes under %s", removed,
                  logSafe(_writablePath).c_str());
        }
    }
    return true;
}

// Shared gate for the operations that change files; operation only names the caller in the log. An
// empty path fails the absolute test, so callers may use path.back() afterwards.
bool FileUtils::checkWritable(const std::string& path, const char* operation) const {
    if (hasNul(path)) {
        logAt(LogLevel::Warning, kLogTag, "files: %s refused a path with a NUL", operation);
        return false;
    }
    if (!isAbsolutePath(path)) {
        logAt(LogLevel::Warning, kLogTag, "files: %s needs an absolute path, got \"%s\"", operation,
              logSafe(path).c_str());
        return false;
    }
    return true;
}

bool FileUtils::writeBytes(const std::string& path, const Data& bytes) {
    if (!checkWritable(path, "write")) return false;
    // Checked on the raw path, because the source's key drops a trailing slash: "/a/b/" would
    // otherwise create a file named "b".
    if (path.back() == '/') {
        logAt(LogLevel::Warning, kLogTag, "files: cannot write to folder path %s", logSafe(path).c_str());
        return false;
    }
    std::string folder = parentFolder(path);
    if (!folder.empty() && !_source->isDirectory(folder) && !_source->createDirectory(folder)) {
        logAt(LogLevel::Error, kLogTag, "files: cannot create folder %s", logSafe(folder).c_str());
        return false;
    }
    if (!_source->write(path, bytes)) {
        logAt(LogLevel::Error, kLogTag, "files: cannot write %s", logSafe(path).c_str());
        return false;
    }
    return true;
}

bool FileUtils::writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, Data(text.begin(), text.end()));
}

bool FileUtils::removeFile(const std::string& path) {
    if (!checkWritable(path, "remove")) return false;
    return _source->remove(path);
}

bool FileUtils::createDirectory(const std::string& path) {
    if (!checkWritable(path, "createDirectory")) return false;
    if (_source->createDirectory(path)) return true;
    logAt(LogLevel::Error, kLogTag, "files: cannot create folder %s", logSafe(path).c_str());
    return false;
}

bool FileUtils::isDirectory(const std::string& path) const {
    std::string full = resolve(path);
    return !full.empty() && _source->isDirectory(full);
}

void FileUtils::setFileSource(std::shared_ptr<FileSource> source) {
    // Null selects the disk, so _source stays non-null and the other methods can use it without a
    // check.
    _source = source ? std::move(source) : std::make_shared<DiskFileSource>();
}

namespace test {

int fileReadCount(const std::string& path) {
    // A relative name that resolves to nothing becomes "", which is never counted, so the answer
    // is 0.
    std::string full = FileUtils::isAbsolutePath(path) ? path : FileUtils::instance()->fullPath(path);
    auto it = readCounts().find(full);
    return it == readCounts().end() ? 0 : it->second;
}

void clearFileReadCounts() { readCounts().clear(); }

} // namespace test
} // namespace eng
