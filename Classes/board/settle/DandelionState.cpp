/*
 * Spreads the piece of a fully grown element onto a few other cells. isMatched pairs each ready
 * source with targets from chooseTargets, which claims them so that no later source of the same
 * element takes them. play copies the piece onto the targets at once and queues one action per
 * source. The action's callback drops the claims and counts the spread off, and the last one runs
 * the closing board check and clears the falling request. A search that was not played gives its
 * claims back through releaseUnplayed.
 */
#include "board/settle/DandelionState.h"

#include <algorithm>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/ItemHalfStableCheckLogic.h"

namespace {

bool isCandidate(const GameItemData* cell, TileConst own) {
    return cell && !cell->none() && cell->claimedBy.count(own) == 0 &&
           !cell->hasAny({Locker, Dandelion, CrystalBottle}) && cell->isNormalAnimal() && !cell->has(Furball) &&
           cell->isAvailable() && !cell->hasChest();
}

// Cells are looked up by coordinate when the action ends, so no cell pointers are kept for the
// length of the action.
void release(GameBoardLogic* logic, const std::vector<IntCoord>& coords, TileConst own) {
    if (!logic) return;
    for (const IntCoord& c : coords) {
        if (GameItemData* cell = logic->getCell(c)) cell->claimedBy.erase(own);
    }
}

}  // namespace

SpreadPieceState::SpreadPieceState(TileConst own, TileConst aim, GameItemActionType type)
    : ownLayer(own), aimLayer(aim), actionType(type) {}

bool SpreadPieceState::isMatched() {
    // Claims from an earlier unplayed search would otherwise keep their cells out of this one.
    releaseUnplayed();
    spreads.clear();
    if (!logic) return false;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || !cell->isAvailable() || !cell->isMaxGrade(ownLayer)) continue;
        // A level may put the element on a cell without a piece; copying
        // nothing would wipe the targets.
        if (cell->is(None)) continue;
        Targets targets = chooseTargets(cell->item.color, cell->special);
        if (!targets.empty()) spreads.emplace_back(cell, std::move(targets));
    }
    _unplayed = !spreads.empty();
    return !spreads.empty();
}

void SpreadPieceState::onEnter() {
    BaseStableState::onEnter();
    pending = play();
}

void SpreadPieceState::onExit() { BaseStableState::onExit(); }

void SpreadPieceState::onComplete() {
    BaseStableState::onComplete();
    // Only the completion that brings pending to 0 goes on, so the board check waits for the last
    // spread.
    if (pending != 0 || !logic) return;
    ItemHalfStableCheckLogic::checkAllMapWithNoMove(logic);
    logic->setNeedCheckFalling(false);
}

int32_t SpreadPieceState::getAimMaxSize(int32_t, int32_t) const {
    // A negative count in the level file is as good as none.
    return logic && logic->roosts > 0 ? logic->roosts : kDefaultAims;
}

SpreadPieceState::Targets SpreadPieceState::chooseTargets(AnimalTypeConfig color, AnimalTypeConfig specialKind) {
    Targets chosen;
    Targets spare;
    if (!logic) return chosen;
    bool anyAim = false;
    // The range test relies on the line specials and the wrap standing together in the constants'
    // order.
    const bool lineOrWrap = specialKind >= AnimalRowLine && specialKind <= AnimalWrap;
    const bool coloured = isPieceColor(color);
    for (GameItemData* cell : logic->itemBook.view) {
        if (!isCandidate(cell, ownLayer)) continue;
        const bool aimed = cell->has(aimLayer);
        anyAim = anyAim || aimed;
        if (specialKind == AnimalBird) {
            chosen.push_back(cell);
        } else if (lineOrWrap) {
            (aimed || cell->item.color == color ? chosen : spare).push_back(cell);
        } else if (coloured) {
            // A plain piece skips targets of its own colour, even aimed ones, as the copy would
            // change nothing in their colour.
            if (cell->item.color != color) chosen.push_back(cell);
        } else {
            chosen.push_back(cell);
        }
    }
    if (chosen.size() >= 2) {
        GameBoardLogic::shuffle(chosen);
        if (anyAim) {
            // The partition keeps the shuffled order within both groups. With five chosen, two of
            // them aimed, and three wanted, both aimed cells stay and one random other joins them.
            std::stable_partition(chosen.begin(), chosen.end(),
                                  [this](const GameItemData* cell) { return cell->has(aimLayer); });
        }
    }
    const size_t wanted = size_t(getAimMaxSize());
    if (chosen.size() > wanted) {
        // Spare cells only fill a gap: with three wanted and one chosen, two come from the
        // shuffled spares.
        chosen.resize(wanted);
    } else if (chosen.size() < wanted && !spare.empty()) {
        GameBoardLogic::shuffle(spare);
        while (chosen.size() < wanted && !spare.empty()) {
            chosen.push_back(spare.back());
            spare.pop_back();
        }
    }
    for (GameItemData* cell : chosen) cell->claimedBy.insert(ownLayer);
    return chosen;
}

int32_t SpreadPieceState::play() {
    if (!_unplayed || !logic) return 0;
    // From here the claims belong to the action callbacks; the cleared flag keeps releaseUnplayed
    // off them and makes a second play queue nothing.
    _unplayed = false;
    std::stable_sort(spreads.begin(), spreads.end(), [](const Spread& a, const Spread& b) {
        if (a.first->coord.row != b.first->coord.row) return a.first->coord.row < b.first->coord.row;
        return a.first->coord.column < b.first->coord.column;
    });
    int32_t queued = 0;
    for (const Spread& spread : spreads) {
        GameItemData* source = spread.first;
        if (GameItem* own = source->layer(ownLayer)) own->level = 1;
        std::vector<IntCoord> coords;
        coords.reserve(spread.second.size());
        for (GameItemData* target : spread.second) {
            coords.push_back(target->coord);
            // The target changes on the board before the action runs. The whole item is assigned
            // after changeItemType, so the source's values are the ones that stay, and the block
            // check then sees the finished piece.
            target->kind = source->kind;
            target->changeItemType(source->item.color, source->special);
            target->item = source->item;
            logic->checkItemBlock(target);
        }
        auto action = GameBoardActionDataSet::create(actionType, float(GameBoardActionDataSet::UNLIMITED_BUDGET),
                                                     source->coord);
        if (!action) continue;
        action->coords1 = coords;
        // The runner drops the claims only on the view's "over"; a spread
        // ended any other way must not keep its cells claimed.
        const TileConst own = ownLayer;
        // Claims go first, since onComplete may run the closing board check. The callback has to
        // be set before the push gives the action away.
        action->callback = [this, coords, own]() {
            release(logic, coords, own);
            onComplete();
        };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    return queued;
}

void SpreadPieceState::releaseUnplayed() {
    // The spreads list outlives play, so this flag, not the list, tells whether the claims are
    // still held here.
    if (!_unplayed) return;
    for (const Spread& spread : spreads)
        for (GameItemData* cell : spread.second) cell->claimedBy.erase(ownLayer);
    _unplayed = false;
}

// Dandelions differ from the shared behaviour only in these three constants.
DandelionState::DandelionState() : SpreadPieceState(Dandelion, DandelionAim, BoardActionDandelionReplace) {}
