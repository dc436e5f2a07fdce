/*
 * Grows moss by one cell. The search pairs each moss cell in view with the neighbours it could
 * enter, and the play repeats that search, draws one pair at random and queues the invasion.
 */
#include "board/settle/MossState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

const std::array<std::pair<int, int>, 4> MossState::OFFSETS = {{{1, 0}, {-1, 0}, {0, -1}, {0, 1}}};


// The range check comes first because a step from an edge cell can leave the view. Only the target
// is examined, not the moss it comes from.
bool MossState::isMossInvadeEnable(const IntCoord& coord) const {
    if (!logic || !logic->itemBook.view.has(coord)) return false;
    const GameItemData* cell = logic->getCell(coord);
    return cell && !cell->none() && !cell->has(Moss) && cell->isAvailable() && !cell->has(Dandelion) &&
           !cell->isAny({PoisonBottle, Gun, Battery}) && cell->isProductGoldFloorEnable();
}

bool MossState::isMatched() {
    pairs.clear();
    if (!logic) return false;
    if (logic->mossDestroyed) {
        // The player hit moss this move: it does not grow after it.
        logic->mossDestroyed = false;
        return false;
    }
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !cell->has(Moss)) continue;
        // Moss at row 5, column 3 tries (6,3), (4,3), (5,2) and (5,4).
        for (const auto& offset : OFFSETS) {
            IntCoord target = cell->coord;
            target.row += offset.first;
            target.column += offset.second;
            if (isMossInvadeEnable(target)) pairs.emplace_back(cell, target);
        }
    }
    return !pairs.empty();
}

int32_t MossState::play() {
    // A true isMatched means that logic is set and pairs is not empty, so the pick below can be
    // dereferenced.
    if (!isMatched() || !logic->randomObject) return 0;
    auto pick = logic->randomObject->random(pairs.begin(), pairs.end());
    const bool queued = queueAction(BoardActionMossInvade, float(GameBoardActionDataSet::UNLIMITED_BUDGET),
                                    pick->first->coord, pick->second);
    return queued ? 1 : 0;
}
