/*
 * Advances the board's running actions one step per call and applies their effects to the cells.
 * runActionList walks the general list, runGameItemAction counts down one action's budget and ends
 * it when finished, and runningGameItemAction picks the handler for its type. A handler typically
 * polls the phase word written by the view, changes cells, queues coordinates on the logic's check
 * list and ends through finishAction, which runs the callback and deletes the action. Cover, bomb
 * and swap rules are reached through one shared table of replaceable functions. Rules and
 * callbacks can erase the action being handled, so a lifetime token tells whether it may still be
 * read.
 */
#include "board/logic/GameBoardActionRunner.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/SpecialCoverLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "board/hooks/GameBoardDelegate.h"

namespace {

using Action = GameBoardActionDataSet;

// Until the cover, explosion and swap rules are filled these report that
// nothing reacted, which is what an empty board answers.
GameBoardActionRunner::Rules defaultRules()
{
    using Done = GameBoardActionRunner::Done;
    // The defaults forward to the cover, bomb and swap rule classes and to the board view. Most
    // take a cell pointer and pass on its coordinate, so null is caught here; handlers rely on
    // that when a lookup finds no cell.
    GameBoardActionRunner::Rules r;
    r.specialCoverLightUpAtPos = [](GameBoardLogic* logic, GameItemData* cell, float scale, bool force) {
        if (cell) SpecialCoverLogic::specialCoverLightUpAtPos(logic, cell->coord, scale, force);
    };
    r.specialCoverAtPos = [](GameBoardLogic* logic, GameItemData* cell, int32_t sides, float scale, bool gold,
                             const Done& done) {
        return cell && SpecialCoverLogic::specialCoverAtPos(logic, cell->coord, sides, scale, false, gold, done);
    };
    r.doEffectRafflesia = [](GameBoardLogic* logic, GameItemData* cell, const Done& done) {
        if (!cell) return false;
        // A new empty map for each call, so nothing recorded in it carries over from one hit to
        // the next.
        std::map<IntCoord, bool> fresh;
        return SpecialCoverLogic::doEffectRafflesia(logic, cell->coord, fresh, done);
    };
    r.tryCoverByBomb = [](GameBoardLogic* logic, GameItemData* cell, bool self, float scale) {
        return BombItemLogic::tryCoverByBomb(logic, cell, self, scale);
    };
    r.bombItemToChange = [](GameBoardLogic* logic, GameItemData* cell, TileConst kind, float scale, bool gold) {
        BombItemLogic::bombItemToChange(logic, cell, kind, scale, gold);
    };
    r.swapItemData = [](GameBoardLogic* logic, GameItemData* a, GameItemData* b) {
        if (a && b && a != b) SwapItemLogic::swapItemData(logic, {a->coord, b->coord}, false);
    };
    r.swapItemSprite = [](GameBoardLogic* logic, const IntCoord& a, const IntCoord& b, int32_t layer) {
        if (logic && logic->boardView) logic->boardView->swapItemSprite(a, b, layer);
    };
    return r;
}

GameBoardActionRunner::Rules& rulesSlot()
{
    // Built on first use and shared by every board in the process, so a replaced rule stays in
    // force until resetRules.
    static GameBoardActionRunner::Rules rules = defaultRules();
    return rules;
}

// Each takes a copy of the other's piece data.
void exchangePieces(GameItemData* a, GameItemData* b)
{
    if (!a || !b || a == b) return;
    // The first cell's data has to be saved before it is overwritten, or both cells would end up
    // with the second one's piece.
    GameItemData held(*a);
    a->getAnimalLikeDataFrom(*b);
    b->getAnimalLikeDataFrom(held);
}

bool isLive(const std::weak_ptr<const void>& life) { return !life.expired(); }

bool isOver(const Action* a) { return a->isPhase(Action::PHASE_OVER); }

void pushCheck(GameBoardLogic* logic, const IntCoord& c)
{
    // Skipping NPOS here lets callers pass a coordinate that was never set.
    if (!c.isnpos()) logic->checkList.push_back(c);
}

void refreshTopUI(GameBoardLogic* logic)
{
    if (logic->delegate) logic->delegate->refreshTopUI();
}

// Types that neither the view nor the runner ever starts: they would only pile up.
bool isNeverStarted(int32_t type)
{
    return type == BoardActionGreyFurballBomb || type == BoardActionGreyFurballMatch;
}

// Six consecutive kinds: offsets 0 to 3 shoot one way (right, top, left, bottom), 4 shoots right
// and left, 5 shoots top and bottom.
bool isGunKind(int32_t k) { return k >= Gun && k <= Gun + 5; }

// One shot of a gun towards one side, cell after cell, until a hit stops it.
// The gold bits are kept in mode, since the action may not outlive a hit.
void gunShoot(GameBoardLogic* logic, const IntCoord& gun, int side, int32_t bit, float scale, int32_t& mode)
{
    const GameBoardActionRunner::Rules& r = GameBoardActionRunner::rules();
    const std::vector<GameItemData*> line = logic->itemBook.page.slice_side(side, gun);
    for (GameItemData* cell : line) {
        // The shot ends before touching a missing, empty or still moving cell, so nothing beyond a
        // gap in the line is hit.
        if (!cell || cell->empty() || !cell->resting) return;
        r.specialCoverLightUpAtPos(logic, cell, scale, false);
        const int32_t hit = r.tryCoverByBomb(logic, cell, false, scale);
        // Once set, the bit stays for the rest of the line. With bit 2 and mode 0, a plain first
        // cell is covered with gold false; if the second has an unblocked gold floor, mode becomes
        // 2 and the second and all later cells get gold true.
        if (cell->has(GoldFloor) && !cell->blocked) mode |= bit;
        logic->addItemEffectSide(cell->coord.row, cell->coord.column, TileSideLeft, true);
        const bool covered = r.specialCoverAtPos(logic, cell, 0, scale, (mode & bit) != 0, nullptr);
        if (!covered && cell->kind == Rock &&
            (cell->status == ItemStatusIdle || cell->status == ItemStatusLanded)) {
            // A rock loses one layer per hit by stepping its kind down. Rock + 1 becomes Rock and
            // stays on the board; Rock itself drops below the range and the cell is marked
            // removed. A scale of 1.5 scores 150.
            cell->item.kind = TileConst(cell->item.kind - 1);
            logic->addScoreAction(cell, int32_t(scale * 100.f), 1.f);
            auto broken = Action::create(BoardActionElementBreak, float(Action::UNLIMITED_BUDGET), cell->coord);
            broken->kind = Rock;
            if (cell->item.kind < Rock) {
                broken->removed = true;
                cell->status = ItemStatusRemoved;
            }
            // This goes to the destroy list, which runActionList does not walk, so the break is
            // not advanced by this runner's loop.
            logic->actionArray.push(ActionListDestroy, std::move(broken));
        }
        r.doEffectRafflesia(logic, cell, nullptr);
        // Tested last, so the cell that stops the shot still takes its full hit.
        if (hit == BombItemLogic::CoverStop) return;
    }
}

void runGunShot(GameBoardLogic* logic, Action* a)
{
    if (isOver(a)) {
        GameBoardActionRunner::finishAction(logic, a);
        return;
    }
    if (!a->isPhase(Action::PHASE_BOMB)) return;
    // Clearing the word makes the gun fire once; the action then stays queued until the view
    // writes "over".
    a->phase.clear();
    GameItemData* cell = logic->getCell(a->coord1);
    if (!cell || !isGunKind(cell->item.kind)) return;
    // Everything the shots need is copied out first, because a hit may erase the action while the
    // second shot is still to come.
    const auto life = a->lifetime();
    const IntCoord at = a->coord1;
    const float scale = a->scoreScale;
    int32_t mode = a->goldFloorMode;
    // Right and up carry gold bit 2, left and down bit 1.
    struct Shot {
        int side;
        int32_t bit;
    };
    // By kind, at most two shots (side -1: none). A table rather than a
    // vector: GCC's optimiser warns (-Wnonnull) on that vector's copy.
    static const Shot kShots[][2] = {
        {{TileSideRight, 2}, {-1, 0}},
        {{TileSideTop, 2}, {-1, 0}},
        {{TileSideLeft, 1}, {-1, 0}},
        {{TileSideBottom, 1}, {-1, 0}},
        {{TileSideRight, 2}, {TileSideLeft, 1}},
        {{TileSideTop, 2}, {TileSideBottom, 1}},
    };
    // The row is chosen once, before the first shot, so a hit that changes the gun's own cell
    // cannot alter the second shot. Both shots share mode but use different bits, which keeps gold
    // picked up on one side from counting on the other.
    for (const Shot& s : kShots[cell->item.kind - Gun]) {
        if (s.side >= 0) gunShoot(logic, at, s.side, s.bit, scale, mode);
    }
    if (isLive(life)) a->goldFloorMode = mode;
}

void runGunRotation(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    GameItemData* cell = logic->getCell(a->coord1);
    if (cell && isGunKind(cell->item.kind)) {
        const int32_t turn = logic->getGunRotation();
        const int32_t k = cell->item.kind - Gun;
        if (turn != 0) {
            if (k < 4) {
                // The remainder keeps the sign of the dividend, so 4 is added before taking it
                // again. Offset 3 with turn 1 gives 0; offset 0 with turn -1 gives -1, then 3.
                cell->item.kind = TileConst(Gun + ((k + turn) % 4 + 4) % 4);
            } else {
                // Two-way guns have only two kinds, so a non-zero turn of whatever size switches
                // to the other one.
                cell->item.kind = TileConst(k == 4 ? Gun + 5 : Gun + 4);
            }
        }
    }
    GameBoardActionRunner::finishAction(logic, a);
}

void runExplore(GameBoardLogic* logic, Action* a)
{
    if (a->phase.empty()) return;
    const GameBoardActionRunner::Rules& r = GameBoardActionRunner::rules();
    // Handles one word per call. The word is copied because it belongs to the action, which a rule
    // below may delete.
    const std::string word = a->phase;
    const IntCoord from = a->coord1;
    const IntCoord to = a->coord2;
    GameItemData* cell = logic->getCell(from);
    GameItemData* next = logic->getCell(to);
    const auto life = a->lifetime();
    if (word == Action::PHASE_MOVE) {
        // param holds the steps left. Starting from 2, the first move leaves 1 and the action
        // waits for another word; the second leaves 0 and finishes it. The other words set it to 0
        // to finish at once.
        a->param -= 1;
        exchangePieces(cell, next);
        pushCheck(logic, to);
    } else if (word == Action::PHASE_ATTACK) {
        a->param = 0;
        if (next) {
            r.doEffectRafflesia(logic, next, nullptr);
            r.specialCoverAtPos(logic, next, 0, 1.f, false, nullptr);
        }
    } else if (word == Action::PHASE_ACHIEVE) {
        a->param = 0;
        if (cell && next) {
            // The piece is copied forward before its old cell is cleaned, so here the target
            // cell's former piece is lost, where a plain move exchanges the two.
            next->getAnimalLikeDataFrom(*cell);
            cell->cleanAnimalLikeData();
            pushCheck(logic, to);
            next->coveredKinds.insert(ExploreHero);
            logic->tryDoOrderList(to, {ExploreHero + 1, 0}, 1, false, 0);
        }
    } else if (word == Action::PHASE_STAND) {
        a->param = 0;
    } else if (word == Action::PHASE_ATTACK_MOVE) {
        a->param = 0;
        if (next) {
            // Runs after the hit's animation, when this action may be long gone:
            // it holds the coordinates, never the action.
            GameBoardActionRunner::Done exchange = [logic, from, to]() {
                GameItemData* x = logic->getCell(from);
                GameItemData* y = logic->getCell(to);
                if (!x || !y) return;
                exchangePieces(x, y);
                logic->checkItemBlock(x);
                logic->checkItemBlock(y);
                pushCheck(logic, from);
                GameBoardActionRunner::rules().swapItemSprite(logic, from, to, TileZOrderItem);
            };
            // The cover rule is asked only when the first rule reports no reaction. Both are given
            // the same exchange, so the pieces trade places after whichever hit took effect.
            if (!r.doEffectRafflesia(logic, next, exchange)) {
                r.specialCoverAtPos(logic, next, 0, 1.f, false, exchange);
            }
        }
    } else {
        // An unknown word is left in place and changes nothing.
        return;
    }
    if (!isLive(life)) return;
    a->phase.clear();
    // A step count that starts at 0 would never come back to it.
    if (a->param <= 0) GameBoardActionRunner::finishAction(logic, a);
}

void runItemTransform(GameBoardLogic* logic, Action* a)
{
    if (isOver(a)) {
        GameBoardActionRunner::finishAction(logic, a);
        return;
    }
    if (!a->isPhase(Action::PHASE_STEP)) return;
    a->phase.clear();
    GameItemData* cell = logic->getCell(a->coord1);
    if (!cell) return;
    const int32_t k = a->kind;
    // The cell is first made a plain animal and then refined. A kind that matches none of the
    // branches therefore stays an ordinary animal.
    cell->kind = Animal;
    cell->item.kind = Animal;
    if (k == Butterfly) {
        cell->kind = Butterfly;
        cell->item.kind = Butterfly;
    } else if (k >= Missile && k <= Wrap) {
        cell->special = specialOfPiece(k);
    } else if (k == Bird) {
        cell->item.color = AnimalColorNone;
        cell->special = AnimalBird;
    } else if (k >= AddStep && k <= AddStep + 9) {
        // The cell's kind names the whole family while the piece keeps the exact one: for AddStep
        // + 3 the cell gets AddStep and the item AddStep + 3.
        cell->kind = AddStep;
        cell->item.kind = TileConst(k);
    }
}

void runItemColor(GameBoardLogic* logic, Action* a)
{
    if (a->isPhase(Action::PHASE_STEP)) {
        // The colour changes on "step" while the animation goes on; matching is not looked at
        // until "over".
        a->phase.clear();
        if (GameItemData* cell = logic->getCell(a->coord1)) cell->item.color = a->color;
        return;
    }
    if (!isOver(a)) return;
    // Copied because finishAction deletes the action, and the coordinate is queued only after its
    // callback has run.
    const IntCoord at = a->coord1;
    GameBoardActionRunner::finishAction(logic, a);
    refreshTopUI(logic);
    pushCheck(logic, at);
    logic->setNeedCheckFalling(false);
}

void runUndo(GameBoardLogic* logic, Action* a)
{
    if (!a->isPhase(Action::PHASE_STEP)) return;
    const auto life = a->lifetime();
    // Restoring the snapshot may drop queued actions, this one included, hence the test before the
    // callback is run.
    if (!a->noUndo()) logic->useSnapshot();
    if (!isLive(life)) return;
    a->runCallback();
    logic->setNeedCheckFalling(false);
    // Erased directly because the callback has already run above; the falling check is requested
    // between the two, while the action is still listed.
    if (isLive(life)) logic->actionArray.erase(a);
}

void runWormHole(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    GameItemData* x = logic->getCell(a->coord1);
    GameItemData* y = logic->getCell(a->coord2);
    if (x && y && x != y) {
        // Read before the swap, since afterwards the cells no longer show which state they started
        // in. Without a blocked cell there is nothing to recompute.
        const bool wasBlocked = x->blocked || y->blocked;
        GameBoardActionRunner::rules().swapItemData(logic, x, y);
        x->swapTransferAbleProperty(*y);
        if (wasBlocked) {
            logic->checkItemBlock(x);
            logic->checkItemBlock(y);
        }
        const bool xm = x->isMatchable();
        const bool ym = y->isMatchable();
        if (xm && ym) {
            // Trading two matchable pieces of equal colour leaves the colours on the board as they
            // were, so no new match can arise and no check is queued.
            if (x->item.color != y->item.color) {
                pushCheck(logic, x->coord);
                pushCheck(logic, y->coord);
            }
        } else if (xm) {
            // x and y are still the same cells, now with each other's contents, so this queues the
            // cell that received the matchable piece.
            pushCheck(logic, x->coord);
        } else if (ym) {
            pushCheck(logic, y->coord);
        }
    }
    GameBoardActionRunner::finishAction(logic, a);
}


// Types whose effect is all on screen: they end when the view says so.
void runViewOnly(GameBoardLogic* logic, Action* a)
{
    if (isOver(a)) GameBoardActionRunner::finishAction(logic, a);
}

void runCrystalChange(GameBoardLogic* logic, Action* a)
{
    if (isOver(a)) {
        if (GameItemData* cell = logic->getCell(a->coord1)) cell->item.color = AnimalTypeConfig(a->param);
        GameBoardActionRunner::finishAction(logic, a);
    } else if (a->budget <= 1) {
        // The view may never say it ended; the crystal still changes.
        a->phase = Action::PHASE_OVER;
    }
}

void runPoisonSpread(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    // The source coordinate is needed after finishAction has deleted the action, so it is copied;
    // the order list is updated only once the callback has run.
    const IntCoord from = a->coord1;
    if (GameItemData* next = logic->getCell(a->coord2)) {
        next->set(Poison);
        next->special = AnimalColorNone;
        // Through the block check, so falls worked out through the cell are dropped.
        logic->checkItemBlock(next);
    }
    GameBoardActionRunner::finishAction(logic, a);
    logic->tryDoOrderList(from, {Poison, 0}, -1, false, 0);
}

void runSpiderStep(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    GameItemData* cell = logic->getCell(a->coord1);
    // Without a second coordinate the spider stays where it is and its level rises by one;
    // otherwise it moves to the second cell.
    if (a->coord2.isnpos()) {
        if (cell) cell->item.level += 1;
    } else if (GameItemData* next = logic->getCell(a->coord2)) {
        if (cell && cell != next) {
            next->special = AnimalColorNone;
            next->swap(*cell, cell->kind);
            // Cleaning comes after the swap, so whatever the swap put into the starting cell is
            // wiped and only the spider's new cell keeps a piece.
            cell->cleanAnimalLikeData();
        }
    }
    GameBoardActionRunner::finishAction(logic, a);
}

void runDestroyArea(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    const GameBoardActionRunner::Rules& r = GameBoardActionRunner::rules();
    // The two coordinates are the corners of the area. Each cell in it is lit with force on and
    // then gets both the bomb and the cover hit at scale 1.
    const std::vector<GameItemData*> area = logic->itemBook.view.slice_rectangle(a->coord1, a->coord2);
    for (GameItemData* cell : area) {
        if (!cell) continue;
        r.specialCoverLightUpAtPos(logic, cell, 1.f, true);
        r.tryCoverByBomb(logic, cell, true, 1.f);
        r.specialCoverAtPos(logic, cell, SpecialCoverLogic::kAroundBoth, 1.f, false, nullptr);
    }
    GameBoardActionRunner::finishAction(logic, a);
}

void runGoldFloor(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    logic->tryDoOrderList(a->coord1, {GoldFloor, 0}, 1, false, 0);
    // A hit may have hung its callback on this action; it still runs.
    GameBoardActionRunner::finishAction(logic, a);
}

void runDyeFloor(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    // The dye settle state hands the colour over as the integer parameter.
    const int32_t color = a->color != AnimalColorNone ? int32_t(a->color) : a->param;
    if (GameItemData* cell = logic->getCell(a->coord1)) cell->item.color = AnimalTypeConfig(color);
    pushCheck(logic, a->coord1);
    GameBoardActionRunner::finishAction(logic, a);
}

void runConveyorFloor(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    GameItemData* next = logic->getCell(a->coord2);
    // The piece comes from the action's own copy, so it does not matter what has happened to the
    // source cell since the action was queued.
    if (next && a->carried) {
        next->cleanAnimalLikeData();
        next->getAnimalLikeDataFrom(*a->carried);
        next->setTransferAbleProperty(*a->carried);
    }
    pushCheck(logic, a->coord2);
    if (next) logic->checkItemBlock(next);
    // afterStable is mode code that may erase this action, so the token is taken before it and
    // tested before carried is read again.
    const auto life = a->lifetime();
    if (logic->mode) logic->mode->afterStable(a->coord2);
    if (!isLive(life)) return;
    a->carried.reset();
    GameBoardActionRunner::finishAction(logic, a);
}

void runFlipFloor(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    pushCheck(logic, a->coord1);
    // Both steps are needed: the queued coordinate has the cell looked at for matches, and the
    // block check brings its blocked state up to date.
    logic->checkItemBlock(a->coord1);
    GameBoardActionRunner::finishAction(logic, a);
}

// A dandelion or crystal bottle has put its pieces down: the cells it held are free again.
void runPieceReplace(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    // The type decides which claim is released. Only that kind is erased, so a claim by the other
    // kind on the same cell remains.
    const TileConst kind = a->type == BoardActionDandelionReplace ? Dandelion : CrystalBottle;
    for (const IntCoord& c : a->coords1) {
        if (GameItemData* cell = logic->getCell(c)) cell->claimedBy.erase(kind);
    }
    GameBoardActionRunner::finishAction(logic, a);
}

void runCrownBreak(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    if (GameItemData* cell = logic->getCell(a->coord1)) cell->cleanAnimalLikeData();
    GameBoardActionRunner::finishAction(logic, a);
}

void runMossInvade(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    // insert answers the entry for the moss layer, whose kind is then set; the cell's own piece is
    // not touched here.
    if (GameItemData* next = logic->getCell(a->coord2)) next->insert(Moss).kind = Moss;
    logic->tryDoOrderList(a->coord2, {Moss, 0}, -1, false, 0);
    GameBoardActionRunner::finishAction(logic, a);
}

void runBatteryBomb(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    if (GameItemData* cell = logic->getCell(a->coord1)) {
        // The gold flag is taken from the battery's own cell, so a blast that starts on a gold
        // floor carries gold with it.
        GameBoardActionRunner::rules().bombItemToChange(logic, cell, Wrap, 1.f, cell->has(GoldFloor));
    }
    // Finished here: left queued it would go off again every frame.
    GameBoardActionRunner::finishAction(logic, a);
}

void runMagicLampRelease(GameBoardLogic* logic, Action* a)
{
    const IntCoord at = a->coord1;
    // This type waits for no phase word and releases on its first running call. The callback runs
    // first, so the cell is fetched and its kind tested only afterwards, in case the callback
    // changed it.
    GameBoardActionRunner::finishAction(logic, a);
    GameItemData* cell = logic->getCell(at);
    if (cell && cell->item.kind >= MagicLamp && cell->item.kind <= MagicLamp + 2) {
        GameBoardActionRunner::rules().bombItemToChange(logic, cell, lampSpecial(cell->item.kind), 1.f, false);
    }
}

void runAddMoves(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    // The pre-level booster state hands the count over as the integer parameter.
    const int32_t n = a->movesToAdd != 0 ? a->movesToAdd : a->param;
    logic->addMoves(n);
    GameBoardActionRunner::finishAction(logic, a);
}

void runBangerBurst(GameBoardLogic* logic, Action* a)
{
    if (!isOver(a)) return;
    if (GameItemData* cell = logic->getCell(a->coord1)) {
        // The block state is computed from the cell's contents, so the piece is removed before the
        // check.
        cell->cleanAnimalLikeData();
        logic->checkItemBlock(cell);
    }
    GameBoardActionRunner::finishAction(logic, a);
}

}  // namespace

