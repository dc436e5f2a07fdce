/*
 * Fills one shared LevelInfo while a level runs and posts it as form text when the level ends.
 * startLevel wipes the record, usePropInLevel adds to it, and one of three endings closes it:
 * failLevel and exitLevel upload at once, while a win takes two calls, finishLevel and then
 * winLevel. uploadLevelInfo changes the record it is given before sending it, so a second call on
 * the same record counts a second ending.
 */
#include "profile/DcUtil.h"

#include "eng/Log.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/net/Http.h"
#include "profile/net/NetAddress.h"
#include "profile/net/SDKConfig.h"

LevelInfo DcUtil::levelInfo;

namespace {
// A function-local static, so the list is built on first use and does not depend on the order in
// which other statics are set up.
std::vector<GamePropsType>& used() {
    static std::vector<GamePropsType> kinds;
    return kinds;
}

int32_t playTime() { return GameData::getInstance()->playTimeSinceStart; }
} // namespace

void DcUtil::startLevel(int32_t level, int32_t streakStage, bool firstTry, const std::string& levelText) {
    levelInfo.reset();
    levelInfo.level = level;
    levelInfo.streakStage = streakStage;
    levelInfo.firstTry = firstTry;
    levelInfo.startPlayTime = playTime();
    levelInfo.levelText = levelText;
}

// Nothing is sent here: the stars are only zeroed, and winLevel has to follow with the real
// number.
void DcUtil::finishLevel(int32_t moves, int32_t landmarkResult) {
    levelInfo.finalMoves = moves;
    levelInfo.endPlayTime = playTime();
    levelInfo.endKind = LevelInfo::Won;
    // Results 0 and -1 both give 0; any other result, such as 2, is stored as 1.
    levelInfo.goldLandmark = landmarkResult != 0 && landmarkResult != -1 ? 1 : 0;
    levelInfo.stars = 0;
}

void DcUtil::winLevel(int32_t stars) {
    levelInfo.stars = stars;
    uploadLevelInfo(levelInfo);
}

void DcUtil::failLevel(int32_t figure) {
    levelInfo.failFigure = figure;
    levelInfo.endPlayTime = playTime();
    levelInfo.endKind = LevelInfo::Failed;
    uploadLevelInfo(levelInfo);
}

void DcUtil::exitLevel() {
    levelInfo.endPlayTime = playTime();
    levelInfo.endKind = LevelInfo::Left;
    uploadLevelInfo(levelInfo);
}

void DcUtil::uploadLevelInfo(LevelInfo& info, bool) {
    // Any end kind other than Left or Won counts as a failure.
    if (info.endKind == LevelInfo::Left) ++info.exitCount;
    else if (info.endKind == LevelInfo::Won) ++info.winCount;
    else ++info.failCount;

    const int32_t revives = info.reviveTotal();
    if (info.failCount != 0) info.revivesBeforeFail = revives;
    if (info.winCount != 0) info.revivesBeforeWin = revives;

    // Only a first try keeps these figures. Won without a revive and with finalMoves 12, it takes
    // movesOnFirstWin from 0 to 12; won after a revive, the field stays as it was.
    if (!info.firstTry) {
        info.movesOnFirstWin = 0;
        info.targetsLeftAtRevive = 0;
        info.revivePrompts = 0;
    } else if (revives == 0 && info.winCount != 0) {
        info.movesOnFirstWin += info.finalMoves;
    }
    // This has to run after the zeroing above: a retry always leaves here with targetsLeftAtRevive
    // at -1, while movesOnFirstWin turns from 0 to -1 only when failCount is exactly 1.
    if (info.movesOnFirstWin == 0 && info.failCount == 1) info.movesOnFirstWin = -1;
    if (info.targetsLeftAtRevive == 0) info.targetsLeftAtRevive = -1;

    using NetAddress::percentEncode;
    send(SDKConfig::statisticsServer, "&appid=" + percentEncode(SDKConfig::appid) +
                                          "&uid=" + percentEncode(SDKConfig::uuid) +
                                          "&version=" + percentEncode(SDKConfig::version) +
                                          "&sub_version=" + percentEncode(info.levelText) +
                                          "&levelInfo=" + percentEncode(info.AllToString()));
}

void DcUtil::send(const std::string& address, const std::string& body) {
    if (address.empty()) {
        eng::logAt(eng::LogLevel::Debug, "qk", "DcUtil: no statistics address; nothing sent");
        return;
    }
    Http::request(eng::HttpRequest::Type::Post, address, body, "DcUtil", nullptr);
}

void DcUtil::trackUserInfo() {
    UserManager* user = UserManager::getInstance();
    VelaSDK::trackEvent("event_graph", "topLevelId," + std::to_string(user->getTopLevelId()) + ",gold," +
                                           std::to_string(user->getGolds()));
}

void DcUtil::usePropInLevel(GamePropsType kind) {
    eng::log("usePropInLevel %d", int(kind));
    auto& kinds = used();
    // The oldest use goes first, which keeps the list at kKeptUses entries or fewer.
    if (kinds.size() >= kKeptUses) kinds.erase(kinds.begin());
    kinds.push_back(kind);

    int32_t* slot = nullptr;
    // Slots do not follow the order of the ids: 10004 to 10006 use slots 0 to 2, and 10001 to
    // 10003 use slots 3 to 5. A kind not named here stays in the list of uses but adds nothing to
    // the record.
    switch (int(kind)) {
    case 10004: slot = &levelInfo.props[0]; break;
    case 10005: slot = &levelInfo.props[1]; break;
    case 10006: slot = &levelInfo.props[2]; break;
    case 10001: slot = &levelInfo.props[3]; break;
    case 10002: slot = &levelInfo.props[4]; break;
    case 10003: slot = &levelInfo.props[5]; break;
    case 10020: slot = &levelInfo.standbyProps[0]; break;
    case 10070: slot = &levelInfo.standbyProps[1]; break;
    case 10022: slot = &levelInfo.standbyProps[2]; break;
    default: break;
    }
    if (slot) ++*slot;
}

void DcUtil::trackEvent(const std::string& name, const std::string& text) { VelaSDK::trackEvent(name, text); }

const std::vector<GamePropsType>& DcUtil::usedPropsForTests() { return used(); }

void DcUtil::clearForTests() {
    used().clear();
    levelInfo.reset();
}
