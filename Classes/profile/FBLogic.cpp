#include "profile/FBLogic.h"

#include <rapidjson/document.h>

#include "eng/Log.h"
#include "profile/GameData.h"
#include "profile/StoredList.h"
#include "veskCore/component/JsonUtils.h"

namespace {

constexpr int kMaxStars = 3;
// The old format's "Item_" numbers that are boosters.
constexpr struct {
    int item;
    int prop;
} kOldItems[] = {{1, 1}, {2, 2}, {3, 3}, {11, 7}, {12, 5}, {13, 6}};
constexpr int kOldItemCount = 16;
constexpr int kOldGoldItem = 0;
constexpr int kOldLegacyItem = 15;
constexpr std::size_t kMaxStarLevels = 100000;

bool isBooster(int id) { return (id >= 1 && id <= 7) || (id >= 14 && id <= 18); }

void readMap(const rapidjson::Value& object, const char* key, std::map<int, int>& out) {
    std::string text;
    if (rapidjson::Utils::read(object, key, text)) out = StoredList::parseIntMap(text);
}

void readOldFormat(const rapidjson::Value& root, CloudDataKit& kit) {
    rapidjson::Utils::read(root, "UnlockLv", kit.topLevel);
    rapidjson::Utils::read(root, "PrologueLv", kit.prologueLevel);
    rapidjson::Utils::read(root, "FBgift", kit.loginInFBFirstTime);
    for (int n = 0; n < kOldItemCount; ++n) {
        int value = 0;
        if (!rapidjson::Utils::read(root, ("Item_" + std::to_string(n)).c_str(), value)) continue;
        if (n == kOldGoldItem) kit.golds = value;
        if (n == kOldLegacyItem) kit.legacyValue = value;
        for (const auto& item : kOldItems)
            if (item.item == n) kit.props[item.prop] = value;
    }
    std::string stars;
    if (!rapidjson::Utils::read(root, "LvStars", stars)) return;
    for (std::size_t i = 0; i < stars.size() && i < kMaxStarLevels; ++i) {
        // Every level keeps its place; a bad character is dropped below.
        kit.stars[int(i) + 1] = stars[i] - '0';
    }
}

void readNewFormat(const rapidjson::Value& root, CloudDataKit& kit) {
    rapidjson::Utils::read(root, "UserDefault_TopLevelId", kit.topLevel);
    rapidjson::Utils::read(root, "UserDefault_Golds", kit.golds);
    rapidjson::Utils::read(root, "UserDefault_isLoginInFBFirstTime", kit.loginInFBFirstTime);
    readMap(root, "UserDefault_Props", kit.props);
    readMap(root, "UserDefault_Stars", kit.stars);
}

template <class Keep>
void dropUnless(std::map<int, int>& map, Keep keep) {
    for (auto it = map.begin(); it != map.end();) it = keep(*it) ? std::next(it) : map.erase(it);
}

} // namespace

bool FBLogic::parseUserDefaultInfo(const std::string& text, CloudDataKit& kit) {
    rapidjson::Document document;
    if (!rapidjson::Utils::read(text, document) || !document.IsObject()) return false;
    kit = CloudDataKit();
    if (document.HasMember("UnlockLv"))
        readOldFormat(document, kit);
    else
        readNewFormat(document, kit);
    readMap(document, "UserDefault_Golds_Landmark", kit.goldLandmarks);

    const int32_t highest = GameData::getInstance()->maxLevel;
    if (kit.topLevel < 1 || kit.topLevel > highest || kit.golds < 0 || kit.golds > StoredList::kCountCap) {
        eng::log("parseUserDefaultInfo: refused (top level %d of %d, gold %d)", kit.topLevel, highest, kit.golds);
        return false;
    }
    dropUnless(kit.props, [](const std::pair<const int, int>& e) {
        return isBooster(e.first) && e.second >= 0 && e.second <= StoredList::kCountCap;
    });
    dropUnless(kit.stars, [](const std::pair<const int, int>& e) { return e.second >= 0 && e.second <= kMaxStars; });
    const int32_t top = kit.topLevel;
    dropUnless(kit.goldLandmarks, [top](const std::pair<const int, int>& e) { return e.first < top; });
    return true;
}
