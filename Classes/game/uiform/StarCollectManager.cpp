/*
 * Counts the stars of passed levels and trades them for staged gifts. Stars are not taken away
 * when a gift is claimed; a running used count is subtracted from the total instead. load() must
 * come before the other calls, since it fills the stages and restores the stored position among
 * them.
 */
#include "game/uiform/StarCollectManager.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/UserStore.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"

namespace {

eng::UserStore* store() { return eng::UserStore::instance(); }

// A stored top level past this lists no more levels.
constexpr int kMaxListedLevel = 100000;

int topLevel() { return UserManager::getInstance()->getTopLevelId(); }

} // namespace

void StarCollectManager::load() {
    _used = std::max(0, store()->getInt(kUsedKey, 0));
    _temp = store()->getInt(kTempKey, 0);
    _cycle = std::max(0, store()->getInt(kCycleKey, 0));
    _stage = store()->getInt(kStageKey, 0);
    _stages.clear();
    if (const auto* record = vesk::RunDataManager::getInstance()->getRunData<vesk::RDStarCollect>())
        _stages = record->getAllStageInfo();
    // The stored index may not fit the current table, for example 7 with only five stages; it then
    // starts again at 0.
    if (_stage < 0 || _stage >= static_cast<int>(_stages.size())) _stage = 0;
}

void StarCollectManager::save() const {
    eng::UserStore::Batch batch;
    store()->setInt(kUsedKey, _used);
    store()->setInt(kTempKey, _temp);
    store()->setInt(kCycleKey, _cycle);
    store()->setInt(kStageKey, _stage);
    batch.commit();
}

int StarCollectManager::getAllStarCount() const {
    UserRef* user = UserManager::getInstance()->getUserRef();
    int total = 0;
    for (const auto& [level, stars] : user->getUserStarsMap()) {
        // The top level itself is left out, so stars count once the player has moved past their
        // level.
        if (level >= 1 && level < topLevel()) total += user->getUserStar(level);
    }
    return total;
}

const vesk::StarCollectStageInfo* StarCollectManager::getCurrentStageInfo() const {
    if (_stage < 0 || _stage >= static_cast<int>(_stages.size())) return nullptr;
    return &_stages[static_cast<std::size_t>(_stage)];
}

int StarCollectManager::getCurrentNeed() const {
    const vesk::StarCollectStageInfo* stage = getCurrentStageInfo();
    return stage ? stage->stars : 0;
}

bool StarCollectManager::haveGiftCanGet() const {
    const vesk::StarCollectStageInfo* stage = getCurrentStageInfo();
    // With 50 stars in total, 30 used and a need of 20, exactly 20 are free and the gift is ready.
    return stage && getAllStarCount() - _used >= stage->stars;
}

bool StarCollectManager::getCurrentAward() {
    if (!haveGiftCanGet()) return false;
    // A copy, because _stage moves on before the goods are shown.
    const vesk::StarCollectStageInfo stage = *getCurrentStageInfo();
    {
        eng::UserStore::Batch batch;
        UserManager::getInstance()->addItems(stage.goods);
        // A negative need in the table must not give used stars back.
        _used += std::max(0, stage.stars);
        // Claiming the last stage leads back to the first and counts a cycle; the used count
        // carries on across cycles.
        if (_stage + 1 >= static_cast<int>(_stages.size())) {
            _stage = 0;
            ++_cycle;
        } else {
            ++_stage;
        }
        save();
        batch.commit();
    }
    // Shown only after the commit, when the goods are already the player's.
    if (!stage.goods.empty()) CommonTools::showAward(vesk::ShowAwardData{kAwardTag, stage.goods, 0, true}, nullptr);
    return true;
}

std::map<int, int> StarCollectManager::getNotEnough3StarsMap() const {
    UserRef* user = UserManager::getInstance()->getUserRef();
    std::map<int, int> out;
    const int top = std::min(topLevel(), kMaxListedLevel);
    for (int level = 1; level < top; ++level) {
        const int stars = user->getUserStar(level);
        // Levels without stars are listed too, with 0.
        if (stars <= 2) out[level] = stars;
    }
    return out;
}
