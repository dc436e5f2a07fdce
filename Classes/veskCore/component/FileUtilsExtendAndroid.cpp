/*
 * Decides on each read whether a file is assembled by FileEncryptManager or read as it is, by
 * checking for its companion.
 */
#include "veskCore/component/FileUtilsExtendAndroid.h"

#include "veskCore/component/FileEncryptManager.h"

namespace qk {

namespace {
const char* const kCompanionExtension = ".meta";
}

bool FileUtilsExtendAndroid::hasCompanion(const std::string& path) const {
    // An empty path is ruled out first, or the check would look for a file named just ".meta".
    return !path.empty() && exists(path + kCompanionExtension);
}

std::string FileUtilsExtendAndroid::readText(const std::string& path) {
    if (hasCompanion(path)) return FileEncryptManager::getInstance()->getUnencryptString(path + kCompanionExtension);
    // The qualified call runs the base class's read instead of calling this override again.
    return eng::FileUtils::readText(path);
}

eng::Data FileUtilsExtendAndroid::readBytes(const std::string& path) {
    if (hasCompanion(path)) return FileEncryptManager::getInstance()->getUnencryptData(path + kCompanionExtension);
    return eng::FileUtils::readBytes(path);
}

} // namespace qk
