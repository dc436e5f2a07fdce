/*
 * Runs the win streak: its stage, the boosters and move cut it brings, and its timer. setGameStart
 * and setGameOver bracket a level, and the stored flag between them lets load() notice a level
 * that was left midway. Wins raise the stage through addStreakStage, while setStreakFinish drops
 * it to 0. Stage, flag and cut levels are saved together after each change; the countdown text is
 * kept only in memory.
 */
#include "game/uiform/StreakManager.h"

#include <algorithm>
#include <array>

#include "app/runData/RDEventRecords.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "profile/ActConfig.h"
#include "profile/GameData.h"
#include "profile/StoredList.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "rapidjson/document.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

// The streak opens from a top level of 30 on.
constexpr int kOpenAboveLevel = 29;
constexpr int32_t kStreakPropBase = 30;
constexpr std::size_t kMaxCutLevels = 10000;
// Units of one booster row taken at most; the table is data.
constexpr int kMaxUnits = 9;

// The streak kind of a pre-level booster id; -1 for one that is none.
int kindOfPrevProp(int id) {
    switch (id) {
    case 10021: return StreakPropType_Line;
    case 10023: return StreakPropType_Wrap;
    case 10022: return StreakPropType_ColorBomb;
    // Three ids share the moves kind, so their units add up in one digit of streakPropKind.
    case 10003:
    case 10008:
    case 10020: return StreakPropType_Moves;
    default: return -1;
    }
}

} // namespace

void StreakManager::load() {
    eng::UserStore* store = eng::UserStore::instance();
    // A stored stage outside 0 to kMaxStage is pulled back into the range.
    _stage = std::min(std::max(store->getInt(kStageKey, 0), 0), kMaxStage);
    _inLevel = store->getBool(kInLevelKey, false);
    _cutLevels = StoredList::parseIntList(store->getString(kCutLevelsKey));
    if (_cutLevels.size() > kMaxCutLevels) _cutLevels.resize(kMaxCutLevels);
    // Still set at load, the flag means the last level never reached setGameOver, so the streak is
    // lost. It is cleared first, because setStreakFinish saves it too; otherwise the next load
    // would end the streak again.
    if (_inLevel) {
        _inLevel = false;
        setStreakFinish();
    }
    readMoveCut();
}

void StreakManager::registerSeasonReset() {
    ActConfig::getInstance()->registerResetFunc(kActTag, [] { StreakManager::getInstance()->setStreakFinish(); });
}

void StreakManager::readMoveCut() {
    // Set before parsing, so text that is no JSON object, or a missing, negative or non-integer
    // "reduce", leaves the default.
    _moveCut = kDefaultMoveCut;
    const std::string text = VelaSDK::getRemoteConfigString("streakmoves", "{ \"reduce\":5 }");
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return;
    auto it = doc.FindMember("reduce");
    if (it == doc.MemberEnd() || !it->value.IsInt() || it->value.GetInt() < 0) return;
    _moveCut = it->value.GetInt();
}

void StreakManager::save() const {
    eng::UserStore::Batch batch;
    eng::UserStore* store = eng::UserStore::instance();
    store->setInt(kStageKey, _stage);
    store->setBool(kInLevelKey, _inLevel);
    store->setString(kCutLevelsKey, qk::Tools::toString(_cutLevels));
    batch.commit();
}

bool StreakManager::isStreakOpen() const {
    // All three must hold: the event system unlocked, the top level high enough and time left in
    // the season.
    return EventSystemManager::getInstance()->getEventSystemUnlock() && UserManager::getInstance()->getTopLevelId() > kOpenAboveLevel &&
           ActConfig::getInstance()->getActSurplusTime(kActTag) > 0;
}

void StreakManager::setGameStart() {
    _inLevel = true;
    save();
}

void StreakManager::setGameOver() {
    _inLevel = false;
    save();
}

void StreakManager::setStreakFinish() {
    _stage = 0;
    save();
}

void StreakManager::addStreakStage() {
    if (!isStreakOpen()) return;
    _stage = std::min(_stage + 1, kMaxStage);
    save();
}

void StreakManager::runTimeCutdown() {
    if (!isStreakOpen()) return;
    ActConfig* act = ActConfig::getInstance();
    const int32_t t = act->getActSurplusTime(kActTag);
    // Each call takes one unit off the remaining time, so the caller sets the pace.
    act->setActSurplusTime(kActTag, t - 1);
    _countdown = qk::Tools::formatTime(t - 1, true);
    // A remaining 1 has just become 0: the season is over and the stage goes back to 0.
    if (t < 2) setStreakFinish();
}

