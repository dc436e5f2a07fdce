/*
 * Moves a player's progress between the device and the game server under a Facebook user id.
 * pullUserData fetches the cloud copy as JSON text, parseUserDefaultInfo turns such text into a
 * checked CloudDataKit, and syncCloudToLocal writes a kit over the local data. pushUserData sends
 * a snapshot the other way, but not while the stored conflict flag is set. Each call that takes a
 * user text passes it through parseUserInfo first, so a bad id stops it before any request.
 */
#include "profile/FBLogic.h"

#include <rapidjson/document.h>

#include "eng/Log.h"
#include "eng/UserStore.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/net/NetAddress.h"
#include "profile/net/Picture.h"
#include "profile/net/SDKConfig.h"
#include "profile/StoredList.h"
#include "veskCore/component/JsonUtils.h"

namespace {

constexpr int kMaxStars = 3;
// The old format's "Item_" numbers that are boosters.
constexpr struct {
    // Maps an old item number to a booster id: the value of "Item_11" ends up in props[7].
    int item;
    int prop;
} kOldItems[] = {{1, 1}, {2, 2}, {3, 3}, {11, 7}, {12, 5}, {13, 6}};
// The loop runs over "Item_0" to "Item_15"; numbers that are neither gold, the legacy value nor in
// the table are read and ignored.
constexpr int kOldItemCount = 16;
constexpr int kOldGoldItem = 0;
constexpr int kOldLegacyItem = 15;
constexpr std::size_t kMaxStarLevels = 100000;

// The valid ids form two ranges, 1 to 7 and 14 to 18; props with other ids are dropped from a kit.
bool isBooster(int id) { return (id >= 1 && id <= 7) || (id >= 14 && id <= 18); }

// When the read fails, the map keeps what it had.
void readMap(const rapidjson::Value& object, const char* key, std::map<int, int>& out) {
    std::string text;
    if (rapidjson::Utils::read(object, key, text)) out = StoredList::parseIntMap(text);
}

// Results of the single reads are ignored on purpose: a missing key leaves the kit's default, and
// the range checks in parseUserDefaultInfo decide afterwards.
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
    // One character per level, starting at level 1: "320" gives level 1 three stars, level 2 two
    // and level 3 none. The cap bounds the map a long text can build.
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
    // erase returns the next valid iterator, so the loop can go on after removing an entry.
    for (auto it = map.begin(); it != map.end();) it = keep(*it) ? std::next(it) : map.erase(it);
}

} // namespace

// Bad top level or gold refuses the whole kit, while bad map entries are only dropped. Text that
// is not a JSON object leaves the kit untouched, but a later refusal leaves it already
// overwritten, so callers must not use it after false.
bool FBLogic::parseUserDefaultInfo(const std::string& text, CloudDataKit& kit) {
    rapidjson::Document document;
    if (!rapidjson::Utils::read(text, document) || !document.IsObject()) return false;
    kit = CloudDataKit();
    // The presence of "UnlockLv" alone selects the old format. Landmarks are read after either
    // one, under the same key.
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
    // Only levels below the top level may hold a landmark: with top level 5, an entry for level 4
    // stays and one for level 5 goes.
    const int32_t top = kit.topLevel;
    dropUnless(kit.goldLandmarks, [top](const std::pair<const int, int>& e) { return e.first < top; });
    return true;
}

namespace {

// Text over kMaxTextBytes is refused rather than cut, and the output is then left alone.
bool readShortText(const rapidjson::Value& object, const char* key, std::string& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() > FBLogic::kMaxTextBytes) {
        return false;
    }
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

} // namespace

// Only the id is required; a missing or overlong name or picture just stays empty. The result is
// built in a local, so info changes only on success.
bool FBLogic::parseUserInfo(const std::string& text, FBInfo& info) {
    rapidjson::Document doc;
    if (text.empty() || text.size() > kMaxUserBytes || !rapidjson::Utils::read(text, doc) || !doc.IsObject()) return false;
    FBInfo read;
    // The id becomes a file name in iconPath, so it must pass safeName unchanged. Cleaning it
    // instead could let two users share one file.
    if (!readShortText(doc, "id", read.id) || read.id.empty() || read.id.size() > kMaxIdBytes ||
        Picture::safeName(read.id) != read.id) {
        return false;
    }
    readShortText(doc, "name", read.name);
    readShortText(doc, "picture", read.picture);
    info = std::move(read);
    return true;
}

void FBLogic::send(const std::string& url, const std::string& body, Http::Reply reply) {
    Http::request(eng::HttpRequest::Type::Post, url, body, "FBLogic::send", std::move(reply), 5);
}

bool FBLogic::isConflictOpen() { return eng::UserStore::instance()->getBool(kConflictKey, false); }

// Closing removes the key instead of storing false, and isConflictOpen reads a missing key as
// closed.
void FBLogic::setConflictOpen(bool open) {
    if (open) {
        eng::UserStore::instance()->setBool(kConflictKey, true);
    } else if (eng::UserStore::instance()->has(kConflictKey)) {
        eng::UserStore::instance()->remove(kConflictKey);
    }
}

