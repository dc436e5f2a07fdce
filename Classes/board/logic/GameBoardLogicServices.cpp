/*
 * Holds the board's undo, side counters, target progress, element counts, palette, cell queries
 * and enter and exit styles. Most of it reads itemBook through two pages: page for the cells by
 * slot, and view for the visible ones. Undo is incremental: snapshotBoard mirrors the cells at the
 * newest snapshot, and each older snapshot keeps just the cells that changed before the next one
 * was taken. Rules change the data first and then tell delegate or boardView, or queue an action
 * in actionArray. Both pointers may be null, in which case the data still changes.
 */
#include <algorithm>
#include <climits>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GenerateCondition.h"
#include "board/model/BoardMath.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/ScoreCountLogic.h"
#include "eng/Log.h"
#include "board/hooks/GameBoardDelegate.h"

namespace {

// A rafflesia target's piece flies from the middle of its 2 by 2 square.
constexpr float kRafflesiaOffset = 35.f;
// Collect floors 121 to 126 take the colour kind - 120.
constexpr int32_t kCollectFloorColorBase = CollectFloor - 1;

// Takes single sides only; a combined side such as TileSideAll has no one opposite and gives -1.
int facingSide(int side) {
    switch (side) {
    case TileSideTop: return TileSideBottom;
    case TileSideBottom: return TileSideTop;
    case TileSideLeft: return TileSideRight;
    case TileSideRight: return TileSideLeft;
    default: return -1;
    }
}

// The neighbours a side spreads to, with the side each is marked on.
std::vector<std::pair<IntCoord, int>> spreadTargets(int32_t row, int32_t column, int side) {
    // Combined sides yield one entry per direction: TileSideTopBottom gives the cell above marked
    // on its bottom and the cell below marked on its top. Coordinates are not checked against the
    // board here, so callers look each one up and skip the nulls. An unknown side gives an empty
    // list.
    const IntCoord c(row, column, 0);
    std::vector<std::pair<IntCoord, int>> out;
    const bool up = side == TileSideTop || side == TileSideTopBottom || side == TileSideAll;
    const bool down = side == TileSideBottom || side == TileSideTopBottom || side == TileSideAll;
    const bool left = side == TileSideLeft || side == TileSideLeftRight || side == TileSideAll;
    const bool right = side == TileSideRight || side == TileSideLeftRight || side == TileSideAll;
    if (up) out.emplace_back(c.top(), TileSideBottom);
    if (down) out.emplace_back(c.bottom(), TileSideTop);
    if (left) out.emplace_back(c.left(), TileSideRight);
    if (right) out.emplace_back(c.right(), TileSideLeft);
    return out;
}

} // namespace

// ---- undo ----

void GameBoardLogic::syncSnapshotBoard() {
    // Example: slot 7 holds A at the first snapshot and B at the second. Taking the second moves
    // (7, A) into the first snapshot's cells and sets snapshotBoard[7] to B. Undoing once puts B
    // on the board and A back into snapshotBoard, so undoing again restores A.
    const std::vector<GameItemData*>& items = itemBook.page.items;
    GameBoardSnapshot* previous = snapshots.empty() ? nullptr : &snapshots.back();
    // After a size change the old slots no longer pair up with the new ones, so nothing is handed
    // to the last snapshot and the copy is built afresh from default cells.
    if (snapshotBoard.size() != items.size()) {
        previous = nullptr;
        snapshotBoard.assign(items.size(), GameItemData());
    }
    // Stands in for null slots, so they compare and copy like any other cell and slot indices stay
    // aligned.
    static const GameItemData noCell;
    for (size_t i = 0; i < items.size(); ++i) {
        const GameItemData& now = items[i] ? *items[i] : noCell;
        GameItemData& was = snapshotBoard[i];
        if (was == now) continue;
        // The old value is moved out, which is fine only because the next statement overwrites it.
        if (previous) previous->cells.emplace_back(i, std::move(was));
        was = now;
    }
}

