/*
 * Lets poison take over one neighbouring piece. All possible source and target pairs are collected
 * from the current view, one is drawn at random, and a single action carries it out. A flag set
 * when poison was destroyed cancels one turn and is cleared by doing so.
 */
#include "board/settle/InactiveBlockerState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/RuleHelpers.h"

namespace {

// Applied to source and target alike, so a covered or locked poison does not spread either. It
// also rules out null before the kind is read.
bool canTakePart(const GameItemData* cell) {
    return cell && !cell->none() && !cell->empty() && cell->isAvailable() &&
           !cell->hasAny({Locker, Dandelion, CrystalBottle, Chest, ChestAlt, Furball});
}

} // namespace

int32_t InactiveBlockerState::start() {
    if (logic && logic->venomDestroyed) {
        // The player cleared poison this move: it rests for one move.
        logic->venomDestroyed = false;
        return 0;
    }
    return play();
}


bool InactiveBlockerState::canBePoisoned(const GameItemData* cell) {
    switch (cell->getAnimalType()) {
    case Animal:
    case Missile:
    case Wrap:
    case Bird:
    case Crystal:
    case Butterfly:
    case ExplorePower:
    case AddStep: return true;
    default: return false;
    }
}

std::vector<InactiveBlockerState::Spread> InactiveBlockerState::spreads() const {
    std::vector<Spread> out;
    if (!logic) return out;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    for (GameItemData* source : logic->itemBook.view) {
        if (!canTakePart(source) || !source->isAny({Poison, PoisonBottle})) continue;
        const auto sides = page.side(source->coord);
        for (int side = TileSideTop; side <= TileSideRight; ++side) {
            GameItemData* target = sides[size_t(side)];
            // A border on either of the two touching sides stops the spread.
            if (!canTakePart(target) || source->hasBorder(side) || target->hasOppositeBorder(side)) continue;
            // A target beside several poisons is listed once for each: with three around it, it
            // has three entries in the draw.
            if (canBePoisoned(target)) out.emplace_back(source, target);
        }
    }
    return out;
}

int32_t InactiveBlockerState::play() {
    if (!logic) return 0;
    std::vector<Spread> pairs = spreads();
    auto pick = GameBoardLogic::random(pairs);
    if (pick == pairs.end()) return 0;
    const IntCoord from = pick->first->coord;
    return queueAction(BoardActionPoisonSpread, kUntilDone, from, pick->second->coord) ? 1 : 0;
}
