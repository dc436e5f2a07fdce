/*
 * Finds lines of three or more pieces of one colour, joins lines that meet into groups, and turns
 * each group into matched pieces or a new special. checkMatchStep1 measures the lines through a
 * cell, _checkCombineItem numbers them, and _MatchSuccessAndMix applies the groups and hands over
 * to MatchCoverLogic. The state is shared through matchGroup on the cells and through groupKinds,
 * matchMarked and mergePositions on the board logic. These must be clean before a scan and stay in
 * place until the groups are applied. The last functions only read the board and answer questions
 * about colours.
 */
#include "board/rules/MatchItemLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/MatchCoverLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/TargetLogic.h"
#include "board/hooks/BoardViewHooks.h"

namespace {

constexpr int32_t kLineSpecialLength = 4;
constexpr int32_t kBirdLength = 5;
constexpr int32_t kMinLine = 3;
constexpr int32_t kSpecialMadeFrames = 12;
// The special inside a group goes off at once, beside the new one.
constexpr int kFireInGroupMode = 2;

using CellPage = GameItemBook::CellPage;

const CellPage& activeBoard(const GameBoardLogic* logic) { return logic->itemBook.view; }

// A group nobody recorded answers 0 and is not added to the map.
int32_t groupKind(const GameBoardLogic* logic, int group) {
    const auto it = logic->groupKinds.find(group);
    return it == logic->groupKinds.end() ? 0 : it->second;
}

// One step of a line walk: a piece at rest that can join a line of colour c.
bool stepPasses(const GameItemData* cell, AnimalTypeConfig color) {
    if (!cell || cell->none() || cell->empty() || !cell->resting) return false;
    // A piece still on its way with no cell held for it cannot be counted yet.
    if (cell->status == ItemStatusFalling && cell->reservedFor.isnpos()) return false;
    return cell->item.color == color && cell->canBeCoverByMatch();
}

// Walks from the origin one way; adds to count, moves the end and clears
// known when a cell is not already part of this scan's groups.
void walk(const GameBoardLogic* logic, const IntCoord& origin, int dRow, int dColumn, AnimalTypeConfig color,
          int g0, int& count, int& end, bool& known) {
    // The origin is neither tested nor counted here; the caller starts its count at 1 for it. The
    // step limit ends the walk even if the cells would go on.
    const CellPage& board = activeBoard(logic);
    const int limit = board.width() + board.height();
    IntCoord at = origin.by(dRow, dColumn);
    for (int steps = 0; steps < limit; ++steps, at = at.by(dRow, dColumn)) {
        const GameItemData* cell = board.get(at);
        if (!stepPasses(cell, color)) break;
        ++count;
        end = dRow != 0 ? at.row : at.column;
        // A line stays known while its cells already carry numbers, and the origin's own number if
        // it has one. Example: scanning the first of three pieces makes group 1; scanning the
        // second finds both others in group 1, so the line is not recorded twice.
        if (!(cell->matchGroup >= 1 && (g0 <= 0 || cell->matchGroup == g0))) known = false;
    }
}

std::vector<GameItemData*> lineCells(const GameBoardLogic* logic, int row, int column, int first, int last,
                                     bool vertical) {
    std::vector<GameItemData*> cells;
    if (last < first) return cells;
    const CellPage& board = activeBoard(logic);
    // Never longer than the board, whatever the caller passed.
    const int64_t span = std::min<int64_t>(int64_t(last) - first, board.width() + board.height());
    // Both ends are included: first 2 and last 4 give a span of 2 and three cells.
    for (int64_t i = 0; i <= span; ++i) {
        const int32_t at = int32_t(first + i);
        GameItemData* cell = board.get(vertical ? IntCoord(at, column, 0) : IntCoord(row, at, 0));
        if (cell) cells.push_back(cell);
    }
    return cells;
}

struct Entry {
    IntCoord coord;
    int32_t stopTime;
};

} // namespace

namespace {

// Only the match pass gives cells a group number (and the pass cleans up
// after itself), so the cells it numbered are the ones to clear.
void cleanMarks(GameBoardLogic* logic) {
    for (GameItemData* cell : logic->matchMarked) cell->matchGroup = 0;
    logic->matchMarked.clear();
    logic->groupKinds.clear();
    logic->mergePositions.clear();
}

} // namespace

