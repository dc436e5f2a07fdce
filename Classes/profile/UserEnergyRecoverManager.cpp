/*
 * Works out how many lives have come back from the clock and the stored start of the period, so no
 * running timer has to survive a restart. refreshEnergy() does the sum and updates lives and
 * period start through UserRef. The constructor runs it once; the tick runs it again, sends the
 * refresh message, and then picks the mode and the remaining time that getCountdownSecondRemain()
 * returns.
 */
#include "profile/UserEnergyRecoverManager.h"

#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "profile/ProfileRefresh.h"
#include "profile/StoredList.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"

UserEnergyRecoverManager::UserEnergyRecoverManager() {
    refreshEnergy();
    _livesSeen = UserManager::getInstance()->getEnergy();
}

bool UserEnergyRecoverManager::refreshEnergy() {
    UserRef* user = UserManager::getInstance()->getUserRef();
    const int64_t now = qk::Tools::currentTime();
    _countdown = 0;
    if (user->getEnergy() >= kRecoverCap) {
        // Written when a life is spent, not every second.
        user->holdEnergyUpdateTime(StoredList::clampInt(now));
        return false;
    }
    const int64_t elapsed = now - user->getEnergyUpdateTime();
    if (elapsed < 0) {
        // The clock went back: the period starts again.
        user->setEnergyUpdateTime(StoredList::clampInt(now));
        _countdown = kRecoverSeconds;
        return false;
    }
    if (elapsed < kRecoverSeconds) {
        _countdown = int32_t(kRecoverSeconds - elapsed);
        return false;
    }
    // With 2 lives and 4000 seconds elapsed, 2 whole periods give 4 lives, the 400 seconds left
    // over move the start to now - 400, and the countdown is 1400. With 3 lives the same time
    // reaches the cap, so the left-over seconds are dropped and the countdown stays 0.
    const int64_t periods = elapsed / kRecoverSeconds;
    // Lives and period start move together, or a kill between them would
    // give or lose lives at the next start.
    eng::UserStore::Batch batch;
    if (user->getEnergy() + periods >= kRecoverCap) {
        user->setEnergy(kRecoverCap);
        user->setEnergyUpdateTime(StoredList::clampInt(now));
    } else {
        const int64_t rest = elapsed - periods * kRecoverSeconds;
        user->setEnergy(int32_t(user->getEnergy() + periods));
        user->setEnergyUpdateTime(StoredList::clampInt(now - rest));
        _countdown = int32_t(kRecoverSeconds - rest);
    }
    batch.commit();
    return true;
}

void UserEnergyRecoverManager::checkEnergyIsFullTimer() {
    const bool changed = refreshEnergy();
    UserManager* manager = UserManager::getInstance();
    _livesSeen = manager->getEnergy();
    EventSystemManager* events = EventSystemManager::getInstance();
    if (_livesSeen == 0 && events->checkNewBieUnlock()) events->unlockNewbieGift();
    if (changed) ProfileRefresh::send("RefreshLife");
    // An end time of 0 or in the past gives a result of 0 or less, which selects Normal. The
    // subtraction is done in 64 bits.
    const int64_t left = int64_t(manager->getUserExtendRef()->getInfiniteEnergyOverTime()) - qk::Tools::currentTime();
    _mode = left > 0 ? Infinite : Normal;
    _infiniteRemain = left > 0 ? StoredList::clampInt(left) : 0;
}

int32_t UserEnergyRecoverManager::getCountdownSecondRemain() const {
    if (_mode == Normal) return _countdown;
    if (_mode == Infinite) return _infiniteRemain;
    return 0;
}

void UserEnergyRecoverManager::saveTime() { UserManager::getInstance()->saveEnergyUpdateTime(); }