GameBoardActionRunner::Rules& GameBoardActionRunner::rules()
{
    return rulesSlot();
}

void GameBoardActionRunner::resetRules()
{
    // Assignment replaces every function in the table, so it must not be called from inside a
    // running rule, whose own function object would be overwritten.
    rulesSlot() = defaultRules();
}

// The common ending: callback first, then deletion from whichever list holds the action. After it
// returns the pointer must not be read, so callers copy what they still need beforehand.
void GameBoardActionRunner::finishAction(GameBoardLogic* logic, GameBoardActionDataSet* action)
{
    if (!logic || !action) return;
    const auto life = action->lifetime();
    action->runCallback();
    // The callback may have erased it already; then it must not be read again.
    if (isLive(life)) logic->actionArray.erase(action);
}

void GameBoardActionRunner::runActionList(GameBoardLogic* logic)
{
    if (!logic) return;
    // A callback may erase any other action or queue new ones: remember each
    // action with its lifetime token and skip the ones that are gone.
    std::vector<std::pair<GameBoardActionDataSet*, std::weak_ptr<const void>>> walk;
    GameBoardActionList& general = logic->actionArray.general();
    walk.reserve(general.size());
    for (const auto& slot : general) {
        if (slot) walk.emplace_back(slot.get(), slot->lifetime());
    }
    // Actions queued during the walk are not in this copy and get their first turn on the next
    // call.
    for (auto& entry : walk) {
        if (!isLive(entry.second)) continue;
        runGameItemAction(logic, entry.first);
    }
}