bool MatchItemLogic::checkPossibleMatch(GameBoardLogic* logic) {
    if (!logic) return false;
    cleanMarks(logic);
    bool found = false;
    // Copied: a scan never adds to the list, but the list is emptied below.
    const std::vector<IntCoord> list = logic->checkList;
    for (const IntCoord& c : list) {
        const GameItemData* cell = logic->getCell(c);
        if (!cell || cell->none()) continue;
        if (checkMatchStep1(logic, c, cell->item.color)) found = true;
    }
    // Applied only after the whole list is scanned, since a later cell can still extend or join a
    // group. The marks are cleaned last because the cover effects read them.
    if (found) _MatchSuccessAndMix(logic);
    logic->checkList.clear();
    cleanMarks(logic);
    return found;
}

// The colour comes from the caller and is not compared with the origin's own; only the neighbours
// have to match it. True means a line was newly recorded, so a line that is already known answers
// false.
bool MatchItemLogic::checkMatchStep1(GameBoardLogic* logic, const IntCoord& c, AnimalTypeConfig color) {
    if (!logic || color == AnimalColorNone) return false;
    // Only cells of the active board are ever applied, so a line must start there.
    const GameItemData* origin = activeCell(logic, c);
    if (!origin || !origin->canBeCoverByMatch()) return false;
    // Read before the vertical line is recorded and used for both directions. If the vertical line
    // numbers the origin, the horizontal one finds that number in _checkCombineItem and joins the
    // same group.
    const int g0 = origin->matchGroup;
    // Numbers start at 1, because 0 means no group. Merging leaves the old entries in groupKinds,
    // so after groups 1 and 2 merge the next number is 3 and none is used twice in a pass.
    const int group = int(std::min<size_t>(logic->groupKinds.size(), INT_MAX - 1)) + 1;
    bool recorded = false;

    int count = 1;
    bool known = true;
    int top = c.row;
    int bottom = c.row;
    walk(logic, c, -1, 0, color, g0, count, top, known);
    walk(logic, c, 1, 0, color, g0, count, bottom, known);
    // Example: from row 4 with two matching pieces above and one below, count is 4, top is 2 and
    // bottom is 5.
    if (count >= kMinLine && !known) {
        _checkCombineItem(logic, c, top, bottom, true, group);
        recorded = true;
    }

    count = 1;
    known = true;
    int left = c.column;
    int right = c.column;
    walk(logic, c, 0, -1, color, g0, count, left, known);
    walk(logic, c, 0, 1, color, g0, count, right, known);
    if (count >= kMinLine && !known) {
        _checkCombineItem(logic, c, left, right, false, group);
        recorded = true;
    }
    return recorded;
}

void MatchItemLogic::_checkCombineItem(GameBoardLogic* logic, const IntCoord& origin, int first, int last,
                                       bool vertical, int group) {
    if (!logic) return;
    const int64_t length = int64_t(last) - first + 1;
    if (length < kMinLine) return;
    const std::vector<GameItemData*> cells = lineCells(logic, origin.row, origin.column, first, last, vertical);

    // The line may run through cells numbered earlier in this pass; their numbers decide between a
    // new group and a merge.
    std::set<int32_t> found;
    for (const GameItemData* cell : cells)
        if (cell->matchGroup != 0) found.insert(cell->matchGroup);

    if (found.empty()) {
        int32_t kind = kGroupPlain;
        // A straight line on its own: three pieces stay plain, four make a line special, five or
        // more a colour bomb.
        if (length >= kBirdLength)
            kind = AnimalBird;
        else if (length == kLineSpecialLength)
            // Four down clears a row, four across a column.
            kind = vertical ? AnimalRowLine : AnimalColumnLine;
        logic->groupKinds[group] = kind;
        _swapHelpMakeSign(logic, origin.row, origin.column, first, last, vertical, group);
        return;
    }

    // The line crosses or extends lines of this pass: they all become one group.
    const int32_t m = *found.begin();
    // Joining raises the group to at least a wrap, so two crossing lines of three make one. Kinds
    // are compared as numbers and the highest wins, so the order of their values matters here.
    int32_t kind = length < kBirdLength ? AnimalWrap : AnimalBird;
    for (int32_t n : found) kind = std::max(kind, groupKind(logic, n));
    // Example: a line that meets groups 1 and 3 turns the cells of group 3 into group 1 over the
    // whole visible board, not just along the line. The line's unnumbered cells follow in
    // _swapHelpMakeSign.
    for (GameItemData* cell : activeBoard(logic)) {
        if (cell && cell->matchGroup != 0 && found.count(cell->matchGroup)) cell->matchGroup = m;
    }
    logic->groupKinds[m] = kind;
    _swapHelpMakeSign(logic, origin.row, origin.column, first, last, vertical, m);
}