// The sync has to come before the push: at that moment snapshots.back() is still the previous
// snapshot, the one that must receive the replaced cells. The cells of the new snapshot itself
// live in snapshotBoard, and its own list starts out empty. propsType is not set here; a caller
// can fill it through the returned reference, which the next push or pop may invalidate.
GameBoardSnapshot& GameBoardLogic::takeSnapshot() {
    syncSnapshotBoard();
    GameBoardSnapshot snapshot;
    snapshot.targets = targetBook;
    snapshot.score = score;
    snapshot.movesLeft = movesLeft;
    snapshot.movesUsed = movesUsed;
    snapshot.spawnCount = spawnCount;
    snapshot.ingredientPending = ingredientPending;
    snapshot.ingredientsCollected = ingredientsCollected;
    snapshot.sequencePositions = sequencePositions;
    snapshot.elemCounts = elemCounts;
    snapshot.keptElemCounts = keptElemCounts;
    snapshot.blockRules = blockRules;
    snapshots.push_back(std::move(snapshot));
    return snapshots.back();
}

// Goes back to the newest snapshot and drops it, so repeated calls step further back one snapshot
// at a time.
bool GameBoardLogic::useSnapshot() {
    if (snapshots.empty()) {
        // Nothing to go back to: the board stays as it is.
        eng::logAt(eng::LogLevel::Warning, "qk", "useSnapshot: no snapshot stored");
        return false;
    }
    // Moved out before the pop, since pop_back destroys the stored element and its fields are
    // still needed below.
    GameBoardSnapshot snapshot = std::move(snapshots.back());
    snapshots.pop_back();

    // Bounded by both sizes because the copy may have been made for a page of another size. Null
    // slots are skipped, and cells that already match are not written.
    const size_t n = std::min(snapshotBoard.size(), itemBook.page.items.size());
    for (size_t i = 0; i < n; ++i) {
        GameItemData* cell = itemBook.page.items[i];
        if (cell && *cell != snapshotBoard[i]) *cell = snapshotBoard[i];
    }
    // The snapshot before becomes the last one: its cells go back to the board copy.
    if (!snapshots.empty()) {
        for (auto& kept : snapshots.back().cells)
            if (kept.first < snapshotBoard.size()) snapshotBoard[kept.first] = std::move(kept.second);
        // Emptied because these entries are now moved-from and describe no difference any more;
        // left in place, the next undo would write them over good cells. The next takeSnapshot
        // fills the list again.
        snapshots.back().cells.clear();
    }
    targetBook = snapshot.targets;
    // Called with the targets already restored but score and moves not yet, so a delegate reading
    // those inside rollbackProps still sees the values being undone. refreshTopUI comes after
    // everything is back.
    if (snapshot.propsType != PropsSwap && delegate) delegate->rollbackProps(snapshot.propsType);
    score = snapshot.score;
    movesLeft = snapshot.movesLeft;
    movesUsed = snapshot.movesUsed;
    spawnCount = snapshot.spawnCount;
    ingredientPending = snapshot.ingredientPending;
    ingredientsCollected = snapshot.ingredientsCollected;
    sequencePositions = snapshot.sequencePositions;
    elemCounts = snapshot.elemCounts;
    keptElemCounts = snapshot.keptElemCounts;
    blockRules = snapshot.blockRules;

    // isolatedBook is not part of a snapshot, so each restored cell is checked again before the
    // view is rebuilt from the data.
    checkItemBlock();
    if (boardView) {
        boardView->cleanItemView();
        boardView->initItemView(false);
    }
    if (delegate) delegate->refreshTopUI();
    return true;
}

// ---- side counters ----

void GameBoardLogic::clearItemEffect() {
    for (GameItemData* cell : itemBook.page.items)
        if (cell) cell->swapEffects.clear();
}

