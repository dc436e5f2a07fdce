/*
 * Flies a butterfly to a cell chosen by findAimItem. The choice goes from cells under ingredients,
 * to unfinished level targets, to a fixed order of preference. The first look happens when the
 * animation begins; if it fails, onLogicUpdate waits and looks again until tryTakeOff succeeds or
 * the retries run out. Both endings set the action's phase to over and end the animation, and
 * coord2 tells them apart: it holds the target after a flight and NPOS after giving up.
 */
#include "board/tiles/ButterflyPlayer.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/hooks/BoardViewHooks.h"
#include "eng/Log.h"

namespace {

using Cells = std::vector<GameItemData*>;

// Main kinds a butterfly never aims at.
bool unaimable(int32_t kind) {
    switch (kind) {
    case None:
    case PoisonBottle:
    case Bird:
    case Battery:
    case ExploreHero:
    case ExploreHero + 1:
    case Gun: return true;
    default: return false;
    }
}

// The order of the cells decides between several that fit, so the shuffle in findAimItem is what
// makes the pick random.
GameItemData* firstOf(const Cells& cells, const std::function<bool(const GameItemData*)>& fits) {
    for (GameItemData* cell : cells)
        if (fits(cell)) return cell;
    return nullptr;
}

bool isCoinBlock(const GameItemData* cell) { return cell->is(Coin) || cell->is(CoinAlt); }

// The cells a tarot target asks for: light-up floors with a main item in the
// areas the candidates' tarot parts span.
GameItemData* tarotCell(GameBoardLogic* logic, const Cells& candidates) {
    // TarotState holds a card back while Ice lies in its rectangle, so the flight goes for the
    // iced cells there and not for the card.
    Cells found;
    for (const GameItemData* cell : candidates) {
        const GameItem* part = cell->layer(Tarot);
        if (!part || part->offsets.empty()) continue;
        const IntCoord corner = cell->coord + part->offsets.front();
        for (GameItemData* inside : logic->itemBook.view.slice_rectangle(cell->coord, corner))
            if (inside && inside->has(Ice) && inside->kind != None) found.push_back(inside);
    }
    if (found.empty()) return nullptr;
    GameBoardLogic::shuffle(found);
    return found.front();
}

GameItemData* forTarget(GameBoardLogic* logic, const GameTarget& target, const Cells& candidates, int32_t goldMode) {
    const int32_t kind = target.kind;
    switch (kind) {
    case Animal:
        return firstOf(candidates,
                       [&](const GameItemData* c) { return c->is(Animal) && c->item.color == target.color; });
    case Coin:
    case Snow:
    case CoinAlt: return firstOf(candidates, [&](const GameItemData* c) { return c->kind == kind; });
    case Ice: return firstOf(candidates, [](const GameItemData* c) { return c->has(Ice); });
    case GoldFloor: {
        GameItemData* found = nullptr;
        // Mode 0 first looks for a floor cell that is blocked or holds a coin block; the other
        // modes go straight to the plain search below, which also serves mode 0 when nothing was
        // found.
        if (goldMode == 0) {
            found = firstOf(candidates, [](const GameItemData* c) {
                return c->isProductGoldFloorEnable() && (c->blocked || isCoinBlock(c));
            });
        }
        if (!found) found = firstOf(candidates, [](const GameItemData* c) { return c->isProductGoldFloorEnable(); });
        return found;
    }
    case HoneyPuddle: {
        // Existing puddles come before the jars, whatever the order of the candidates.
        GameItemData* found = firstOf(candidates, [](const GameItemData* c) { return c->has(HoneyPuddle); });
        if (!found) found = firstOf(candidates, [](const GameItemData* c) { return c->is(HoneyJar); });
        return found;
    }
    case RafflesiaTarget:
    case Rafflesia: return firstOf(candidates, [](const GameItemData* c) { return c->is(Rafflesia); });
    // The target's own kind is ruled out by unaimable, so the ExplorePower cells are aimed at
    // instead.
    case ExploreHero + 1: return firstOf(candidates, [](const GameItemData* c) { return c->is(ExplorePower); });
    case Tarot: return tarotCell(logic, candidates);
    case Crown: return firstOf(candidates, [](const GameItemData* c) { return c->is(Crown); });
    case Moss: return firstOf(candidates, [](const GameItemData* c) { return c->has(Moss); });
    // Null is no failure here: findAimItem goes on to the next target, and in the end to fallback.
    default: return nullptr;
    }
}

GameItemData* fallback(const Cells& candidates) {
    // Each test runs over all candidates before the next one is tried, so a Coin at the end of the
    // list still beats a CoinAlt at its start.
    const std::vector<std::function<bool(const GameItemData*)>> order = {
        [](const GameItemData* c) { return c->is(Coin); },
        [](const GameItemData* c) { return c->is(CoinAlt); },
        [](const GameItemData* c) { return c->hasChest(); },
        [](const GameItemData* c) { return c->has(Locker); },
        [](const GameItemData* c) { return c->has(Furball); },
        [](const GameItemData* c) { return c->is(Poison); },
        [](const GameItemData* c) { return c->has(Ice); },
        [](const GameItemData* c) { return c->is(Crystal); },
        [](const GameItemData* c) { return !c->is(Butterfly) && !c->is(Animal); },
        [](const GameItemData* c) { return c->is(Animal) && c->special < AnimalRowLine; },
    };
    for (const auto& fits : order)
        if (GameItemData* found = firstOf(candidates, fits)) return found;
    // Needs at least one candidate; findAimItem returns before this point when there are none.
    return candidates.front();
}

} // namespace