void MatchItemLogic::_swapHelpMakeSign(GameBoardLogic* logic, int row, int column, int first, int last,
                                       bool vertical, int group) {
    if (!logic) return;
    for (GameItemData* cell : lineCells(logic, row, column, first, last, vertical)) {
        // Tested before the number is written, so a cell is listed when it first gets a number and
        // not again when a merge changes it. cleanMarks relies on this list being complete.
        if (cell->matchGroup == 0) logic->matchMarked.push_back(cell);
        cell->matchGroup = group;
    }
}

IntCoord MatchItemLogic::calculateSpecialMergePos(GameBoardLogic* logic, int group) {
    if (!logic) return IntCoord::NPOS;
    const auto known = logic->mergePositions.find(group);
    // The answer must stay the same for the whole pass. The choice below can be random, and once
    // the special is made its cell carries the negated number and would no longer be found.
    if (known != logic->mergePositions.end()) return known->second;

    auto carries = [group](const GameItemData* cell) {
        return cell && cell->matchGroup == group && cell->canBeEliminateByMatch();
    };

    IntCoord position = IntCoord::NPOS;
    // The player's own piece takes the special; the later of the two wins.
    for (const IntCoord& c : logic->swapCoords) {
        if (carries(activeCell(logic, c))) position = c;
    }
    if (position.isnpos()) {
        std::vector<GameItemData*> gathered;
        for (GameItemData* cell : activeBoard(logic))
            if (carries(cell)) gathered.push_back(cell);

        // A wrap goes to the piece with the smallest total distance to the others. In a T with a
        // row of three and two more pieces below its middle, the crossing has 1 + 1 + 1 + 2 = 5
        // and the piece below it 6, so the crossing wins. On a tie the first one found stays.
        if (!gathered.empty() && groupKind(logic, group) == AnimalWrap) {
            int64_t best = -1;
            for (const GameItemData* a : gathered) {
                int64_t sum = 0;
                for (const GameItemData* b : gathered) sum += a->coord.distance_manhattan(b->coord);
                if (best < 0 || sum < best) {
                    best = sum;
                    position = a->coord;
                }
            }
        } else if (!gathered.empty()) {
            // Among the pieces that landed last, any one.
            GameBoardLogic::shuffle(gathered);
            // The sort is stable, so pieces with equal stop times keep their shuffled order. With
            // stop times 7, 9 and 9 the run below holds the two nines.
            std::stable_sort(gathered.begin(), gathered.end(),
                             [](const GameItemData* a, const GameItemData* b) { return a->stopTime > b->stopTime; });
            const int32_t latest = gathered.front()->stopTime;
            std::vector<GameItemData*> run;
            for (GameItemData* cell : gathered) {
                if (cell->stopTime != latest) break;
                run.push_back(cell);
            }
            const auto pick = GameBoardLogic::random(run);
            position = pick == run.end() ? run.front()->coord : (*pick)->coord;
        }
    }
    // Stored even when no piece qualified, so the position can be NPOS and readers have to test
    // for it.
    logic->mergePositions[group] = position;
    return position;
}