// Adds to the counters without resetting them, so calling it twice without clearItemEffect in
// between counts the same matches twice. Each unlocked cell in a match group marks itself on all
// sides, and its non-empty neighbours on the side that faces it. A locked cell starts nothing but
// can still be marked by a neighbour.
void GameBoardLogic::countItemEffectSideForSwap() {
    const GameItemBook::CellPage& view = itemBook.view;
    for (GameItemData* cell : view.items) {
        if (!cell || cell->empty() || cell->matchGroup == 0 || cell->has(Locker)) continue;
        cell->swapEffects.add(TileSideAll);
        const std::array<GameItemData*, 4> near = view.side(cell->coord);
        // The side value doubles as the index into near, so the four single sides must stay
        // consecutive and in the order in which view.side returns the neighbours.
        for (int side = TileSideTop; side <= TileSideRight; ++side) {
            GameItemData* other = near[size_t(side)];
            if (other && !other->empty()) other->swapEffects.add(facingSide(side));
        }
    }
}

// The lock and availability tests apply to the named cell alone. If it fails them nothing spreads
// either, while neighbours are marked without being tested.
void GameBoardLogic::addItemEffectSide(int32_t row, int32_t column, int side, bool spread) {
    GameItemData* cell = getCell(IntCoord(row, column, 0));
    if (!cell || cell->has(Locker) || !cell->isAvailable()) return;
    cell->swapEffects.add(side);
    if (!spread) return;
    for (const auto& target : spreadTargets(row, column, side))
        if (GameItemData* other = getCell(target.first)) other->swapEffects.add(target.second);
}

// Takes back a mark together with its spread; unlike addItemEffectSide it spreads each time. When
// the cell itself carries no marks the call stops, leaving the neighbours' counters alone too.
void GameBoardLogic::subItemEffectSide(int32_t row, int32_t column, int side, bool flag) {
    const IntCoord c(row, column, 0);
    GameItemData* cell = visibleCell(c);
    if (!cell || cell->swapEffects.isnone()) return;
    auto sub = [this, flag](const IntCoord& at, int s) {
        GameItemData* target = getCell(at);
        if (!target) return;
        target->swapEffects.sub(s);
        // The help grid entry is cleared only once the last mark is gone and the cell is in no
        // match group; until then another match may still need it.
        if (!flag || !target->swapEffects.isnone() || target->matchGroup != 0) return;
        // The grid is sized separately from the page and row by row, so both indices are checked
        // before writing.
        if (at.row >= 0 && size_t(at.row) < swapHelpGrid.size() && at.column >= 0 &&
            size_t(at.column) < swapHelpGrid[size_t(at.row)].size())
            swapHelpGrid[size_t(at.row)][size_t(at.column)] = 0;
    };
    sub(c, side);
    for (const auto& target : spreadTargets(row, column, side)) sub(target.first, target.second);
}

// ---- targets ----

bool GameBoardLogic::tryDoOrderList(const IntCoord& c, const ElementPair& type, int32_t n, bool flag,
                                    int32_t status) {
    // Returns whether the target still needs more, unless collect floors are in play. With total
    // 10, count 8 and n 5, raised is 13, count stops at 10, the panel hears 0 remaining and the
    // result is false. A type that is no target of the level returns false and changes nothing.
    GameTarget* target = targetBook.get(GameTargetKind(TileConst(type.first), AnimalTypeConfig(type.second)));
    if (!target) return false;
    const int32_t before = target->count;
    // Summed in 64 bits so a large n cannot overflow before the total caps it.
    const int64_t raised = int64_t(before) + n;
    target->count = clampToInt32(std::min<int64_t>(target->total, raised));

    eng::Vec2 position = getGameItemWorldPosInView(c);
    if (type.first == RafflesiaTarget) {
        position.x += kRafflesiaOffset;
        position.y -= kRafflesiaOffset;
    }

    bool result = raised < target->total;
    // On a board with collect floors the result no longer reports whether the target is open: true
    // means the piece was accepted. A piece with status ItemStatusHit skips the floor test.
    // Otherwise, off a matching floor, a matched piece in a cell without a special has its raise
    // undone, and one with a special is accepted.
    if (isCollectFloorEnable()) {
        result = true;
        if (!isCollectFloorCollectEnable(c) && status != ItemStatusHit) {
            if (status != ItemStatusMatched) {
                // The progress stays raised, so the panel must hear of it too.
                setTargetNumber(type, target->total - target->count, position, flag);
                return false;
            }
            const GameItemData* cell = getCell(c);
            if (cell && cell->special == AnimalColorNone) {
                // Takes back the raise itself: lowering the clamped count would
                // drop a target already met below its total.
                target->count = before;
                return false;
            }
        }
    }
    setTargetNumber(type, target->total - target->count, position, flag);
    return result;
}

