/*
 * Keeps the sale campaigns from the server in _campaigns, by pay id, and the purchase flags in
 * _bought, by cleaned campaign name. A reply goes through prasePayInfo, which checks and adds the
 * campaigns, and then image downloads are queued for those not yet on disk. pickOffer joins both
 * maps with today's date and the gold shop. load has to run before recordBought, because save
 * rewrites the whole stored text from _bought.
 */
#include "profile/ExtraSystem.h"

#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/Log.h"
#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "profile/net/Http.h"
#include "profile/net/NetAddress.h"
#include "profile/net/Picture.h"
#include "profile/net/SDKConfig.h"
#include "veskCore/component/JsonUtils.h"
#include "veskCore/component/Tools.h"

namespace {

// Accepts JSON strings only, so an id sent as a bare number makes the read fail. On failure the
// output keeps its old value.
bool readTextMember(const rapidjson::Value& object, const char* key, std::string& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// A title names files, so nothing in it may read as a path.
bool acceptableTitle(const std::string& title) {
    // The limit counts bytes, not characters. The last test refuses a title of which safeName
    // leaves nothing.
    return !title.empty() && title.size() <= ExtraSystem::kMaxTitleBytes &&
           title.find_first_of("/\\") == std::string::npos && title.find("..") == std::string::npos &&
           !Picture::safeName(title).empty();
}

bool flagOf(const std::string& text) { return !(text.empty() || text == "0" || text == "false"); }

bool hasShopItem(int32_t payId) {
    const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDGoldShop>();
    // The lookup hands back an item rather than a pointer, so its own pay id is compared to tell a
    // real match from a miss.
    return table && payId != 0 && table->GetShopItemDataWithPayId(payId).payId == payId;
}

} // namespace

void ExtraSystem::loadAllExtaData() {
    load();
    loadPaymentData();
}

// Reads the text written by save, such as "Sale7-1,Gift9-0,", back into flags. Old flags are
// dropped first, entries with fewer than two parts are skipped, and reading stops after
// kMaxSavedEntries entries, skipped ones included.
void ExtraSystem::load() {
    _bought.clear();
    const std::string text = eng::UserStore::instance()->getString(kSaveKey, "");
    std::size_t seen = 0;
    for (const std::string& entry : qk::Tools::split(text, ",")) {
        if (seen++ >= kMaxSavedEntries) break;
        const std::vector<std::string> parts = qk::Tools::split(entry, "-");
        if (parts.size() < 2) continue;
        _bought[parts[0]] = flagOf(parts[1]);
    }
}

void ExtraSystem::save() const {
    std::string text;
    for (const auto& [name, flag] : _bought) text += name + "-" + (flag ? "1" : "0") + ",";
    eng::UserStore::instance()->setString(kSaveKey, text);
}

void ExtraSystem::loadPaymentData() {
    if (SDKConfig::serverUrl.empty()) return;
    using NetAddress::percentEncode;
    const std::string body = "&appid=" + percentEncode(SDKConfig::appid) + "&lid=" + std::to_string(kListId) +
                             "&version=" + percentEncode(SDKConfig::version);
    Http::request(eng::HttpRequest::Type::Post, SDKConfig::serverUrl + kPath, body, "ExtraSystem::loadPaymentData",
                  [](eng::HttpClient*, eng::HttpResponse* response) {
                      if (!response || response->getResponseCode() != 200) return;
                      const eng::Data& data = response->getResponseData();
                      // The size is checked before the bytes are copied into a string. The
                      // singleton may be gone by the time the reply arrives, hence hasInstance
                      // before getInstance.
                      if (data.empty() || data.size() > kMaxReplyBytes || !hasInstance()) return;
                      getInstance()->prasePayInfo(response->getResponseDataString());
                  });
}

// Adds to the campaigns already held and never clears them. A malformed element is skipped by
// itself, while a reply without a "data" array changes nothing.
void ExtraSystem::prasePayInfo(const std::string& reply) {
    rapidjson::Document doc;
    if (reply.size() > kMaxReplyBytes || !rapidjson::Utils::read(reply, doc) || !doc.IsObject()) return;
    auto data = doc.FindMember("data");
    if (data == doc.MemberEnd() || !data->value.IsArray()) return;
    for (const rapidjson::Value& element : data->value.GetArray()) {
        // Counts the campaigns from earlier replies too, so the limit holds for the whole map.
        if (_campaigns.size() >= kMaxCampaigns) break;
        if (!element.IsObject()) continue;
        std::string cgid, title, saedate;
        PayInfo info;
        auto goods = element.FindMember("goods");
        if (goods == element.MemberEnd() || !goods->value.IsArray() || !readTextMember(element, "cgid", cgid) ||
            !readTextMember(element, "imgurl", info.imgUrl) || !readTextMember(element, "saedate", saedate) ||
            !readTextMember(element, "atitle", title)) {
            continue;
        }
        if (!StoredList::parseWholeInt(cgid, info.payId) || info.payId <= 0 || !acceptableTitle(title)) {
            eng::logAt(eng::LogLevel::Warning, "qk", "ExtraSystem: a campaign with a bad id or title is refused");
            continue;
        }
        // The first entry for a pay id wins, both within one reply and across replies.
        if (_campaigns.count(info.payId)) continue;
        info.name = title + std::to_string(info.payId);
        const std::vector<int> days = praseDate(saedate);
        // Without two dates both days stay 0.
        if (days.size() >= 2) {
            info.firstDay = days[0];
            info.lastDay = days[1];
        }
        for (const rapidjson::Value& good : goods->value.GetArray()) {
            if (info.goods.size() >= kMaxGoods) break;
            std::string id, num;
            int32_t itemId = 0, count = 0;
            // Ids and counts must be strings holding whole numbers; a bad item is left out and the
            // campaign is kept without it.
            if (!good.IsObject() || !readTextMember(good, "goods_id", id) || !readTextMember(good, "goods_num", num) ||
                !StoredList::parseWholeInt(id, itemId) || !StoredList::parseWholeInt(num, count)) {
                continue;
            }
            info.goods.emplace_back(itemId, count);
        }
        _campaigns.emplace(info.payId, std::move(info));
    }
    // The downloads start from a queued function, which may run after the singleton has gone, so
    // it checks again.
    qk::Tools::pushFunctionToVelaThread([] {
        if (hasInstance()) getInstance()->downloadImages();
    });
}

void ExtraSystem::downloadImages() {
    for (const auto& [id, info] : _campaigns) {
        const std::string path = imagePath(info);
        // A stored image is not fetched again, which makes repeated calls cheap.
        if (info.imgUrl.empty() || path.empty() || Picture::isStored(path)) continue;
        const std::string key = imageKey(info);
        // The path and key are captured by value because the reply comes after this loop has moved
        // on. The texture is added only once the file has been stored.
        Picture::download(info.imgUrl, "ExtraSystem::downloadImage", Http::kConnectTimeout,
                          [path, key](const eng::Data& bytes, const std::string&) {
                              if (!Picture::store(path, bytes)) return;
                              Picture::addTexture(bytes, key);
                          });
    }
}

// Turns "2024/3/5 00:00-2024/3/9 23:59" into two day numbers, first and last. Fewer than two
// pieces give an empty list, and pieces after the second are ignored.
std::vector<int> ExtraSystem::praseDate(const std::string& text) {
    std::vector<int> days;
    const std::vector<std::string> pieces = qk::Tools::split(text, "-");
    if (pieces.size() < 2) return days;
    for (const std::string& piece : pieces) {
        if (days.size() >= 2) break;
        days.push_back(stringToDateDays(piece));
    }
    return days;
}

// Drops the time after the space and returns 0 for text it cannot read as a date.
int ExtraSystem::stringToDateDays(const std::string& text) {
    const std::vector<std::string> parts = qk::Tools::split(text, " ");
    if (parts.empty()) return 0;
    const std::vector<std::string> ymd = qk::Tools::split(parts[0], "/");
    if (ymd.size() < 3) return 0;
    int32_t y = 0, m = 0, d = 0;
    using StoredList::parseWholeInt;
    if (!parseWholeInt(ymd[0], y) || !parseWholeInt(ymd[1], m) || !parseWholeInt(ymd[2], d)) return 0;
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    // getDays takes years since 1900 and months from 0, so 2024/3/5 is passed as 124, 2, 5.
    return qk::Tools::getDays(y - 1900, m - 1, d);
}

bool ExtraSystem::checkIsBetweenDate(const PayInfo& info) const {
    const int today = qk::Tools::getDays();
    // Both ends count, so a campaign with equal first and last days is on sale for that one day.
    return info.firstDay <= today && today <= info.lastDay;
}

bool ExtraSystem::checkIsCanBeBuy(const PayInfo& info) const {
    if (!checkIsBetweenDate(info)) return false;
    auto it = _bought.find(Picture::safeName(info.name));
    // A campaign with no saved entry counts as not bought.
    return it == _bought.end() || !it->second;
}

// The result points into _campaigns, where later insertions do not move it; it is null when
// nothing qualifies.
const ExtraSystem::PayInfo* ExtraSystem::pickOffer() const {
    for (const auto& [id, info] : _campaigns) {
        if (checkIsCanBeBuy(info) && hasShopItem(info.payId)) return &info;
    }
    return nullptr;
}

void ExtraSystem::recordBought(int32_t payId) {
    auto it = _campaigns.find(payId);
    if (it == _campaigns.end()) return;
    // The key must be built just as in checkIsCanBeBuy, or the purchase would not be found again.
    _bought[Picture::safeName(it->second.name)] = true;
    save();
}

// The name already ends in the pay id and gets it once more here: title "Sale" with id 7 has the
// name "Sale7" and the image key "Sale77". The purchase flag uses the name alone, so the two keys
// differ.
std::string ExtraSystem::imageKey(const PayInfo& info) { return Picture::safeName(info.name + std::to_string(info.payId)); }

std::string ExtraSystem::imagePath(const PayInfo& info) { return Picture::pathFor(imageKey(info)); }