GameItemData* ButterflyPlayer::findAimItem(GameBoardLogic* logic, int32_t goldMode) {
    if (!logic) return nullptr;
    Cells candidates;
    Cells ingredients;
    for (GameItemData* cell : logic->itemBook.view.items) {
        if (!cell || cell->none() || cell->empty()) continue;
        // tryTakeOff raises aimCount, so a cell another butterfly is flying to does not become a
        // candidate.
        if (cell->aimCount > 0 || cell->specialHit || !cell->isAvailable() || cell->has(Dandelion)) continue;
        if (cell->status != ItemStatusIdle && cell->status != ItemStatusFalling && cell->status != ItemStatusLanded)
            continue;
        if (unaimable(cell->kind) || (cell->is(Animal) && cell->special == AnimalBird)) continue;
        // Rabbits are never aimed at themselves; they only steer the order below. A board with
        // rabbits and no other candidate gives null.
        if (cell->is(Rabbit)) {
            ingredients.push_back(cell);
        } else {
            candidates.push_back(cell);
        }
    }
    if (candidates.empty()) return nullptr;
    if (candidates.size() > 1) GameBoardLogic::shuffle(candidates);

    if (!ingredients.empty()) {
        // Clearing under an ingredient brings it down.
        auto underIngredient = [&](const GameItemData* c) {
            // With an ingredient in row 2, a candidate in row 5 of the same column counts as under
            // it, and one in row 1 does not.
            for (const GameItemData* i : ingredients)
                if (i->coord.column == c->coord.column && i->coord.row < c->coord.row) return true;
            return false;
        };
        // The stable sort keeps the shuffled order among equals, so the choice between several
        // cells under ingredients stays random.
        std::stable_sort(candidates.begin(), candidates.end(), [&](const GameItemData* a, const GameItemData* b) {
            const bool ua = underIngredient(a);
            const bool ub = underIngredient(b);
            if (ua != ub) return ua;
            return a->aimCount < b->aimCount;
        });
        // While an ingredient is on the board, the level targets and the fallback are not
        // consulted, even if no candidate lies under one.
        return candidates.front();
    }

    // Targets are tried in book order and finished ones are skipped, so the first unfinished
    // target with a fitting cell wins.
    for (const GameTarget& target : logic->targetBook) {
        if (target.count >= target.total) continue;
        if (GameItemData* found = forTarget(logic, target, candidates, goldMode)) return found;
    }
    return fallback(candidates);
}

// Resets the whole flight state, so nothing carries over from an earlier request. A failed first
// look starts the wait but does not count as a retry.
void ButterflyPlayer::onAnimationBegan(Animation& request) {
    _target = IntCoord::NPOS;
    _wait = 0.f;
    _flight = 0.f;
    _retries = 0;
    _flying = false;
    GameBoardLogic* logic = request.getLogic();
    GameBoardActionDataSet* action = request.getAction();
    if (logic && action && !tryTakeOff(logic, action)) _wait = kRetrySeconds;
}

bool ButterflyPlayer::tryTakeOff(GameBoardLogic* logic, GameBoardActionDataSet* action) {
    GameItemData* target = findAimItem(logic, action->goldFloorMode);
    if (!target) return false;
    // From here the cell is reserved for this flight. The target is written to the action as well,
    // since that is where the logic reads the destination.
    ++target->aimCount;
    _target = target->coord;
    action->coord2 = _target;
    _flying = true;
    _flight = 0.f;
    if (logic->boardView && host()) host()->setTilePosition(logic->boardView->toPosition(_target));
    return true;
}

void ButterflyPlayer::onLogicUpdate(float dt) {
    GameBoardActionDataSet* action = _request.getAction();
    GameBoardLogic* logic = _request.getLogic();
    if (!action || !logic) {
        endAnimation();
        return;
    }
    if (_flying) {
        // Arrival is decided by elapsed time alone, not by where the host tile is.
        _flight += dt;
        if (_flight >= kFlightSeconds) land(action);
        return;
    }
    _wait -= dt;
    if (_wait > 0.f) return;
    if (tryTakeOff(logic, action)) return;
    // With kMaxRetries at 4 and 1.5 seconds before each look, the butterfly gives up about 6
    // seconds after the animation began.
    if (++_retries >= kMaxRetries) {
        giveUp(action);
        return;
    }
    _wait = kRetrySeconds;
}

void ButterflyPlayer::land(GameBoardActionDataSet* action) {
    _flying = false;
    // The logic lowers the aim count when it takes the arrival.
    action->phase = GameBoardActionDataSet::PHASE_OVER;
    endAnimation();
}

void ButterflyPlayer::giveUp(GameBoardActionDataSet* action) {
    // The first look is not in _retries, so four failed retries are logged as 5 tries.
    eng::logAt(eng::LogLevel::Warning, "qk", "butterfly found no target after %d tries", _retries + 1);
    action->coord2 = IntCoord::NPOS;
    // The phase is set to over here too, so an action without a target ends like a landed one and
    // does not keep the board busy.
    action->phase = GameBoardActionDataSet::PHASE_OVER;
    endAnimation();
}
