/*
 * Parses a JSON object into one list of file names per kind, which callers then walk or fetch by
 * kind number. Loading appends to what earlier loads left, so clear() has to come first when a
 * config is to be replaced.
 */
#include "veskCore/component/ResourceManager.h"

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/JsonUtils.h"

namespace {

// Indexed by Kind, so the order must follow the enum.
const char* const kKindNames[ResourceManager::kKindCount] = {
    "json", "plist", "xml", "zip", "music", "sound", "sfx", "png", "jpg", "pvr", "skeleton", "texture",
};
// getFiles returns a reference, so its out-of-range answer needs an object that outlives the call.
const std::vector<std::string> kNoFiles;

} // namespace

const char* ResourceManager::kindName(int kind) {
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "";
}

bool ResourceManager::loadResourceConfig(const std::string& path) {
    if (!loadResourceConfigFromText(eng::FileUtils::instance()->readText(path))) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

bool ResourceManager::loadResourceConfigFromText(const std::string& text) {
    rapidjson::Document doc;
    if (!rapidjson::Utils::read(text, doc) || !doc.IsObject()) return false;
    for (int kind = 0; kind < kKindCount; ++kind) {
        auto member = doc.FindMember(kKindNames[kind]);
        // A kind that is absent or not an array is passed over and the load still succeeds.
        if (member == doc.MemberEnd() || !member->value.IsArray()) continue;
        std::vector<std::string>& list = _files[static_cast<std::size_t>(kind)];
        for (const rapidjson::Value& entry : member->value.GetArray()) {
            if (!entry.IsString()) continue;
            // The size includes files from earlier loads, so the limit holds for their sum.
            if (list.size() >= kMaxFilesPerKind) {
                eng::logAt(eng::LogLevel::Warning, "qk", "resourceConfig: more than %zu \"%s\" files; the rest left out",
                           kMaxFilesPerKind, kKindNames[kind]);
                break;
            }
            list.emplace_back(entry.GetString(), entry.GetStringLength());
        }
    }
    return true;
}

void ResourceManager::initFrameLoader(const FrameLoader& loader) const {
    if (!loader) return;
    for (int kind = 0; kind < kKindCount; ++kind) {
        // The loader runs while the list is being iterated, so it must not load or clear this
        // manager's lists.
        for (const std::string& file : _files[static_cast<std::size_t>(kind)]) loader(file, kind);
    }
}

const std::vector<std::string>& ResourceManager::getFiles(int kind) const {
    return kind >= 0 && kind < kKindCount ? _files[static_cast<std::size_t>(kind)] : kNoFiles;
}

void ResourceManager::clear() {
    for (auto& list : _files) list.clear();
}