void MatchItemLogic::_MatchSuccessAndMix(GameBoardLogic* logic) {
    if (!logic) return;
    // (group, piece kind) -> the pieces of that group, for the drop effects.
    std::map<std::pair<int32_t, int32_t>, std::vector<Entry>> records;

    // Walk a copy: firing a special may touch the board's pages.
    const std::vector<GameItemData*> cells = activeBoard(logic).items;
    for (GameItemData* cell : cells) {
        // Leaves out cells in no group, the cell that already took a special, and pieces a match
        // cannot remove.
        if (!cell || cell->matchGroup <= 0 || !cell->canBeEliminateByMatch()) continue;
        const int32_t g = cell->matchGroup;
        const IntCoord c = cell->coord;
        // Read before the cell is changed below, where a colour bomb would lose it.
        const AnimalTypeConfig color = cell->item.color;
        const int32_t kind = groupKind(logic, g);

        if (kind <= kGroupPlain) {
            // Plain groups are filed under the kind Animal. A group with a special files only the
            // cell that takes it, under the negated number, so each group has at most one record.
            records[{g, Animal}].push_back({c, cell->stopTime});
            const bool specialPiece = (cell->kind == Animal && isSpecialKind(cell->special)) || cell->is(Butterfly);
            if (specialPiece && !cell->has(GoldFloor)) {
                // A special going off in a group on gold spreads the gold too.
                for (const IntCoord& other : logic->getMatchCoords(c)) {
                    const GameItemData* o = logic->getCell(other);
                    if (o && o->has(GoldFloor)) {
                        cell->claimedBy.insert(GoldFloor);
                        break;
                    }
                }
            }
        } else if (isSpecialKind(kind) && calculateSpecialMergePos(logic, g) == c) {
            logic->tryDoOrderList(c, {Animal, color}, 1, false, cell->status);
            DestroyItemLogic::chargeBattery(logic, c);
            // A colour bomb in the group is simply replaced.
            const bool fires = (cell->kind == Animal && isSpecialKind(cell->special) && cell->special != AnimalBird) ||
                               cell->is(Butterfly);
            // The old special has to go off while the cell still holds it; the type is overwritten
            // a few steps below.
            if (fires) {
                BombItemLogic::bombItemToChange(logic, c, cell->getAnimalType(), kFireInGroupMode, 1.0f, true,
                                                cell->has(GoldFloor) ? kGoldBothWays : 0);
            }
            MatchCoverLogic::doEffect(logic, c);

            // Taken before the number is negated: the pieces that fly in.
            const std::vector<IntCoord> group = logic->getMatchCoords(c);
            cell->specialHit = false;
            cell->set(Animal);
            cell->changeItemType(kind == AnimalBird ? AnimalColorNone : color, AnimalTypeConfig(kind));
            // The negative number keeps the link to the group but sets this cell apart: it is not
            // matched again, adds no piece score and has specialRemoved reset at the end.
            cell->matchGroup = -g;

            auto made = GameBoardActionDataSet::create(BoardActionSpecialMade, float(kSpecialMadeFrames), c);
            made->noPiece = kind;
            made->coords1 = group;
            logic->actionArray.push(ActionListGeneral, std::move(made));

            if (BoardViewHooks* view = logic->boardView) {
                if (BoardTile* tile = view->refreshTile(c, TileZOrderItem)) view->showTile(tile);
            }
            records[{-g, cell->getAnimalType()}].push_back({c, cell->stopTime});
            // Skips the matched status below, so the new special stays on the board while the rest
            // of its group goes.
            continue;
        }
        // Reached by the pieces of plain groups and by those of a special group that did not take
        // the special.
        cell->addItemStatus(ItemStatusMatched);
        cell->fallFrom = IntCoord::NPOS;
    }

    // The player's own matches have their swap effects already.
    for (auto it = records.begin(); it != records.end();) {
        const bool swapped = std::any_of(it->second.begin(), it->second.end(), [logic](const Entry& e) {
            return std::find(logic->swapCoords.begin(), logic->swapCoords.end(), e.coord) != logic->swapCoords.end();
        });
        // A record goes as a whole when even one of its pieces is a swapped one, so a group is
        // never left with half its entries.
        it = swapped ? records.erase(it) : std::next(it);
    }
    for (auto& record : records) {
        std::vector<Entry>& entries = record.second;
        if (entries.empty()) continue;
        // Puts the piece that stopped last in front; the one event sent for the record uses its
        // position.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.stopTime > b.stopTime; });
        const eng::Vec2 at = logic->getGameItemWorldPosInView(entries.front().coord);
        GameBoardEvent event(GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS);
        event.values = {record.first.second, int32_t(std::lround(at.x)), int32_t(std::lround(at.y))};
        event.positions.push_back(entries.front().coord);
        event.dispatch();
    }

    // Needs the statuses and negated numbers set above. The order of these two calls is fixed,
    // since the second reads the grid the first fills.
    MatchCoverLogic::signEffectByMatchHelpMap(logic);
    MatchCoverLogic::doEffectByMatchHelpMap(logic);
    // The match scored the pieces it took; a special it made scores when it goes off.
    for (GameItemData* cell : activeBoard(logic).items)
        if (cell && cell->matchGroup < 0) cell->specialRemoved = false;
    // Cleared only now, because both the merge position and the record filter read it. Matches of
    // later falls then place their specials by landing time instead.
    logic->swapCoords.clear();
}