void GameBoardLogic::setTargetNumber(const ElementPair& type, int32_t remaining, const eng::Vec2& position,
                                     bool flag) {
    if (delegate) delegate->setTargetNumber(type, remaining, position, flag);
}

// Registers the keys that updateElemCountsOnBoard will count, as that method visits existing
// entries only. A honey jar target also tracks the puddle, under the same first value. Counts
// already there restart at 0.
void GameBoardLogic::addToOrderList() {
    for (const GameTarget& target : targetBook) {
        const ElementPair type = target.getType();
        elemCounts[type] = 0;
        if (type.second == HoneyJar) elemCounts[ElementPair(type.first, HoneyPuddle)] = 0;
    }
}

bool GameBoardLogic::isCollectFloorEnable() const {
    // The page is scanned on the first call only. Floors that appear or vanish later go unnoticed
    // unless collectFloorCache is set back to -1.
    if (collectFloorCache < 0) collectFloorCache = itemBook.page.has([](const GameItemData* cell) {
        return cell && cell->has(CollectFloor);
    }) ? 1 : 0;
    return collectFloorCache == 1;
}

bool GameBoardLogic::isCollectFloorCollectEnable(const IntCoord& c) const {
    const GameItemData* cell = getCell(c);
    if (!cell) return false;
    const GameItem* floor = cell->layer(CollectFloor);
    // The view must show an item tile at c, so the answer is false whenever no boardView is set.
    if (!floor || !boardView || !boardView->tileAt(c, TileZOrderItem)) return false;
    const AnimalTypeConfig color = cell->item.color;
    // Floor kind 123 accepts colour 3 only, since 120 + 3 = 123.
    return isPieceColor(color) && floor->kind == kCollectFloorColorBase + color;
}

bool GameBoardLogic::isCollectFloorCollectEnable() const {
    for (const GameItemData* cell : itemBook.page.items)
        if (cell && isCollectFloorCollectEnable(cell->coord)) return true;
    return false;
}

// ---- element counts and generate conditions ----

void GameBoardLogic::updateElemCountsOnBoard() {
    // One cell can count under two keys, once by its item flag and once by its own flag, but never
    // twice under the same key.
    for (auto& entry : elemCounts) {
        int32_t count = 0;
        for (const GameItemData* cell : itemBook.page.items)
            if (cell && (cell->getItemFlag() == entry.first || cell->getFlag() == entry.first)) ++count;
        entry.second = count;
    }
}

int32_t GameBoardLogic::countsOnBoard(const ElementPair& type) const {
    // Reads the tally of the last update, not the live board. An untracked type gives 0 as well.
    auto it = elemCounts.find(type);
    return it == elemCounts.end() ? 0 : it->second;
}

// List order is priority: the first condition that holds makes the element, and later ones are not
// asked. The pair {0, 0} means no condition held or the key is unknown.
GameBoardLogic::ElementPair GameBoardLogic::generateElement(int32_t key) const {
    auto it = generateConditions.find(key);
    if (it == generateConditions.end()) return {0, 0};
    for (const std::unique_ptr<GenerateCondition>& condition : it->second)
        if (condition && condition->isConditionOK(this)) return condition->generateElement(this);
    return {0, 0};
}

bool GameBoardLogic::isConditionOK(int32_t key) const {
    auto it = generateConditions.find(key);
    if (it == generateConditions.end()) return false;
    for (const std::unique_ptr<GenerateCondition>& condition : it->second)
        if (condition && condition->isConditionOK(this)) return true;
    return false;
}

// ---- colours in play ----

