#pragma once

#include "board/logic/GameBoardLogic.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"

namespace testsupport {

// Gives a logic the profile, run-time data and statistics the game gives it.
inline void connectProfile(GameBoardLogic* logic) {
    if (!logic) return;
    logic->profile = UserManager::getInstance();
    logic->runData = GameData::getInstance();
    logic->statistics = DcUtil::getInstance();
}

} // namespace testsupport
