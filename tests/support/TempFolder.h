#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the test temporary folder (or under root), removed with
// everything in it. path() ends with "/"; it is empty when the folder could not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "test", std::string root = std::string()) {
        if (root.empty()) root = testing::TempDir();
        if (root.empty() || root.back() != '/') root += '/';
        std::string pattern = root + prefix + "-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) _path = std::string(buf.data()) + "/";
    }
    ~TempFolder() {
        if (!_path.empty()) ::nftw(_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return _path; }

private:
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
    std::string _path;
};

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