AnimalTypeConfig GameBoardLogic::randomColor() {
    // Always one draw, so the seeded sequence does not depend on the palette.
    const int last = int(std::min<size_t>(mapColors.size(), INT_MAX)) - 1;
    // randomObject must be set before the first call. Five colours draw from 0 to 4; an empty
    // palette still draws, from 0 to 0, and then returns AnimalColorNone.
    const int at = randomObject->rand(0, std::max(last, 0));
    return mapColors.empty() ? AnimalColorNone : mapColors[size_t(at)];
}

namespace {
// The flag is a bit mask with bit c standing for colour c. If several bits are set the lowest
// colour wins: bits 3 and 5 together give colour 3.
AnimalTypeConfig colorOfFlag(int32_t flag) {
    for (int c = AnimalColor1; c <= AnimalColor6; ++c)
        if (flag & (1 << c)) return AnimalTypeConfig(c);
    return AnimalColorNone;
}
} // namespace

void GameBoardLogic::addMapColor(const ElementPair& type) {
    if (type.first != Animal) return;
    const AnimalTypeConfig color = colorOfFlag(type.second);
    // Duplicates are kept on purpose of weight: a colour added twice fills two of the slots
    // randomColor picks from. removeMapColor takes out one entry at a time, so adds and removes
    // must balance.
    if (color != AnimalColorNone) mapColors.push_back(color);
}

void GameBoardLogic::removeMapColor(const ElementPair& type) {
    if (type.first != Animal) return;
    const AnimalTypeConfig color = colorOfFlag(type.second);
    if (color == AnimalColorNone) return;
    auto it = std::find(mapColors.begin(), mapColors.end(), color);
    if (it != mapColors.end()) mapColors.erase(it);
}

// ---- block and visibility ----

void GameBoardLogic::checkItemBlock(GameItemData* cell) {
    // A true result from checkBlock also drops the cell's coordinate from isolatedBook, so that
    // book stays in step with the block state.
    if (cell && cell->checkBlock()) isolatedBook.erase(cell->coord);
}

void GameBoardLogic::checkItemBlock(const IntCoord& c) { checkItemBlock(getCell(c)); }

void GameBoardLogic::checkItemBlock() {
    for (GameItemData* cell : itemBook.page.items) checkItemBlock(cell);
}

bool GameBoardLogic::isGridVisible(const IntCoord& c) const { return itemBook.view.has(c); }

bool GameBoardLogic::isGridVisibleAndUsed(const IntCoord& c) const {
    const GameItemData* cell = visibleCell(c);
    return cell && !cell->empty();
}

GameItemData* GameBoardLogic::visibleCell(const IntCoord& c) const { return itemBook.view.get(c); }

// ---- queries ----

int32_t GameBoardLogic::getItemAmountByItemType(TileConst kind) const {
    // Counts over the whole page, including cells outside the view, whereas getIngredientsOnScreen
    // counts visible cells only.
    int32_t n = 0;
    for (const GameItemData* cell : itemBook.page.items)
        if (cell && cell->kind == kind) ++n;
    return n;
}

int32_t GameBoardLogic::getIngredientsOnScreen() const {
    int32_t n = 0;
    for (const GameItemData* cell : itemBook.view.items)
        if (cell && cell->kind == Rabbit) ++n;
    return n;
}

AnimalTypeConfig GameBoardLogic::getBirdEliminateColor() const {
    // Indexed directly by colour value, hence one slot more than there are colours; slot 0 stays
    // unused.
    std::array<int32_t, kAnimalColorCount + 1> counts{};
    for (const GameItemData* cell : itemBook.view.items) {
        if (!cell || cell->empty() || !cell->isAvailable()) continue;
        const GameItemStatusType s = cell->status;
        if (s == ItemStatusHit || s == ItemStatusFalling || s == ItemStatusBirdFired || s == ItemStatusRemoved)
            continue;
        const AnimalTypeConfig color = cell->item.color;
        if (!isPieceColor(color) || !cell->isColorful()) continue;
        if (cell->has(Dandelion) || cell->has(CrystalBottle) || cell->hasChest()) continue;
        // Both a row of -1 and the coordinate (0, 0) count as having no bomb wave.
        const bool waveFree = cell->bombWave.row == -1 || (cell->bombWave.row == 0 && cell->bombWave.column == 0);
        if (!waveFree) continue;
        ++counts[size_t(color)];
    }
    AnimalTypeConfig best = AnimalColorNone;
    // The strict comparison settles ties for the lower colour: counts of 4, 7 and 7 for colours 1,
    // 2 and 3 give colour 2. With no eligible cell the result is AnimalColorNone.
    for (int c = AnimalColor1; c <= AnimalColor6; ++c)
        if (counts[size_t(c)] > 0 && (best == AnimalColorNone || counts[size_t(c)] > counts[size_t(best)]))
            best = AnimalTypeConfig(c);
    return best;
}

