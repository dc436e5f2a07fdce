#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eng/Value.h"

namespace eng {

// Bigger files are refused before anything is allocated for them.
constexpr std::size_t kMaxFileReadBytes = 64u * 1024u * 1024u;

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

// Raw storage under FileUtils. Paths reach it already resolved and checked.
class FileSource {
public:
    virtual ~FileSource() = default;

    // The whole file, when it has at most limit bytes. Folders are Missing;
    // anything else that is not a regular file (a FIFO, a device) is Failed.
    virtual ReadStatus read(const std::string& path, std::size_t limit, Data& out) = 0;
    // Replaces the file in one step; the parent folder must exist.
    virtual bool write(const std::string& path, const Data& bytes) = 0;
    // A file; folders do not count.
    virtual bool exists(const std::string& path) const = 0;
    // Files only; false when absent.
    virtual bool remove(const std::string& path) = 0;
    // Creates missing parents too; true when the folder is already there.
    virtual bool createDirectory(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) const = 0;
    // Removes what writers that died left behind under the folder; gives how
    // many files went. Nothing to do for a source without temporary files.
    virtual int removeAbandonedTemporaries(const std::string& folder) {
        (void)folder;
        return 0;
    }
};

// A write goes to a temporary file beside the target, ".<name>.tmp-XXXXXX"
// (a long name is cut and given a hash so the whole stays a valid name),
// flushed to disk and renamed over the target. The writer holds a lock on the
// temporary file until the rename, so a temporary file nobody holds a lock on
// was left by a writer that died: the next write of the same file removes
// those of its own, and removeAbandonedTemporaries those of a whole tree.
class DiskFileSource : public FileSource {
public:
    ReadStatus read(const std::string& path, std::size_t limit, Data& out) override;
    bool write(const std::string& path, const Data& bytes) override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    bool createDirectory(const std::string& path) override;
    bool isDirectory(const std::string& path) const override;
    // Walks at most a few levels and a few thousand entries; never follows links.
    int removeAbandonedTemporaries(const std::string& folder) override;

    // The temporary name a write of that file name uses, less its six random
    // characters. At most maxNameBytes long with them.
    static std::string temporaryPrefix(const std::string& name, std::size_t maxNameBytes = 255);
    static bool isTemporaryName(const std::string& name);
};

// Files and folders kept in memory, for fixtures. Keys are the paths as
// given, less repeated and trailing slashes; "/" always exists.
class MemoryFileSource : public FileSource {
public:
    // Creates the parent folders as needed; false when a parent is a file.
    bool addFile(const std::string& path, const std::string& text);
    bool addFile(const std::string& path, const Data& bytes);
    std::size_t fileCount() const { return _files.size(); }
    void clear();

    ReadStatus read(const std::string& path, std::size_t limit, Data& out) override;
    bool write(const std::string& path, const Data& bytes) override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    bool createDirectory(const std::string& path) override;
    bool isDirectory(const std::string& path) const override;

private:
    std::map<std::string, Data> _files;
    std::set<std::string> _dirs;
};

// Resolves and reads the game's files. One instance per process, replaceable
// by a derived one (the game's asset layer). Main thread only.
//
// Reading: an absolute path is used as given; a relative one is looked up in
// the search paths in order and resolves to nothing when no search path has
// it, or when it holds "..", a NUL or a backslash. A path with a NUL never
// resolves.
// Writing, removing and creating folders take absolute paths only (normally
// under getWritablePath()).
class FileUtils {
public:
    static FileUtils* instance();
    // Runs next->init(); on success next inherits the file source, search
    // paths and writable path, then replaces the current instance. On failure
    // (or null) the current instance stays.
    static bool setInstance(std::unique_ptr<FileUtils> next);
    // The default instance on a disk source, no search paths, the default
    // writable folder; read counts cleared.
    static void resetForTests();

    FileUtils();
    virtual ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    virtual bool init() { return true; }

    // Empty for absent or refused files. The base versions read the source
    // directly and never call each other, so an override can call either.
    virtual std::string readText(const std::string& path);
    virtual Data readBytes(const std::string& path);

    // True for a file, not a folder.
    bool exists(const std::string& path) const;
    // The resolved path of a file or folder, or empty.
    std::string fullPath(const std::string& path) const;
    static bool isAbsolutePath(const std::string& path);
    // A name that stays inside the folder it is taken from: not empty, not
    // absolute, no ".." component, no backslash, no NUL.
    static bool isSafeRelativePath(const std::string& path);

    // Each entry gets a trailing "/"; relative ones are taken from the working
    // folder at the time of the call. Duplicates and entries with a NUL are dropped.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }

    // Ends with "/". Without a setting it is a fresh temporary folder, made
    // on first use and removed by resetForTests or at exit.
    std::string getWritablePath() const;
    // Empty restores the default; a relative path is taken from the working
    // folder. The host sets it at start-up, so this is where temporary files
    // of writes that never finished (a killed process) are removed from it.
    bool setWritablePath(const std::string& path);

    bool writeBytes(const std::string& path, const Data& bytes);
    bool writeText(const std::string& path, const std::string& text);
    bool removeFile(const std::string& path);
    bool createDirectory(const std::string& path);
    bool isDirectory(const std::string& path) const;

    // Null restores a disk source.
    void setFileSource(std::shared_ptr<FileSource> source);
    std::shared_ptr<FileSource> getFileSource() const { return _source; }

private:
    std::string resolve(const std::string& path) const;
    bool checkWritable(const std::string& path, const char* operation) const;
    bool readFromSource(const std::string& path, Data& out) const;

    std::shared_ptr<FileSource> _source;
    std::vector<std::string> _searchPaths;
    std::string _writablePath;
};

namespace test {

// Successful reads of a file through FileUtils since the last reset. A
// relative path is resolved first, so either form of the name works.
int fileReadCount(const std::string& path);
void clearFileReadCounts();

} // namespace test
} // namespace eng
