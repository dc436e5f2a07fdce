/*
 * Works out where each conveyor cell hands its contents and queues one turn of the belts. play
 * asks nextOf for the target of each conveyor cell in view and keeps the cells whose path leads
 * back to themselves. Each queued action then gets its own copy of the contents to carry.
 */
#include "board/settle/ConveyorFloorState.h"

#include <map>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

IntCoord ConveyorFloorState::nextOf(const GameItemData& cell) const {
    if (!logic) return IntCoord::NPOS;
    auto onBelt = [this, &cell](const IntCoord& c) {
        const GameItemData* to = logic->getCell(c);
        return to && to != &cell && to->has(ConveyorFloor);
    };
    for (const auto& link : cell.routeLinks) {
        if (!link.second.next.isnpos() && onBelt(link.second.next)) return link.second.next;
    }
    if (const GameItem* portal = cell.layer(ConveyorPortalEnter)) {
        const IntCoord far = portal->offset(0);
        if (!far.isnpos() && onBelt(far)) return far;
    }
    return IntCoord::NPOS;
}

int32_t ConveyorFloorState::play() {
    if (!logic) return 0;
    std::vector<GameItemData*> belt;
    std::map<GameItemData*, GameItemData*> to;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !cell->has(ConveyorFloor)) continue;
        GameItemData* target = logic->getCell(nextOf(*cell));
        if (!target) continue;
        belt.push_back(cell);
        to[cell] = target;
    }
    // Only whole loops turn: the runner fills each target from its carried
    // copy and never empties the source, so an open end would copy its piece
    // at the start and lose one at the end.
    std::vector<GameItemData*> moving;
    // With A to B to C to A, A meets itself on the third hop and moves. A cell D feeding into A
    // circles through A, B and C without meeting itself, so the hop limit ends its walk and D
    // stays put.
    for (GameItemData* cell : belt) {
        GameItemData* at = cell;
        for (size_t hops = 0; hops <= belt.size(); ++hops) {
            auto found = to.find(at);
            if (found == to.end()) break;
            at = found->second;
            if (at == cell) {
                moving.push_back(cell);
                break;
            }
        }
    }
    int32_t queued = 0;
    for (GameItemData* cell : moving) {
        GameBoardActionDataSet* action = queueAction(
            BoardActionConveyorFloor, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord, to[cell]->coord);
        if (!action) continue;
        // The copy keeps this cell's contents for its target even after another carry has filled
        // the cell.
        action->carried.reset(cell->copy());
        ++queued;
    }
    return queued;
}
