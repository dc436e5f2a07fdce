/*
 * Builds the configuration records in a fixed order and holds them in one list. Rebuilding
 * destroys the earlier records first, so pointers obtained from getRunData must be fetched again
 * afterwards. A record whose init fails is still stored, after a warning.
 */
#include "app/runData/RunDataManager.h"

#include "app/runData/RDEventRecords.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RDMapRecords.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RDRoleClothes.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RDStoryRecords.h"
#include "eng/Log.h"

namespace vesk {

void RunDataManager::initDatas() {
    _datas.clear(); // a second start reads the tables afresh
    initData<RDPropData>();
    initData<RDGamePlayConfig>();
    initData<RDPrevPropData>();
    initData<RDItemData>();
    initData<RDCombo>();
    initData<RDEffectData>();
    initData<RDGeneral>();
    initData<RDTarget>();
    initData<RDPlot>();
    initData<RDRoleClothes>();
    initData<RDGoldShop>();
    initData<RDAwardBoxType>();
    initData<RDMapBackGround>();
    initData<RDTeachData>();
    initData<RDAlbum>();
    initData<RDEventConfig>();
    initData<RDMapGift>();
    initData<RDSignInReward>();
    initData<RDLanguage>();
    initData<RDStreakReward>();
    initData<RDDailyTask>();
    initData<RDCookie>();
    initData<RDTurntable>();
    initData<RDDialogueFrameType>();
    initData<RDStarCollect>();
}

// The position is the list size before the record is added, so it counts from zero: 8 stands for
// RDPlot, the ninth in initDatas.
void RunDataManager::noteMissingTables(std::size_t position) {
    eng::logAt(eng::LogLevel::Warning, "qk", "RunDataManager: record %zu has no table, using defaults", position);
}

} // namespace vesk