bool GameBoardActionRunner::waitsForOver(int32_t type)
{
    // True for types whose handlers finish only when the phase reads "over".
    // BoardActionItemTransform and BoardActionItemColor, which also act on "step", answer false. A
    // new handler of the first sort needs its case here as well as in runningGameItemAction.
    switch (type) {
    case BoardActionRefreshFlying: case BoardActionCrystalChange: case BoardActionPoisonSpread:
    case BoardActionFurballTransfer: case BoardActionSpiderStep: case BoardActionDestroyArea:
    case BoardActionGoldFloor: case BoardActionDyeFloor: case BoardActionConveyorFloor:
    case BoardActionFlipFloor: case BoardActionDandelionReplace: case BoardActionCrystalBottleReplace:
    case BoardActionCrownBreak: case BoardActionMossInvade: case BoardActionWormHoleSwap:
    case BoardActionBatteryBomb: case BoardActionGunShot: case BoardActionGunRotation:
    case BoardActionAddMoves: case BoardActionBoardScroll: case BoardActionBangerBurst:
    case BoardActionLift: case BoardActionStreakBonus: return true;
    default: return false;
    }
}

// Answers true while the action stays queued, which includes one still waiting for the view to
// start it, and false once it is gone.
bool GameBoardActionRunner::runGameItemAction(GameBoardLogic* logic, GameBoardActionDataSet* action)
{
    if (!logic || !action) return false;
    const auto life = action->lifetime();
    if (isNeverStarted(action->type)) {
        finishAction(logic, action);
        return false;
    }
    if (action->state == ActionStateRunning) {
        // A budget of 2 gives three handler calls, with 1, 0 and -1 left, and the next call ends
        // the action. Ending this way runs only the callback; an effect the handler was holding
        // back for a phase word is not applied.
        if (action->budget <= -1) {
            action->state = ActionStateFinished;
        } else {
            action->budget -= 1;
            runningGameItemAction(logic, action);
            if (!isLive(life)) return false;
        }
    }
    // Read again after the handler, so an action whose state became finished during this call also
    // ends in it.
    if (action->state != ActionStateFinished) return true;
    // This type has no handler, so its cell is queued for matching here, before finishAction
    // deletes the coordinate.
    if (action->type == BoardActionSpecialMade) {
        pushCheck(logic, action->coord1);
        logic->setNeedCheckFalling(false);
        if (!isLive(life)) return false;
    }
    // Finished by the budget or by the view: the callback still runs, once.
    finishAction(logic, action);
    return false;
}

