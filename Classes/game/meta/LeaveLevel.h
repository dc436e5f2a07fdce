#pragma once

#include "game/uiform/StreakManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "profile/ads/VideoManager.h"

namespace vesk {

// A level given up: the streak ends, the daily tasks are stored and the
// placement's interstitial is asked for.
inline void leaveLevel(int interstitial) {
    StreakManager* streak = StreakManager::getInstance();
    if (streak->isStreakOpen()) {
        streak->setStreakFinish();
        streak->setGameOver();
    }
    TaskSystemManager::getInstance()->save();
    VideoManager::getInstance()->showVideoWithType(interstitial);
}

} // namespace vesk
