#pragma once

#include <string>

#include "eng/FileUtils.h"

namespace qk {

// The engine's file utility with split assets: a file F that has a companion
// F + ".meta" is assembled by FileEncryptManager; any other file is read unchanged.
class FileUtilsExtendAndroid : public eng::FileUtils {
public:
    std::string readText(const std::string& path) override;
    eng::Data readBytes(const std::string& path) override;

private:
    bool hasCompanion(const std::string& path) const;
};

} // namespace qk
