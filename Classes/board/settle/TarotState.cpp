/*
 * Finds tarot cards whose whole rectangle is free of ice and clears them. isMatched fills cells
 * and must run before play, which works through that list and empties it, so a second play without
 * a new search queues nothing.
 */
#include "board/settle/TarotState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

constexpr int32_t kTarotScore = 20000;

// The far corner of the card's rectangle; the cell itself when the part keeps no offset.
IntCoord cardCorner(const GameItemData* cell) {
    const GameItem* part = cell->layer(Tarot);
    const IntCoord offset = part ? part->offset(0) : IntCoord::NPOS;
    return offset.isnpos() ? cell->coord : cell->coord + offset;
}

// A single iced cell anywhere in the card's rectangle holds the whole card back.
bool iced(const GameBoardLogic* logic, const GameItemData* cell) {
    if (cell->has(Ice)) return true;
    for (const GameItemData* other : logic->itemBook.page.slice_rectangle(cell->coord, cardCorner(cell)))
        if (other && other->has(Ice)) return true;
    return false;
}

} // namespace

bool TarotState::isMatched() {
    cells.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view)
        if (cell && cell->has(Tarot) && !iced(logic, cell)) cells.push_back(cell);
    return !cells.empty();
}

int32_t TarotState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (GameItemData* cell : cells) {
        const GameItem* part = cell->layer(Tarot);
        if (!part) continue;
        const IntCoord at = cell->coord;
        // Both corners are read while the Tarot layer is still there; after the erase below,
        // cardCorner would fall back to the cell itself and the area would shrink to one cell.
        const IntCoord corner = cardCorner(cell);
        logic->tryDoOrderList(at, {Tarot, AnimalColorNone}, 1, part->kind - Tarot + 1 != 0, ItemStatusIdle);
        logic->addScoreAction(cell, kTarotScore, 1.f);
        const bool queuedClear =
            queueAction(BoardActionDestroyArea, float(GameBoardActionDataSet::UNLIMITED_BUDGET), at, corner);
        // Taken off at once: whatever the clear does, the card goes once.
        cell->layers.erase(Tarot);
        if (queuedClear) ++queued;
    }
    cells.clear();
    return queued;
}
