/*
 * Loads the scene catalogue and answers lookups by id, file name or full image path. The lists are
 * parsed into a scratch object and moved into the members only when the whole stream has been
 * read, after which the name, compact and additive indexes are derived from them. Those indexes
 * hold positions in the lists, so lists and indexes must be replaced together. Clip texture paths
 * are the exception: they are worked out on request and remembered until the next load or clear().
 */
#include "veskCore/component/editorData/SceneCommonDataManager.h"

#include <utility>

#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

const std::string kCantFind = "__cantFind__";
const std::string kEmpty;

// The smallest record of each list, so a count that cannot fit is refused before anything is reserved.
constexpr std::size_t kMinClassBytes = 6;
// Four names, each at least its 2-byte length.
constexpr std::size_t kMinSceneBytes = 8;
// An empty name (2 bytes) and the additive flag (1 byte).
constexpr std::size_t kMinImageBytes = 3;

} // namespace

bool SceneCommonDataManager::initWithFile(const std::string& fileName) {
    return loadPackedFile(fileName, [this](InputStream& stream) { return initWithStream(stream); });
}

bool SceneCommonDataManager::initWithStream(InputStream& stream) {
    // Clearing first means that every early return below leaves the catalogue empty instead of
    // holding the previous load.
    clear();
    if (stream.invalid()) return false;
    SceneCommonDataManager read;
    for (int16_t& value : read._header) value = stream.ReadJInt16();
    const int classes = stream.ReadJInt16();
    if (!stream.canHold(classes, kMinClassBytes)) return false;
    read._classes.resize(static_cast<std::size_t>(classes));
    for (AnimationClass& c : read._classes) {
        c.flag = stream.ReadBool();
        c.resType = stream.ReadInt8();
        c.value2 = stream.ReadInt8();
        c.value3 = stream.ReadInt8();
        c.fileName = stream.ReadStringUTF8();
    }
    const int scenes = stream.ReadJInt16();
    if (!stream.canHold(scenes, kMinSceneBytes)) return false;
    read._scenes.resize(static_cast<std::size_t>(scenes));
    for (auto& names : read._scenes) {
        for (std::string& name : names) name = stream.ReadStringUTF8();
    }
    const int images = stream.ReadJInt16();
    if (!stream.canHold(images, kMinImageBytes)) return false;
    read._images.resize(static_cast<std::size_t>(images));
    for (Image& image : read._images) {
        image.name = stream.ReadStringUTF8();
        image.additive = stream.ReadBool();
    }
    // The single reads above, such as the header, are not checked one by one; running past the end
    // shows up here, before anything is published.
    if (stream.overran()) return false;

    _header = read._header;
    _classes = std::move(read._classes);
    _scenes = std::move(read._scenes);
    _images = std::move(read._images);
    for (std::size_t id = 0; id < _classes.size(); ++id) {
        // emplace does not overwrite, so when two classes share a file name the lower id wins the
        // reverse lookup.
        _classByName.emplace(_classes[id].fileName, static_cast<int>(id));
        // With flags true, false, true the list becomes 0, 2, so class 2 has compact number 1.
        if (_classes[id].flag) _compact.push_back(static_cast<int>(id));
    }
    const GlobleConfig* config = GlobleConfig::getInstance();
    for (std::size_t k = 0; k < _images.size(); ++k) {
        // Keyed by the resolved path, not the bare name, because isImageNeedBlendAdditive() is
        // asked with full paths. The configuration must therefore be able to resolve image paths
        // before this load runs.
        if (_images[k].additive) _additive.emplace(config->getAnimationImagePath(_images[k].name), static_cast<int>(k));
    }
    return true;
}

void SceneCommonDataManager::clear() {
    _header = {};
    _classes.clear();
    _classByName.clear();
    _compact.clear();
    _scenes.clear();
    _images.clear();
    _additive.clear();
    _imageMasks.clear();
    _clipTexturePaths.clear();
}

const std::string& SceneCommonDataManager::getAniFileNameByClassID(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= _classes.size()) return kCantFind;
    return _classes[static_cast<std::size_t>(id)].fileName;
}

int SceneCommonDataManager::getClassIDByAniFileName(const std::string& name) const {
    auto it = _classByName.find(name);
    return it == _classByName.end() ? -1 : it->second;
}

const std::string& SceneCommonDataManager::getSceneFileNameBySceneID(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= _scenes.size()) return kEmpty;
    // Of a scene's four names, the first is its file name.
    return _scenes[static_cast<std::size_t>(id)][0];
}

bool SceneCommonDataManager::isImageNeedBlendAdditive(const std::string& fullPath) const {
    return _additive.count(fullPath) != 0;
}

int SceneCommonDataManager::getImageMaskByName(const std::string& fullPath) const {
    auto it = _imageMasks.find(fullPath);
    return it == _imageMasks.end() ? -1 : it->second;
}

// Resolves the path once per name and then serves the stored string. The returned reference stays
// valid while other names are added, since map nodes do not move, but ends with clear() or a
// reload.
const std::string& SceneCommonDataManager::getClipAnimationTextureFullPath(const std::string& name) {
    auto it = _clipTexturePaths.find(name);
    if (it == _clipTexturePaths.end())
        it = _clipTexturePaths.emplace(name, GlobleConfig::getInstance()->getAnimationImagePath(name)).first;
    return it->second;
}

// Tells whether the path was already resolved by getClipAnimationTextureFullPath(); it does not
// look for the texture on disk.
bool SceneCommonDataManager::isClipAnimationTextureFullPathExist(const std::string& name) const {
    return _clipTexturePaths.count(name) != 0;
}

} // namespace qk
