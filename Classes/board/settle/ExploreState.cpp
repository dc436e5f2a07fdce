/*
 * Sends the explore heroes walking when explore power has been gathered. The search finds the
 * heroes in view not marked as covered for their kind, and the play gives each one a walk action,
 * then resets the power and the list.
 */
#include "board/settle/ExploreState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

bool ExploreState::isMatched() {
    cells.clear();
    if (!logic || logic->explorePower <= 0) return false;
    for (GameItemData* cell : logic->itemBook.view)
        if (cell && cell->is(ExploreHero) && cell->coveredKinds.count(ExploreHero) == 0) cells.push_back(cell);
    return !cells.empty();
}

int32_t ExploreState::play() {
    if (!logic || cells.empty()) return 0;
    int32_t queued = 0;
    // Read before the reset below: each hero gets the full amount, so with power 4 and two heroes
    // both walk 4 steps.
    const int32_t steps = logic->explorePower;
    for (GameItemData* cell : cells) {
        GameBoardActionDataSet* action =
            queueAction(BoardActionExploreStep, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) continue;
        action->param = steps;
        ++queued;
    }
    // Spent whatever the walks do, so one gathering walks once.
    logic->explorePower = 0;
    cells.clear();
    return queued;
}
