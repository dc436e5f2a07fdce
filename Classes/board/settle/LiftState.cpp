#include "board/settle/LiftState.h"

#include <algorithm>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

// The lift keeps (step, countdown).
constexpr size_t kCountdown = 1;

// Links every entry of one portal kind to the first exit with its number.
void relink(GameBoardLogic* logic, TileConst enterKind, TileConst exitKind) {
    GameItemBook::CellPage& view = logic->itemBook.view;
    for (GameItemData* enter : view) {
        GameItem* from = enter ? enter->layer(enterKind) : nullptr;
        // Unnumbered ends were never paired at the start; they stay unpaired.
        if (!from || from->tag <= 0) continue;
        for (GameItemData* exit : view) {
            GameItem* to = exit ? exit->layer(exitKind) : nullptr;
            if (!to || to->tag != from->tag) continue;
            from->offsets.assign(1, exit->coord);
            to->offsets.assign(1, enter->coord);
            break;
        }
    }
}

} // namespace

void LiftState::finish() {
    updatePortal();
    ChainStableState::finish();
}

int32_t LiftState::play() {
    cells.clear();
    if (!logic) return 0;
    for (GameItemData* cell : logic->itemBook.view) {
        GameItem* lift = cell ? cell->layer(Lift) : nullptr;
        if (!lift || lift->values.size() <= kCountdown) continue;
        int32_t& countdown = lift->values[kCountdown];
        if (countdown > 0) {
            --countdown;
            continue;
        }
        // A route that left the board at once laid no link here: the lift
        // has nowhere to go and waits where it is.
        const auto link = cell->routeLinks.find(lift->tag);
        if (link == cell->routeLinks.end()) continue;
        countdown = std::max(link->second.interval, 0);
        cells.push_back(cell);
    }
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        if (queueAction(BoardActionLift, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord)) ++queued;
    }
    return queued;
}

void LiftState::updatePortal() {
    if (!logic) return;
    relink(logic, PortalEnter, PortalExit);
    relink(logic, HidePortalEnter, HidePortalExit);
    logic->isolatedBook.clear();
}
