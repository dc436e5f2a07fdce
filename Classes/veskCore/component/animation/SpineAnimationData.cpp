/*
 * Loads a skeleton with its atlas and optional action list, then answers lookups on the result.
 * createWithFileName settles which atlas to use, then builds the atlas, the attachment loader and
 * the skeleton data in that order, because each needs the one before. The parsed action list goes
 * through setActions, which fills the maps the lookups read. Without a usable list the skeleton
 * still loads, but it has no named actions or boxes. The atlas map is static, so one reading of it
 * serves every skeleton.
 */
#include "veskCore/component/animation/SpineAnimationData.h"

#include <new>

#include "eng/FileUtils.h"
#include "skel/Atlas.h"
#include "skel/AtlasAttachmentLoader.h"
#include "skel/SkeletonData.h"
#include "skel/SkeletonJson.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AnimationData.h"

namespace qk {

namespace {

const char* const kAtlasMapFile = "EFFECT/atlas.map";

bool fileExists(const std::string& path) { return eng::FileUtils::instance()->exists(path); }

} // namespace

std::map<std::string, std::string> SpineAnimationData::ATLAS_MAP;

bool SpineActionList::read(InputStream& stream) {
    actions.clear();
    // Each group and entry takes at least its length fields.
    const int groups = stream.ReadJInt16();
    if (!stream.canHold(groups, 4)) return false;
    for (int g = 0; g < groups && stream.valid(); ++g) {
        // The group and entry values are discarded, but they must be read so that the stream
        // stands at the action count.
        stream.ReadStringUTF8();
        const int entries = stream.ReadJInt16();
        if (!stream.canHold(entries, 4)) return false;
        for (int e = 0; e < entries && stream.valid(); ++e) {
            stream.ReadStringUTF8();
            stream.ReadJInt16();
        }
    }
    const int count = stream.ReadJInt16();
    // Testing the count at 18 bytes an action before the resize keeps a corrupt count from
    // allocating a huge list; 100 actions must have 1800 bytes behind them.
    if (!stream.valid() || !stream.canHold(count, 18)) return false;
    actions.resize(static_cast<std::size_t>(count));
    for (Action& action : actions) {
        action.name = stream.ReadStringUTF8();
        action.attackBox = AnimationData::readBox(stream);
        action.collisionBox = AnimationData::readBox(stream);
    }
    if (stream.valid()) return true;
    // A stream that fails midway leaves some actions filled and the rest at defaults, so the whole
    // list is dropped.
    actions.clear();
    return false;
}

std::shared_ptr<SpineAnimationData> SpineAnimationData::createWithFileName(const std::string& name) {
    const GlobleConfig* config = GlobleConfig::getInstance();
    const std::string jsonPath = config->getSpineJsonDataPath(name);
    if (!fileExists(jsonPath)) return nullptr;
    std::string atlasPath = config->getSpineAtlasDataPath(name);
    // A skeleton's own atlas file wins; the shared map is consulted only when that file is absent.
    if (!fileExists(atlasPath)) atlasPath = findAtlas(name);
    if (atlasPath.empty()) return nullptr;

    // The private constructor rules out make_shared. From here on, an early return lets the
    // shared_ptr destroy whatever has been built so far.
    std::shared_ptr<SpineAnimationData> data(new (std::nothrow) SpineAnimationData());
    if (!data) return nullptr;
    data->_atlas.reset(skel::Atlas::load(atlasPath));
    if (!data->_atlas) return nullptr;
    data->_loader.reset(new (std::nothrow) skel::AtlasAttachmentLoader(data->_atlas.get()));
    if (!data->_loader) return nullptr;
    skel::SkeletonJson reader(data->_loader.get());
    data->_data.reset(reader.readSkeletonDataFile(jsonPath, 1.0f));
    if (!data->_data) return nullptr;
    data->_jsonPath = jsonPath;

    const std::string listPath = config->getSpineAnimationDataPath(name);
    if (fileExists(listPath)) {
        const eng::Data bytes = eng::FileUtils::instance()->readBytes(listPath);
        InputStream stream(bytes.data(), bytes.size());
        SpineActionList list;
        // A list that is empty or malformed is ignored rather than failing the load, just like a
        // missing one.
        if (!bytes.empty() && list.read(stream)) data->setActions(list);
    }
    return data;
}

SpineAnimationData::~SpineAnimationData() {
    // The data's attachments point into the atlas.
    _data.reset();
    _loader.reset();
    _atlas.reset();
}

// Repeated names are resolved differently per map. For "run", "hit", "run", indexes 0 and 2 both
// give "run", but emplace keeps the first index, so looking up "run" gives 0, while its boxes are
// those of the last entry.
void SpineAnimationData::setActions(const SpineActionList& list) {
    for (std::size_t i = 0; i < list.actions.size(); ++i) {
        const SpineActionList::Action& action = list.actions[i];
        _actionNames[static_cast<int>(i)] = action.name;
        _actionIndexes.emplace(action.name, static_cast<int>(i));
        _attackBoxes[action.name] = action.attackBox;
        _collisionBoxes[action.name] = action.collisionBox;
    }
}

const std::string& SpineAnimationData::getActionNameByIndex(int index) const {
    // The result is a reference, so the fallback has to be a static object rather than a
    // temporary.
    static const std::string kNone;
    auto it = _actionNames.find(index);
    return it == _actionNames.end() ? kNone : it->second;
}

int SpineAnimationData::getActionIndexByName(const std::string& name) const {
    auto it = _actionIndexes.find(name);
    return it == _actionIndexes.end() ? -1 : it->second;
}

bool SpineAnimationData::hasAnimation(const std::string& name) const {
    return _data && _data->findAnimation(name) != nullptr;
}

eng::Rect SpineAnimationData::getAttackBox(const std::string& action, int) const {
    auto it = _attackBoxes.find(action);
    return it == _attackBoxes.end() ? eng::Rect() : it->second;
}

eng::Rect SpineAnimationData::getCollisionBox(const std::string& action, int) const {
    auto it = _collisionBoxes.find(action);
    return it == _collisionBoxes.end() ? eng::Rect() : it->second;
}

void SpineAnimationData::loadAtlasMap() {
    if (!ATLAS_MAP.empty()) return;
    std::string text = fileExists(kAtlasMapFile) ? eng::FileUtils::instance()->readText(kAtlasMapFile) : "";
    std::string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        unified += text[i];
    }
    for (const std::string& line : Tools::split(unified, "\n")) {
        // A line has the form atlas:skeleton,skeleton. "fx:cat,dog" maps both cat and dog to fx; a
        // line without a colon is skipped, and a skeleton named again later takes the later atlas.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string atlas = line.substr(0, colon);
        for (const std::string& skeleton : Tools::split(line.substr(colon + 1), ",")) {
            if (!skeleton.empty()) ATLAS_MAP[skeleton] = atlas;
        }
    }
    if (ATLAS_MAP.empty()) ATLAS_MAP.emplace("", "");
}

std::string SpineAnimationData::findAtlas(const std::string& name) {
    loadAtlasMap();
    auto it = ATLAS_MAP.find(name);
    if (it == ATLAS_MAP.end() || name.empty()) return {};
    const std::string path = GlobleConfig::getInstance()->getSpineAtlasDataPath(it->second);
    return fileExists(path) ? path : std::string();
}

} // namespace qk
