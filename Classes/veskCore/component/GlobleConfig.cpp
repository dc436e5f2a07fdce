/*
 * Keeps the design size with its derived centre, and builds asset paths by putting a name into a
 * fixed pattern. The path methods only form strings; they do not check that the file exists.
 */
#include "veskCore/component/GlobleConfig.h"

#include "veskCore/component/FileEncryptManager.h"

namespace qk {

namespace {

// Each pattern holds one "%s".
std::string format(const char* pattern, const std::string& name) {
    std::string out(pattern);
    const std::size_t at = out.find("%s");
    // "ANIMATION/%s.actor" with "hero" gives "ANIMATION/hero.actor". The name is inserted as plain
    // text, so a percent sign in it has no special meaning.
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

} // namespace

void GlobleConfig::setDesignResolutionSize(const eng::Size& size) {
    FileEncryptManager::getInstance()->active();
    _designSize = size;
    // Stored, not computed on demand, so it must change together with _designSize.
    _designCenter = eng::Vec2(size.width / 2, size.height / 2);
}

std::string GlobleConfig::getAnimationImagePath(const std::string& name) const { return format("vfs/%s", name); }
std::string GlobleConfig::getAnimationDataPath(const std::string& name) const {
    return format("ANIMATION/%s.actor", name);
}
std::string GlobleConfig::getSpineAnimationDataPath(const std::string& name) const {
    return format("ANIMATION/%s.sp", name);
}
std::string GlobleConfig::getSceneDataPath(const std::string& name) const { return format("Scene/%s.sc", name); }
std::string GlobleConfig::getSpineJsonDataPath(const std::string& name) const {
    return format("EFFECT/%s.json", name);
}
std::string GlobleConfig::getSpineAtlasDataPath(const std::string& name) const {
    return format("EFFECT/%s.atlas", name);
}

} // namespace qk
