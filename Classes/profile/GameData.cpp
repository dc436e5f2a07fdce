/*
 * Keeps the running session's clocks and the store's local prices. loadAll() takes the level from
 * UserManager, starts two one-second timers and reads the payment text. One timer counts play time
 * and hands the day's total to UserAnalysisRef, the other sends refreshes and ticks the streak,
 * daily event, energy and task managers. UserManager's data must be loaded before loadAll(),
 * because the level and the play times start from it.
 */
#include "profile/GameData.h"

#include <climits>

#include <rapidjson/document.h>

#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "profile/ProfileRefresh.h"
#include "profile/StoredList.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/JsonUtils.h"

namespace {

eng::Scheduler* scheduler() { return eng::Director::instance()->getScheduler(); }

// Stops at INT_MAX, since signed overflow would be undefined behaviour.
int32_t plusOne(int32_t v) { return v < INT_MAX ? v + 1 : v; }

} // namespace

// Both timer callbacks hold a raw this, so they must be gone before the object is.
GameData::~GameData() { scheduler()->unscheduleAllForTarget(this); }

void GameData::countRevive() { reviveCount = plusOne(reviveCount); }

void GameData::loadAll() {
    curLevel = UserManager::getInstance()->getTopLevelId();
    initTimer();
    readLocalPayInfo(VelaSDK::getPaymentDatas());
}

// The day's and the total time continue from the stored values. Each timer has its own key, which
// keeps the two apart under the same target.
void GameData::initTimer() {
    const UserAnalysisRef* analysis = UserManager::getInstance()->getUserAnalysisRef();
    totalPlayTime = analysis->getAllPlayTime();
    playTimeToday = analysis->getDailyPlayTime();
    scheduler()->schedule([this](float) { timer(); }, this, 1.0f, false, "Timer");
    scheduler()->schedule([this](float) { checkUpDataTimer(); }, this, 1.0f, false, "CheckUpDataTimer");
}

// The count is raised before the test, so the first save comes at second 60 and not at 0.
void GameData::timer() {
    playTimeSinceStart = plusOne(playTimeSinceStart);
    playTimeToday = plusOne(playTimeToday);
    totalPlayTime = plusOne(totalPlayTime);
    if (playTimeSinceStart % kPlayTimeSaveSeconds == 0) savePlayTime();
}

void GameData::savePlayTime() { UserManager::getInstance()->getUserAnalysisRef()->setDailyPlayTime(playTimeToday); }

// The sends are deferred, so the forms refresh after the managers below have had their turn.
void GameData::checkUpDataTimer() {
    ProfileRefresh::send("UpdateTimerUI");
    ProfileRefresh::send("RefreshProp");
    ProfileRefresh::send("RefreshPrevProp");
    StreakManager::getInstance()->runTimeCutdown();
    DailyEventManager::getInstance()->update();
    UserEnergyRecoverManager::getInstance()->updateUI();
    TaskSystemManager::getInstance()->update();
}

// Entries are added to those already held, and a bad entry is skipped without losing the rest.
// Text that is not a JSON object changes nothing.
void GameData::readLocalPayInfo(const std::string& paymentData) {
    eng::log("-----%s------", paymentData.c_str());
    rapidjson::Document document;
    if (!rapidjson::Utils::read(paymentData, document) || !document.IsObject()) return;
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
        int payId = 0;
        // Member names are strings in JSON, so the pay id is parsed out of the name.
        if (!rapidjson::Utils::read_name(it->name, payId) || !it->value.IsObject()) continue;
        LocalPayInfo info;
        rapidjson::Utils::read(it->value, "currency", info.currency);
        rapidjson::Utils::read(it->value, "price", info.price);
        // A missing or non-numeric amount leaves priceAmount at 0, and the entry is still kept for
        // its text.
        auto amount = it->value.FindMember("price_amount");
        if (amount != it->value.MemberEnd() && amount->value.IsNumber())
            info.priceAmount = float(amount->value.GetDouble());
        // A price with no text would blank the designer's label.
        if (info.price.empty() || localPrices.count(payId)) continue;
        // Tested after the duplicate check above, so only a new pay id ends the loop. For a
        // repeated id the first price stays.
        if (localPrices.size() >= kMaxLocalPrices) break;
        localPrices.emplace(payId, info);
    }
}

// The pointer leads into the map; adding other prices does not move it, erasing its entry ends it.
const LocalPayInfo* GameData::getLocalPayInfo(int32_t payId) const {
    auto it = localPrices.find(payId);
    return it == localPrices.end() ? nullptr : &it->second;
}

// An unknown pay id leaves the label's present text as it is.
void GameData::showLocalPrice(int32_t payId, eng::Label* label) const {
    const LocalPayInfo* info = getLocalPayInfo(payId);
    if (label && info) label->setString(info->price);
}

// With event 3, number 20307 gives 20307 - 300 - 20000 = 7. The sum is done in 64 bits because
// event x 100 can pass the int32 range, and the result is clamped back.
int32_t GameData::decodeEventLevel(int32_t event, int32_t number, bool isEvent) {
    if (!isEvent) return number;
    return StoredList::clampInt(int64_t(number) - int64_t(event) * 100 - 20000);
}