// The callback may be empty. On a refusal it is called with false before this function returns,
// otherwise when the reply arrives.
void FBLogic::pushUserData(const std::string& user, const std::string& snapshot, PushResult result) {
    FBInfo info;
    if (!parseUserInfo(user, info) || isConflictOpen() || SDKConfig::serverUrl.empty()) {
        if (isConflictOpen()) eng::log("FBLogic: a cloud conflict is open; nothing pushed");
        if (result) result(false);
        return;
    }
    using NetAddress::percentEncode;
    send(SDKConfig::serverUrl + kPushPath,
         "&appid=" + percentEncode(SDKConfig::appid) + "&uid=" + percentEncode(info.id) +
             "&udata=" + percentEncode(snapshot),
         [result](eng::HttpClient*, eng::HttpResponse* response) {
             if (!result) return;
             rapidjson::Document doc;
             int status = 0;
             // The order matters: the response is tested for null first and its size before the
             // body is copied and parsed. A missing status stays 0 and so counts as failure.
             const bool ok = response && response->getResponseCode() == 200 &&
                             response->getResponseData().size() <= kMaxReplyBytes &&
                             rapidjson::Utils::read(response->getResponseDataString(), doc) && doc.IsObject() &&
                             rapidjson::Utils::read(doc, "status", status) && status == 1;
             result(ok);
         });
}

// Tells three outcomes apart: true with text is a cloud copy, true with empty text means the
// server answered but has no data, and false is a failure. Unlike a push, a pull is allowed while
// a conflict is open.
void FBLogic::pullUserData(const std::string& user, const std::string& tag, PullResult result) {
    FBInfo info;
    if (!parseUserInfo(user, info) || SDKConfig::serverUrl.empty()) {
        if (result) result(false, std::string());
        return;
    }
    using NetAddress::percentEncode;
    Http::send(SDKConfig::serverUrl + kPullPath,
               "&appid=" + percentEncode(SDKConfig::appid) + "&uid=" + percentEncode(info.id), tag,
               [result](eng::HttpClient*, eng::HttpResponse* response) {
                   const long code = response ? response->getResponseCode() : -1;
                   eng::log("ServerFunction pullUserDefaultData %ld  e: %.256s", code,
                            response ? response->getErrorBuffer().c_str() : "");
                   if (!result) return;
                   rapidjson::Document doc;
                   // With no response the code is -1, so the first test ends the chain before
                   // response is used.
                   if (code != 200 || response->getResponseData().size() > kMaxReplyBytes ||
                       !rapidjson::Utils::read(response->getResponseDataString(), doc) || !doc.IsObject()) {
                       return result(false, std::string());
                   }
                   // Starts at -1 because 0 is a valid answer here; a reply without a status must
                   // not pass as "no data".
                   int status = -1;
                   rapidjson::Utils::read(doc, "status", status);
                   auto data = doc.FindMember("data");
                   if (status == 1 && data != doc.MemberEnd() && data->value.IsObject()) {
                       std::string text;
                       rapidjson::Utils::write(text, data->value);
                       return result(true, text);
                   }
                   // Status 0 reports success with empty text. Status 1 without a data object
                   // lands here too and reports failure.
                   result(status == 0, std::string());
               });
}

std::string FBLogic::iconPath(const std::string& userId) { return Picture::pathFor(userId); }

void FBLogic::downloadFBIcon(const std::string& user) {
    FBInfo info;
    if (!parseUserInfo(user, info) || info.picture.empty()) return;
    // The path is worked out now and captured by value, since info is gone when the picture
    // arrives.
    const std::string path = iconPath(info.id);
    Picture::download(info.picture, "FBLogic::downloadFBIcon", kPictureConnectTimeout,
                      [path](const eng::Data& bytes, const std::string&) { Picture::store(path, bytes); });
}

// Overwrites local progress without checking the kit, so pass only one that parseUserDefaultInfo
// accepted.
void FBLogic::syncCloudToLocal(const CloudDataKit& kit) {
    UserManager* user = UserManager::getInstance();
    user->setTopLevelId(kit.topLevel);
    user->setGolds(kit.golds);
    // Clearing comes first because the loop sets only the boosters in the kit; others would
    // otherwise keep their local counts.
    user->clearUserProps();
    for (const auto& [id, count] : kit.props) user->setUserPropNumber(id, count);
    user->setUserStarsMap(kit.stars);
    if (!kit.goldLandmarks.empty()) {
        user->getUserRef()->setUserGoldLandmarkMap(kit.goldLandmarks);
        return;
    }
    // No landmarks came with the kit, so each level below the top one is given the value 1: top
    // level 4 fills levels 1, 2 and 3. At top level 1 there is nothing to fill.
    if (kit.topLevel <= 1) return;
    std::map<int, int> filled;
    for (int level = 1; level < kit.topLevel; ++level) filled[level] = 1;
    user->getUserRef()->setUserGoldLandmarkMap(filled);
    // The snapshot is built after all the setters, so it includes the filled landmarks.
    // pushUserData refuses while a conflict is open, so the flag must be cleared before this call
    // for the push to go out.
    pushUserData(VelaSDK::me(), user->buildUserDefaultInfoJson(), PushResult());
}
