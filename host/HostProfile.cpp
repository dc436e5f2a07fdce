/*
 * Loads a JSON object of stored keys into the engine's user store. applyHostProfile reads the file
 * and hands its text to applyHostProfileText, which first checks each member against a fixed table
 * of keys and types and only then writes them in one batch. An unknown key or a wrong type
 * therefore stops the work before the store is touched.
 */
#include "HostProfile.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "eng/UserStore.h"
#include "rapidjson/document.h"

namespace host {

namespace {

// Picks both the JSON type a value must have and the store's setter that writes it.
enum class KeyType { Int, Bool, Text };

// The player's stored keys and their types; lists and maps are stored as text.
const std::vector<std::pair<const char*, KeyType>>& storedKeys() {
    // A key can be set from a profile only if it is listed here, and its type must match the
    // setter the key is to be written with. The list is static because typeOf returns pointers
    // into it.
    static const std::vector<std::pair<const char*, KeyType>> keys = {
        {"UserDefault_TopLevelId", KeyType::Int},
        {"UserDefault_Energy", KeyType::Int},
        {"UserDefault_EnergyUpdateTime", KeyType::Int},
        {"UserDefault_Golds", KeyType::Int},
        {"UserDefault_IsNewPlayer", KeyType::Bool},
        {"UserDefault_isFirstTimeEnterPreDirect", KeyType::Bool},
        {"UserDefault_Score", KeyType::Text},
        {"UserDefault_Stars", KeyType::Text},
        {"UserDefault_Golds_Landmark", KeyType::Text},
        {"UserDefault_EventTopLevelId", KeyType::Text},
        {"UserDefault_IsEventFirstUnlockMap", KeyType::Text},
        {"UserDefault_IsEventGiftGet", KeyType::Text},
        {"UserDefault_NextSignIndate", KeyType::Text},
        {"UserDefault_Day", KeyType::Text},
        {"UserDefault_NotConsumeEnergyBuff", KeyType::Int},
        {"UserDefault_RevivalGiftValueHasBuy", KeyType::Bool},
        {"UserDefault_Signlv", KeyType::Int},
        {"UserDefault_ReviveCount", KeyType::Int},
        {"UserDefault_TodayRevive", KeyType::Bool},
        {"UserDefault_Language", KeyType::Int},
        {"UserDefault_isCanGetDailySignInGift", KeyType::Bool},
        {"UserDefault_isRemoveAd", KeyType::Bool},
        {"UserDefault_nickName", KeyType::Text},
        {"UserDefault_iconName", KeyType::Text},
        {"UserDefault_iconIndex", KeyType::Int},
        {"UserDefault_isLoginInFBFirstTime", KeyType::Bool},
        {"UserDefault_userUUID", KeyType::Int},
        {"UserDefault_Pay_Info", KeyType::Text},
        {"UserDefault_fail_times", KeyType::Int},
        {"LevelFailTimes", KeyType::Int},
        {"FailADTimes", KeyType::Int},
        {"UserDefault_NewVer", KeyType::Text},
        {"NotPopNewVersionTipsTimestamp", KeyType::Int},
        {"DailyEnterTime", KeyType::Int},
        {"DailyLifeVideoWatchCount", KeyType::Int},
        {"IsDisplayRateForm", KeyType::Bool},
        {"ExtraGiftPopDays", KeyType::Int},
        {"UserDefault_IsFirstPay", KeyType::Bool},
        {"UserDefault_IsFirstRevive", KeyType::Bool},
        {"UserDefault_IsFirstUseProp", KeyType::Bool},
        {"UserDefault_IsFirstGoldNotEnough", KeyType::Bool},
        {"RecallButtonState", KeyType::Bool},
        {"UserDefault_openGameTips", KeyType::Bool},
        {"UserDefault_FirstPopForm", KeyType::Text},
        {"UserDefault_AreaOverIndex", KeyType::Text},
        {"UserDefault_AreaGiftOverIndex", KeyType::Text},
        {"UserDefault_GoldDot", KeyType::Text},
        {"UserDefault_TodayPaymentPayid", KeyType::Text},
        {"EnterGameDays", KeyType::Int},
        {"UserDefault_TaskDay", KeyType::Int},
        {"UserDefault_TaskList", KeyType::Text},
        {"UserDefault_TaskTimeInfo", KeyType::Text},
        {"UserDefault_TaskCountInfo", KeyType::Text},
        {"ActTag_streak", KeyType::Int},
        {"ActTag_streak_LastSave", KeyType::Text},
        {"UserDefault_StreakStage", KeyType::Int},
        {"UserDefault_LoadResetStreak", KeyType::Bool},
        {"UserDefault_AllCutStepLevel", KeyType::Text},
        {"UserDefault_Props", KeyType::Text},
        {"UserDefault_AlreadyBuyClothes", KeyType::Text},
        {"UserDefault_RoleDressUpClothes", KeyType::Text},
        {"UserDefault_AlreadyGetSuitAwardList", KeyType::Text},
        {"UserDefault_ChapterShowOver", KeyType::Text},
        {"UserDefault_SignInInfo", KeyType::Text},
        {"UserDefault_NewbieGiftShowTime", KeyType::Int},
        {"UserDefault_FirstWinInfo", KeyType::Text},
    };
    return keys;
}

// Null means the key is not in the table. The whole name has to match, including upper and lower
// case.
const KeyType* typeOf(const std::string& key) {
    for (const auto& [name, type] : storedKeys())
        if (key == name) return &type;
    return nullptr;
}

const char* typeName(KeyType type) {
    switch (type) {
    case KeyType::Int: return "an integer";
    case KeyType::Bool: return "true or false";
    case KeyType::Text: return "a text";
    }
    return "?";
}

// Nothing is converted between types: 1 is no Bool, "5" is no Int, and null fits none of them. Int
// also has to fit the platform's int, so with 32 bits 2147483647 passes and 2147483648 is refused.
// A number written as 3.0 is parsed as a double and refused too.
bool fits(const rapidjson::Value& value, KeyType type) {
    switch (type) {
    case KeyType::Int:
        return value.IsInt64() && value.GetInt64() >= std::numeric_limits<int>::min() &&
               value.GetInt64() <= std::numeric_limits<int>::max();
    case KeyType::Bool: return value.IsBool();
    case KeyType::Text: return value.IsString();
    }
    return false;
}

} // namespace

bool applyHostProfileText(const std::string& text, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    // The parse error is tested first, as the document's content means nothing after a failed
    // parse. A valid array or a bare number is refused as well; an empty object passes and sets no
    // key.
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "the profile is no JSON object";
        return false;
    }
    // Members are counted as written, so a key given twice counts twice.
    if (doc.MemberCount() > storedKeys().size()) {
        error = "the profile has more keys than the store knows";
        return false;
    }
    // First pass, checks only: a bad last key must not leave the earlier ones written.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        // Built with its length, so a key holding a zero character is compared whole and not cut
        // short to a known name.
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const KeyType* type = typeOf(key);
        if (!type) {
            error = "unknown stored key \"" + key + "\"";
            return false;
        }
        if (!fits(it->value, *type)) {
            error = "stored key \"" + key + "\" takes " + typeName(*type);
            return false;
        }
    }
    eng::UserStore* store = eng::UserStore::instance();
    eng::UserStore::Batch batch(*store);
    bool ok = true;
    // Second pass, writing in document order, so of a key given twice the later value is set last.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        // typeOf cannot return null here, because the first pass has already turned away unknown
        // keys.
        switch (*typeOf(key)) {
        // The setter stands before && ok so that it still runs after an earlier failure; the other
        // way round, the first failure would skip the remaining writes. The cast loses nothing,
        // since fits has checked the range.
        case KeyType::Int: ok = store->setInt(key, static_cast<int>(it->value.GetInt64())) && ok; break;
        case KeyType::Bool: ok = store->setBool(key, it->value.GetBool()) && ok; break;
        case KeyType::Text:
            ok = store->setString(key, std::string(it->value.GetString(), it->value.GetStringLength())) && ok;
            break;
        }
    }
    // The batch is committed only when each setter reported success; after a failed one, commit is
    // not called.
    if (!ok || !batch.commit()) {
        error = "the profile could not be stored";
        return false;
    }
    return true;
}

bool applyHostProfile(const std::string& path, std::string& error) {
    // Binary mode keeps the bytes as they are, without the line-end translation some platforms do.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read profile " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which the parser then reports as no JSON object.
    text << file.rdbuf();
    if (!applyHostProfileText(text.str(), error)) {
        // The inner message knows nothing of the file, so its path is put in front.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace host