std::vector<StreakPropType> StreakManager::getStreakProps(int stage) {
    std::vector<StreakPropType> kinds;
    auto* rewards = vesk::RunDataManager::getInstance()->getRunData<vesk::RDStreakReward>();
    auto* boosters = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPrevPropData>();
    // Stage 0 has no rewards, so a fresh or lost streak gives an empty list.
    if (!rewards || !boosters || stage < 1 || stage > kMaxStage) return kinds;
    for (const vesk::Goods& goods : rewards->getPropWithStreakStage(stage).props) {
        const vesk::Prop* prop = boosters->getProp(goods.itemId);
        const int kind = prop ? kindOfPrevProp(prop->id) : -1;
        // Reward rows that are no pre-level booster of a known kind are left out.
        if (kind < 0) continue;
        // A row with count 2 adds its kind twice.
        for (int i = 0; i < std::min(goods.count, kMaxUnits); ++i) kinds.push_back(StreakPropType(kind));
    }
    return kinds;
}

int32_t StreakManager::streakPropKind(int stage, const std::vector<StreakPropType>& kinds) {
    std::array<int32_t, 4> counts{};
    // Each count stops at 9, so it fills one decimal digit and cannot carry into its neighbour.
    for (StreakPropType k : kinds)
        if (k >= 0 && std::size_t(k) < counts.size()) counts[std::size_t(k)] = std::min(counts[std::size_t(k)] + 1, 9);
    // Packs stage and counts into one number: 30 plus the stage, then one digit per kind in enum
    // order. Stage 2 with two units of kind 0 and one of kind 3 goes 32, 322, 3220, 32200, 322001.
    int32_t value = kStreakPropBase + stage;
    for (int32_t c : counts) value = value * 10 + c;
    return value;
}

void StreakManager::addCurrentStreakStageProp() {
    if (!isStreakOpen()) return;
    const std::vector<StreakPropType> kinds = getStreakProps(_stage);
    if (kinds.empty()) return;
    GameData::getInstance()->prevProps.produce(GamePropsType(streakPropKind(_stage, kinds)), GameProp::Normal);
}

int StreakManager::getSubtractMove(int level) {
    // A level that was cut once keeps its cut on replays, even after the streak has ended, so this
    // check comes before the others.
    if (std::find(_cutLevels.begin(), _cutLevels.end(), level) != _cutLevels.end()) return _moveCut;
    if (!isStreakOpen()) return 0;
    // A new cut is given only on the top level and from stage kCutFromStage on.
    if (level != UserManager::getInstance()->getTopLevelId() || _stage < kCutFromStage) return 0;
    if (_cutLevels.size() < kMaxCutLevels) _cutLevels.push_back(level);
    save();
    return _moveCut;
}

qk::Spine* StreakManager::getStreakAni(const std::string& formName) {
    if (!isStreakOpen()) return nullptr;
    std::string loop;
    if (formName == "standby") {
        loop = "stand";
    } else if (formName == "more_5") {
        // At stage 0 there is no streak to lose, so this form gets no animation.
        if (_stage == 0) return nullptr;
        loop = "losel";
    } else {
        return nullptr;
    }
    qk::Spine* spine = qk::Spine::create(kSkeleton);
    if (!spine) return nullptr;
    const std::string n = std::to_string(_stage);
    // The intro plays once and the loop is queued behind it; at stage 3 on "standby" these are
    // "show3" and "stand3".
    spine->setAnimation(0, "show" + n, false);
    spine->addAnimation(0, loop + n, true, 0);
    if (formName != "more_5") return spine;
    qk::UIManager* ui = qk::UIManager::getInstance();
    qk::UIBase* text = ui->createUIControlByName<qk::UIBase>("standby", "or66", true);
    if (!text) return spine;
    text->setPosition(0, 0);
    spine->addSlotChild("text", text);
    // Filled once now, so the label is not blank until the first refresh.
    vesk::setLabelText(text, "tb25", _countdown);
    // Registered with the label as its node; each refresh reads the text that runTimeCutdown last
    // made.
    ui->registerUIRefreshFunctionWithName("UpdateTimerUI", text, [text]() {
        vesk::setLabelText(text, "tb25", StreakManager::getInstance()->getCountdownText());
    });
    return spine;
}
