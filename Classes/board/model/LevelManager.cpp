/*
 * Fills a number-to-level table from a JSON array and hands out pointers into it. The file path
 * goes through the text path, which clears the table and builds a Level from each element. Bulk
 * reading doesn't call load(), while a single replacement must pass it before it is stored.
 */
#include "board/model/LevelManager.h"

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/JsonUtils.h"

bool LevelManager::initialize(const std::string& path) {
    if (_initialized) return true;
    // Set before the read, so the file is read at most once, even when that read fails.
    _initialized = true;
    const std::string text = eng::FileUtils::instance()->readText(path);
    if (text.empty()) {
        _levels.clear();
        eng::logAt(eng::LogLevel::Warning, "qk", "LevelManager: the level file %s is missing or empty", path.c_str());
        return false;
    }
    return initializeWithText(text, path);
}

bool LevelManager::initializeWithText(const std::string& text, const std::string& source) {
    // Cleared before parsing, so text that fails to parse leaves an empty table; pointers from
    // get() dangle from here on.
    _levels.clear();
    rapidjson::Document doc;
    if (!rapidjson::Utils::read(text, doc) || !doc.IsArray()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LevelManager: %s is not a JSON list of levels", source.c_str());
        return false;
    }
    std::size_t skipped = 0, repeated = 0, seen = 0;
    for (const rapidjson::Value& element : doc.GetArray()) {
        // Skipped and repeated elements count too: with a limit of 100000, the 100001st element
        // ends the loop.
        if (seen++ >= kMaxLevels) {
            eng::logAt(eng::LogLevel::Warning, "qk", "LevelManager: %s: levels past %zu not read", source.c_str(),
                       kMaxLevels);
            break;
        }
        Level level(element);
        if (!level.valid) {
            ++skipped;
            continue;
        }
        // The first of two equal numbers wins.
        if (!_levels.emplace(level.number, std::move(level)).second) ++repeated;
    }
    if (skipped || repeated)
        eng::logAt(eng::LogLevel::Warning, "qk",
                   "LevelManager: %s: %zu elements without \"totalLevel\" and \"gameData\", %zu repeated numbers",
                   source.c_str(), skipped, repeated);
    // True means the text was an array, even if no level was stored.
    return true;
}

// The pointer refers to the map's own entry, so it survives the insertion of other levels.
Level* LevelManager::get(int number) {
    auto it = _levels.find(number);
    return it == _levels.end() ? nullptr : &it->second;
}

const Level* LevelManager::get(int number) const {
    auto it = _levels.find(number);
    return it == _levels.end() ? nullptr : &it->second;
}

bool LevelManager::replaceLevel(const std::string& version, const std::string& text) {
    rapidjson::Document doc;
    if (!rapidjson::Utils::read(text, doc)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LevelManager::replaceLevel: the level text is no JSON");
        return false;
    }
    Level level(doc);
    // Only a level that loads cleanly replaces one that plays.
    if (!level.valid || !level.load()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LevelManager::replaceLevel: refused %s",
                   level.valid ? level.error.c_str() : "an element without \"totalLevel\" and \"gameData\"");
        return false;
    }
    level.version = version;
    // An existing entry is assigned in place: pointers to it stay valid but now show the new
    // level, and references to its old contents must not be kept.
    _levels[level.number] = std::move(level);
    return true;
}