// Goes over the whole page instead of the matchMarked list, so it also clears numbers that list
// does not know, off screen as well.
void MatchItemLogic::cleanSwapHelpMap(GameBoardLogic* logic) {
    if (!logic) return;
    for (GameItemData* cell : logic->itemBook.page)
        if (cell) cell->matchGroup = 0;
    logic->matchMarked.clear();
    logic->groupKinds.clear();
    logic->mergePositions.clear();
}

// Asks whether a piece of this colour at c would stand in a line, whatever the cell holds now. The
// result lists the other cells of the line without c, and is empty when there is no line.
std::vector<IntCoord> MatchItemLogic::matchCoords(const GameBoardLogic* logic, const IntCoord& c,
                                                  const AnimalTypeConfig& color) {
    std::vector<IntCoord> out;
    // Colourless cells (holes, colour bombs) never line up.
    if (!logic || !isPieceColor(color)) return out;
    const CellPage& board = activeBoard(logic);
    auto run = [&](int side) {
        std::vector<IntCoord> coords;
        for (const GameItemData* cell : board.slice_side(side, c)) {
            // Compares colours only, without the rest and cover tests of stepPasses. Stopping at
            // the first other colour counts on slice_side going outward from c.
            if (!cell || cell->item.color != color) break;
            coords.push_back(cell->coord);
        }
        return coords;
    };
    const std::pair<int, int> axes[] = {{TileSideTop, TileSideBottom}, {TileSideLeft, TileSideRight}};
    for (const auto& sides : axes) {
        const std::vector<IntCoord> a = run(sides.first);
        const std::vector<IntCoord> b = run(sides.second);
        // Two others are enough, since c is the third: one to the left and one to the right make a
        // line. The axes are judged apart, so one above and one to the left do not.
        if (a.size() + b.size() < 2) continue;
        out.insert(out.end(), a.begin(), a.end());
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

AnimalTypeConfig MatchItemLogic::checkMostNeedOfColor(const GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return AnimalColorNone;
    // A cell is filed in one group at most, and the colour is the second half of that group's key.
    for (const auto& group : groupMostNeedOfColor(logic, false)) {
        if (std::find(group.second.begin(), group.second.end(), c) != group.second.end()) return group.first.second;
    }
    // Cells the grouping leaves out, such as pieces that cannot be swapped, answer with their own
    // colour.
    const GameItemData* cell = logic->getCell(c);
    return cell ? cell->item.color : AnimalColorNone;
}

std::map<std::pair<int32_t, AnimalTypeConfig>, std::vector<IntCoord>>
MatchItemLogic::groupMostNeedOfColor(const GameBoardLogic* logic, bool flag) {
    std::map<std::pair<int32_t, AnimalTypeConfig>, std::vector<IntCoord>> groups;
    if (!logic) return groups;
    for (const GameItemData* cell : logic->itemBook.page) {
        if (!cell || cell->none() || !cell->isNormalAnimal() || !cell->canBeSwap()) continue;
        if (!isPieceColor(cell->item.color)) continue;
        // The map keeps its keys in order, so groups come out by rising rank and then by colour.
        // The whole page is covered, not only the visible part.
        groups[TargetLogic::colorRank(logic, cell->coord, flag)].push_back(cell->coord);
    }
    return groups;
}
