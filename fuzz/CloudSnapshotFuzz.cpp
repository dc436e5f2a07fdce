// Input: a cloud snapshot text, also read as the store's payment data and as
// a stored list. Whatever is accepted lies within the profile's ranges.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "profile/FBLogic.h"
#include "profile/GameData.h"
#include "profile/StoredList.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameData* game = GameData::getInstance();
    // The singleton is destroyed at the end of each run, so the ceiling for topLevel has to be set
    // again before parsing.
    game->maxLevel = 200;

    CloudDataKit kit;
    if (FBLogic::parseUserDefaultInfo(text, kit)) {
        check(kit.topLevel >= 1 && kit.topLevel <= game->maxLevel);
        check(kit.golds >= 0 && kit.golds <= StoredList::kCountCap);
        for (const auto& e : kit.stars) check(e.second >= 0 && e.second <= 3);
        for (const auto& e : kit.props) {
            // Two separate ranges of prop ids are accepted: 7 and 14 pass, 8 and 13 fail.
            check((e.first >= 1 && e.first <= 7) || (e.first >= 14 && e.first <= 18));
            check(e.second >= 0 && e.second <= StoredList::kCountCap);
        }
        // A landmark must lie strictly below the top level: with topLevel 5, a key of 4 passes and
        // 5 fails.
        for (const auto& e : kit.goldLandmarks) check(e.first < kit.topLevel);
    }

    // Runs on the same text even when the snapshot was refused.
    game->readLocalPayInfo(text);
    check(game->localPrices.size() <= GameData::kMaxLocalPrices);
    for (const auto& e : game->localPrices) check(!e.second.price.empty());

    for (const auto& row : StoredList::parseRows(text, 3)) check(row.size() == 3);
    StoredList::parseIntMap(text);
    StoredList::parseTextMap(text);
    // Drops the prices just read, so they cannot reach the next input.
    GameData::destroyInstance();
    return 0;
}
