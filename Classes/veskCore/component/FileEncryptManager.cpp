#include "veskCore/component/FileEncryptManager.h"

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/FileUtilsExtendAndroid.h"
#include "veskCore/component/InputStream.h"

namespace qk {

// A companion "<asset>.meta" holds three scrambled strings (see
// InputStream::ReadEncryptStringUTF8): the first piece's name, the second
// piece's name, and the first piece's one-byte XOR key as a one-byte string.
// Names are relative to the asset root. Anything after them is ignored.

namespace {

// The engine's own read: a piece or a companion is never itself assembled,
// so companions cannot send the layer round in circles.
eng::Data readUnchanged(const std::string& name) { return eng::FileUtils::instance()->eng::FileUtils::readBytes(name); }

} // namespace

bool FileEncryptManager::isSafePieceName(const std::string& name) {
    return eng::FileUtils::isSafeRelativePath(name);
}

void FileEncryptManager::active() {
    if (_active) return;
    _active = true;
    std::unique_ptr<FileUtilsExtendAndroid> utility =
        _factory ? _factory() : std::unique_ptr<FileUtilsExtendAndroid>(new FileUtilsExtendAndroid());
    if (!utility || !eng::FileUtils::setInstance(std::move(utility))) {
        eng::logAt(eng::LogLevel::Warning, "qk",
                   "FileEncryptManager: asset layer not installed; files are read unchanged");
    }
}

eng::Data FileEncryptManager::getUnencryptData(const std::string& companionName) {
    eng::Data companion = readUnchanged(companionName);
    if (companion.empty()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "FileEncryptManager: companion %s cannot be read",
                   companionName.c_str());
        return {};
    }
    InputStream stream(companion.data(), companion.size());
    std::string firstName = stream.ReadEncryptStringUTF8();
    std::string secondName = stream.ReadEncryptStringUTF8();
    std::string key = stream.ReadEncryptStringUTF8();
    if (stream.invalid() || key.size() != 1) {
        eng::logAt(eng::LogLevel::Warning, "qk", "FileEncryptManager: companion %s is malformed",
                   companionName.c_str());
        return {};
    }
    for (const std::string* name : {&firstName, &secondName}) {
        if (!isSafePieceName(*name)) {
            // %s stops at a NUL, which is enough to show what was refused.
            eng::logAt(eng::LogLevel::Warning, "qk",
                       "FileEncryptManager: companion %s names a piece outside the assets: %s", companionName.c_str(),
                       name->c_str());
            return {};
        }
    }

    eng::Data first = readUnchanged(firstName);
    eng::Data second = readUnchanged(secondName);
    for (const std::string* name : {&firstName, &secondName}) {
        if (!eng::FileUtils::instance()->exists(*name)) {
            eng::logAt(eng::LogLevel::Warning, "qk", "FileEncryptManager: piece %s of %s cannot be read; left out",
                       name->c_str(), companionName.c_str());
        }
    }

    const auto mask = static_cast<uint8_t>(key[0]);
    eng::Data out;
    out.reserve(first.size() + second.size());
    for (uint8_t b : first) out.push_back(static_cast<uint8_t>(b ^ mask));
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

std::string FileEncryptManager::getUnencryptString(const std::string& companionName) {
    eng::Data bytes = getUnencryptData(companionName);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace qk
