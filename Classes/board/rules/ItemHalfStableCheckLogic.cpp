/*
 * Handles pieces that have just come to rest, and matches the visible board as a whole.
 * checkAllMap turns landed cells idle and lists the visible ones for
 * MatchItemLogic::checkPossibleMatch, which reads and empties that list. checkElasticAnimation
 * looks for the same landed status, so it has to run before checkAllMap has cleared it.
 * checkAllMapWithNoMove leaves the list alone and scans each visible piece.
 */
#include "board/rules/ItemHalfStableCheckLogic.h"

#include <algorithm>
#include <cstdio>

#include "board/logic/GameBoardLogic.h"
#include "board/rules/MatchItemLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "veskCore/component/SoundManager.h"

namespace {
// The landing sounds stop growing with the combo here.
constexpr int32_t kLandSoundSteps = 5;
} // namespace

bool ItemHalfStableCheckLogic::checkAllMap(GameBoardLogic* logic) {
    if (!logic) return false;
    bool appended = false;
    for (GameItemData* cell : logic->itemBook.page) {
        if (!cell || cell->status != ItemStatusLanded) continue;
        // Set before the view test, so a piece off screen turns idle too without being listed.
        cell->status = ItemStatusIdle;
        // Pieces off screen wait until the board scrolls them in.
        if (!logic->itemBook.view.has(cell->coord)) continue;
        logic->checkList.push_back(cell->coord);
        appended = true;
    }
    return appended;
}

void ItemHalfStableCheckLogic::checkElasticAnimation(GameBoardLogic* logic) {
    if (!logic) return;
    BoardViewHooks* view = logic->boardView;
    // A combo of 8 is cut to 5 and plays land5; a negative one plays land0.
    const int32_t step = std::max(0, std::min(logic->combo, kLandSoundSteps));
    char path[64];
    std::snprintf(path, sizeof path, "sounds/battle_normal_land%d.mp3", int(step));
    for (const GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->status != ItemStatusLanded) continue;
        if (view) {
            if (BoardTile* tile = view->tileAt(cell->coord, TileZOrderItem)) view->reboundTile(tile);
        }
        qk::SoundManager::getInstance()->playSound(path);
    }
}

bool ItemHalfStableCheckLogic::checkAllMapWithNoMove(GameBoardLogic* logic) {
    if (!logic) return false;
    MatchItemLogic::cleanSwapHelpMap(logic);
    bool found = false;
    // A copy: applying the groups never changes which cells the view holds.
    const std::vector<GameItemData*> cells = logic->itemBook.view.items;
    for (const GameItemData* cell : cells) {
        if (!cell || cell->none()) continue;
        if (MatchItemLogic::checkMatchStep1(logic, cell->coord, cell->item.color)) found = true;
    }
    // Applied once after the whole scan, when lines that cross have already merged into one group.
    if (found) MatchItemLogic::_MatchSuccessAndMix(logic);
    MatchItemLogic::cleanSwapHelpMap(logic);
    return found;
}