bool GameBoardLogic::checkMatchQuick(const IntCoord& c, AnimalTypeConfig color) const {
    const GameItemBook::CellPage& page = itemBook.page;
    // Compares colour alone; the empty, chest, dandelion and bottle tests of checkMaxMatchTimes
    // are not made here.
    auto same = [color](GameItemData* const& cell) { return cell && cell->item.color == color ? 1 : -1; };
    const size_t vertical = page.slice_top(c, 2, same).size() + page.slice_bottom(c, 2, same).size();
    // Two neighbours in one line are enough, as c itself would be the third: one above and one
    // below make 1 + 1 = 2. The lines are not mixed, so one above and one to the left do not
    // match.
    if (vertical >= 2) return true;
    const size_t horizontal = page.slice_left(c, 2, same).size() + page.slice_right(c, 2, same).size();
    return horizontal >= 2;
}

std::pair<int32_t, int32_t> GameBoardLogic::checkMaxMatchTimes(const IntCoord& c, AnimalTypeConfig color) const {
    const GameItemBook::CellPage& page = itemBook.page;
    auto same = [color](GameItemData* const& cell) {
        if (!cell || cell->empty() || cell->item.color != color) return -1;
        if (cell->has(Chest) || cell->has(ChestAlt) || cell->has(Dandelion) || cell->has(CrystalBottle)) return -1;
        return 1;
    };
    const int32_t vertical = int32_t(page.slice_top(c, 0, same).size() + page.slice_bottom(c, 0, same).size());
    const int32_t horizontal = int32_t(page.slice_left(c, 0, same).size() + page.slice_right(c, 0, same).size());
    // Gives the two line lengths separately, vertical first, and leaves it to the caller to
    // compare them.
    return {vertical, horizontal};
}

std::vector<IntCoord> GameBoardLogic::getMatchCoords(const IntCoord& c) const {
    std::vector<IntCoord> out;
    const GameItemData* origin = visibleCell(c);
    if (!origin) return out;
    // Cells are gathered by group number and not by adjacency, and the cell at c is part of the
    // result.
    for (const GameItemData* cell : itemBook.view.items)
        if (cell && cell->matchGroup == origin->matchGroup) out.push_back(cell->coord);
    return out;
}

eng::Vec2 GameBoardLogic::getGameItemWorldPosInView(const IntCoord& c) const {
    return boardView ? boardView->toWorldPosition(c) : eng::Vec2();
}

// Setting 3 tosses anew on each call, so a caller that needs one consistent direction must keep
// the returned value.
int32_t GameBoardLogic::getGunRotation() const {
    switch (gunRotation) {
    case 1: return -1;
    case 2: return 1;
    // A fair coin: asking for a value of exactly 0 would almost never turn right.
    case 3: return eng::random()->randomInt(0, 1) == 0 ? 1 : -1;
    default: return 0;
    }
}

void GameBoardLogic::addScoreAction(GameItemData* cell, int32_t points, float displayFactor) {
    if (points < 1) return;
    // The total is raised before anything can return early, so points count even without a cell;
    // the queued action only carries them onward with the cell's kind and colour.
    ScoreCountLogic::addScoreToTotal(this, points);
    if (!cell) return;
    auto action = GameBoardActionDataSet::create(BoardActionScore, displayFactor, cell->coord);
    if (!action) return;
    action->kind = cell->kind;
    action->param = points;
    action->color = cell->item.color;
    actionArray.push(ActionListGeneral, std::move(action));
}