void GameBoardActionRunner::runningGameItemAction(GameBoardLogic* logic, GameBoardActionDataSet* a)
{
    if (!logic || !a) return;
    switch (a->type) {
    case BoardActionRefreshFlying:
    case BoardActionFurballTransfer:
    case BoardActionBoardScroll:
    case BoardActionLift:
    case BoardActionStreakBonus: runViewOnly(logic, a); break;
    case BoardActionCrystalChange: runCrystalChange(logic, a); break;
    case BoardActionPoisonSpread: runPoisonSpread(logic, a); break;
    case BoardActionSpiderStep: runSpiderStep(logic, a); break;
    case BoardActionDestroyArea: runDestroyArea(logic, a); break;
    case BoardActionGoldFloor: runGoldFloor(logic, a); break;
    case BoardActionDyeFloor: runDyeFloor(logic, a); break;
    // Nothing to wait for: the first running call ends it, and its callback does whatever is left
    // to do.
    case BoardActionCollectFloor: finishAction(logic, a); break;
    case BoardActionConveyorFloor: runConveyorFloor(logic, a); break;
    case BoardActionFlipFloor: runFlipFloor(logic, a); break;
    case BoardActionDandelionReplace:
    case BoardActionCrystalBottleReplace: runPieceReplace(logic, a); break;
    case BoardActionCrownBreak: runCrownBreak(logic, a); break;
    case BoardActionMossInvade: runMossInvade(logic, a); break;
    case BoardActionExploreStep: runExplore(logic, a); break;
    case BoardActionWormHoleSwap: runWormHole(logic, a); break;
    case BoardActionBatteryBomb: runBatteryBomb(logic, a); break;
    case BoardActionMagicLampRelease: runMagicLampRelease(logic, a); break;
    case BoardActionGunShot: runGunShot(logic, a); break;
    case BoardActionGunRotation: runGunRotation(logic, a); break;
    case BoardActionItemTransform: runItemTransform(logic, a); break;
    case BoardActionAddMoves: runAddMoves(logic, a); break;
    case BoardActionItemColor: runItemColor(logic, a); break;
    case BoardActionUndo: runUndo(logic, a); break;
    case BoardActionBangerBurst: runBangerBurst(logic, a); break;
    // A type without a handler changes no cells here and ends when its budget runs out or its
    // state is set to finished.
    default: break;
    }
}
