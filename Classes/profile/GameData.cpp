#include "profile/GameData.h"

#include <climits>

void GameData::countRevive() {
    if (reviveCount < INT_MAX) ++reviveCount;
}