// Shuffling once and taking cells from the back gives random picks without repeats. It stops early
// when cells run out, and true means at least one cell was eligible, not that n were changed.
bool GameBoardLogic::usePropsChangeAnimal(const std::function<TileConst(int)>& kindOf, int32_t n) {
    if (n <= 0 || !kindOf) return false;
    std::vector<GameItemData*> cells;
    for (GameItemData* cell : itemBook.view.items)
        if (cell && cell->canBeSwap() && cell->isNormalAnimal() && !cell->specialHit) cells.push_back(cell);
    if (cells.empty()) return false;
    shuffle(cells);
    for (int32_t i = 0; i < n && !cells.empty(); ++i) {
        GameItemData* cell = cells.back();
        cells.pop_back();
        // Marks the cell as taken, so another call before the mark is cleared passes over it and
        // cannot queue a second change.
        cell->specialHit = true;
        auto action = GameBoardActionDataSet::create(BoardActionChangeAnimal, kUntilDone, cell->coord);
        if (!action) continue;
        action->kind = kindOf(i);
        actionArray.push(ActionListBooster, std::move(action));
    }
    return true;
}

bool GameBoardLogic::usePropsChangeAnimal(TileConst kind, int32_t n) {
    return usePropsChangeAnimal([kind](int) { return kind; }, n);
}

bool GameBoardLogic::usePropsChangeAnimal(std::initializer_list<TileConst> kinds, int32_t n) {
    return usePropsChangeAnimal(std::vector<TileConst>(kinds), n);
}

bool GameBoardLogic::usePropsChangeAnimal(const std::vector<TileConst>& kinds, int32_t n) {
    // One kind per change: the list bounds how many there are.
    const int64_t count = std::min<int64_t>(n, int64_t(kinds.size()));
    // With n 5 and three kinds, count is 3 and the index runs from 0 to 2. A negative n or an
    // empty list becomes 0, which makes the call return false. Capturing kinds by reference holds
    // because the function is used only during this call.
    return usePropsChangeAnimal([&kinds](int i) { return kinds[size_t(i)]; }, int32_t(std::max<int64_t>(count, 0)));
}

// ---- opening and closing ----

GameEnterStyle GameBoardLogic::getEnterStyle() const {
    // The order of the tests is the priority: a page more than 11 high overrides the build
    // constant, and the constant overrides the targets. Among targets GoldFloor comes before Tarot
    // and Tarot before Rabbit.
    if (itemBook.page.height() > 11) return 1;
    switch (kBoardViewShowOpening) {
    case 0: return 0;
    case 1: return 2;
    default: break;
    }
    auto hasTarget = [this](TileConst kind) {
        return std::any_of(targetBook.begin(), targetBook.end(), [kind](const GameTarget& t) { return t.kind == kind; });
    };
    if (hasTarget(GoldFloor)) return 5;
    if (hasTarget(Tarot)) return 4;
    if (hasTarget(Rabbit)) return 6;
    return 3;
}

GameExitStyle GameBoardLogic::getExitStyle() const {
    switch (kBoardViewShowClosing) {
    case 0: return 0;
    case 1: break;
    default: return 9;
    }
    std::vector<GameExitStyle> styles = {5, 6, 7, 8};
    const IntSize used = itemBook.entity();
    // Styles 1 and 2 join only when the used area is taller than wide, 3 and 4 only when it is
    // wider. An area 7 wide and 9 high picks among 5, 6, 7, 8, 1 and 2; a square one keeps the
    // first four.
    if (used.width < used.height) {
        styles.push_back(1);
        styles.push_back(2);
    } else if (used.width > used.height) {
        styles.push_back(3);
        styles.push_back(4);
    }
    // Draws from the engine's generator and not from randomObject, which supplies the level's
    // colours. The list is never empty, so the upper bound is at least 3.
    return styles[size_t(eng::random()->randomInt(0, int(styles.size()) - 1))];
}
