/*
 * Works out which board cells still count towards the level's targets and whether a set of hits
 * would finish them. The find functions turn a target kind into groups of cells, and group()
 * stores those per kind in a Grouper together with the number still needed. A Coverer is then
 * given its origins, cover() turns them into hits per coordinate, and the Grouper compares its
 * groups with those hits. Apart from that path, manage() follows the blasts of special pieces and
 * colorRank() rates the colours a cell could match with. Results go into the caller's containers,
 * which are mostly added to and not emptied first.
 */
#include "board/rules/TargetLogic.h"

#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/RuleHelpers.h"

namespace {

// Target kinds the level files name but no board element stands for.
constexpr TileConst kExploreTarget = TileConst(ExploreHero + 1);

using CellPage = GameItemBook::CellPage;

// Gives null for a null logic, so callers need only one check before they read the board.
const CellPage* viewOf(const GameBoardLogic* logic) { return logic ? &logic->itemBook.view : nullptr; }

bool isBoardCell(const GameItemData* cell) { return cell && !cell->none(); }
bool hasMainItem(const GameItemData* cell) { return isBoardCell(cell) && cell->kind != None; }

// The cells a special piece's own blast reaches; colour bombs and
// butterflies pick their cells when they go off, so they reach none here.
std::vector<GameItemData*> blastOf(const CellPage& view, const GameItemData* cell) {
    switch (cell->getAnimalType()) {
    case Missile: return view.slice_horizontal(cell->coord);
    case MissileColumn: return view.slice_vertical(cell->coord);
    case Wrap: return view.slice_square(cell->coord, 1);
    default: return {};
    }
}

bool passes(const TargetLogic::Filter& filter, const GameTargetKind& kind, const GameItemData* cell) {
    return !filter || filter(kind, cell);
}

void addOneCellGroup(TargetLogic::Groups& out, GameItemData* cell) { out.push_back(TargetLogic::Group{cell}); }

// The cells an ingredient passes on its way down to the hat; false when the
// way is cut or leads nowhere.
bool walkToHat(const GameBoardLogic* logic, GameItemData* start, TargetLogic::Cells& passed) {
    // The starting cell is never put into passed, so a piece already standing on the hat succeeds
    // with an empty list and yields no groups.
    const CellPage& view = logic->itemBook.view;
    // A portal loop would walk for ever; no way is longer than the board.
    const size_t limit = view.items.size();
    GameItemData* at = start;
    for (size_t steps = 0; steps <= limit; ++steps) {
        if (at->has(RabbitHat)) return true;
        const bool portal = at->hasPortalEnter();
        if (!portal) {
            // A border under the piece ends the way down; what it passed still counts.
            const GameItemData* below = view.get(at->coord.bottom());
            if (at->hasBorder(TileSideBottom) || (below && below->hasBorder(TileSideTop))) return true;
        }
        // A portal entrance sends the walk to its exit instead of the cell below, which is why the
        // border test above is skipped for it. An exit of NPOS ends the walk as a failure.
        const IntCoord next = portal ? at->getPortalExit() : at->coord.bottom();
        GameItemData* cell = next.isnpos() ? nullptr : view.get(next);
        if (!hasMainItem(cell) || !cell->isAvailable() || cell->isHardBlock()) return false;
        passed.push_back(cell);
        at = cell;
    }
    return false;
}

bool groupsOfKind(const GameBoardLogic* logic, TargetLogic::Groups& out, const GameTargetKind& kind,
                  const TargetLogic::Filter& filter) {
    // The groups are appended, and out may already hold some from an earlier call, so success is
    // judged by growth and not by out being non-empty.
    const size_t before = out.size();
    const CellPage& view = logic->itemBook.view;
    TargetLogic::Cells found;
    // An int switch: the level files name target kinds no element has.
    switch (int32_t(kind.first)) {
    case Rabbit:
        TargetLogic::find(logic, found, kind);
        for (GameItemData* start : found) {
            TargetLogic::Cells passed;
            // A way that fails drops all the cells it had passed. A cell lying on the ways of two
            // pieces is added once for each of them.
            if (!walkToHat(logic, start, passed)) continue;
            for (GameItemData* cell : passed)
                if (passes(filter, kind, cell)) addOneCellGroup(out, cell);
        }
        break;
    case GoldFloor:
        // Looks at the whole view directly instead of going through find(), so find()'s own tests
        // on status, availability and hard blocks are not applied here.
        for (GameItemData* cell : view.items)
            if (cell && cell->isProductGoldFloorEnable() && passes(filter, kind, cell)) addOneCellGroup(out, cell);
        break;
    case HoneyPuddle:
        TargetLogic::find(logic, found, GameTargetKind(HoneyPuddle, kind.second));
        TargetLogic::find(logic, found, GameTargetKind(HoneyJar, kind.second));
        for (GameItemData* cell : found)
            if (passes(filter, kind, cell)) addOneCellGroup(out, cell);
        break;
    case RafflesiaTarget:
    case Rafflesia:
        for (GameItemData* cell : view.items) {
            // Only the part with no offsets is taken as the anchor, so a piece spread over several
            // cells gives one group and not one per cell. The filter is asked about the anchor
            // alone; the right, lower and diagonal neighbours join whenever they are board cells.
            if (!cell || cell->kind != Rafflesia || !cell->item.offsets.empty()) continue;
            if (!passes(filter, kind, cell)) continue;
            TargetLogic::Group group{cell};
            for (const IntCoord& c : {cell->coord.right(), cell->coord.bottom(), cell->coord.bottom_right()}) {
                GameItemData* part = view.get(c);
                if (isBoardCell(part)) group.insert(part);
            }
            out.push_back(group);
        }
        break;
    // Adds no groups, so has() answers false for this kind and group() keeps no entry for it.
    case kExploreTarget: break;
    case Tarot: {
        TargetLogic::find(logic, found, kind);
        TargetLogic::CellSet seen;
        for (GameItemData* anchor : found) {
            const GameItem* part = anchor->layer(Tarot);
            // find() also accepts a cell whose main item is the Tarot, so the layer may be null.
            // Without a usable offset the corner falls back to the anchor, and the rectangle
            // starts and ends on the same cell.
            const IntCoord offset = part ? part->offset(0) : IntCoord::NPOS;
            const IntCoord corner = offset.isnpos() ? anchor->coord : anchor->coord + offset;
            for (GameItemData* cell : view.slice_rectangle(anchor->coord, corner)) {
                // Rectangles of different anchors may overlap; seen lets each cell form one group
                // at most, which matters because group() uses the number of Tarot groups as the
                // needed count.
                if (!isBoardCell(cell) || !seen.insert(cell).second) continue;
                if (passes(filter, kind, cell)) addOneCellGroup(out, cell);
            }
        }
        break;
    }
    default:
        TargetLogic::find(logic, found, kind);
        for (GameItemData* cell : found)
            if (passes(filter, kind, cell)) addOneCellGroup(out, cell);
        break;
    }
    return out.size() > before;
}

bool isUnfinished(const GameTarget& target) { return target.count < target.total; }

// Layers that keep a special from going off when something hits it.
bool blastBlocked(const GameItemData* cell) {
    return cell->hasAny({Chest, ChestAlt, Locker, Furball, Dandelion, CrystalBottle});
}

} // namespace

// ---- Coverer ----

bool TargetLogic::Coverer::has(const IntCoord& c) const { return count(c) > 0; }

int32_t TargetLogic::Coverer::count(const IntCoord& c) const {
    auto it = hits.find(c);
    return it == hits.end() ? 0 : it->second;
}

void TargetLogic::Coverer::addOrigins(const GameBoardLogic* logic, const std::vector<IntCoord>& cells) {
    // Repeated coordinates are kept, and cover() counts each one as a further hit. Cells without a
    // main item are dropped here.
    for (const IntCoord& c : cells)
        if (hasMainItem(activeCell(logic, c))) origins.push_back(c);
}

void TargetLogic::Coverer::addOrigins(const Cells& cells) {
    for (const GameItemData* cell : cells)
        if (hasMainItem(cell)) origins.push_back(cell->coord);
}

// cover() adds to the hits already there, so a Coverer used for a new trial must be cleared first.
// This also drops the origins and the gold source, so both have to be set again after it.
void TargetLogic::Coverer::clear() {
    hits.clear();
    gold.clear();
    origins.clear();
    goldSource = IntCoord::NPOS;
}

// ---- Grouper ----

bool TargetLogic::Grouper::enough() const {
    // The size is widened to a signed type so that the comparison with needed stays signed. A
    // Grouper without entries counts as enough.
    for (const auto& entry : entries)
        if (int64_t(entry.second.groups.size()) < entry.second.needed) return false;
    return true;
}

bool TargetLogic::Grouper::has(TileConst kind) const {
    // The keys hold kind and colour, so a search by kind alone has to go through the entries and
    // matches whatever the colour.
    for (const auto& entry : entries)
        if (entry.first.first == kind) return true;
    return false;
}

bool TargetLogic::Grouper::effected(const Coverer& coverer) const {
    for (const auto& entry : entries)
        for (const Group& group : entry.second.groups)
            for (const GameItemData* cell : group)
                if (cell && coverer.has(cell->coord)) return true;
    return false;
}

size_t TargetLogic::Grouper::targets(CellSet& out) const {
    for (const auto& entry : entries)
        for (const Group& group : entry.second.groups) out.insert(group.begin(), group.end());
    // This is the size of the whole set, including cells the caller had put there before.
    return out.size();
}

namespace {

bool groupSatisfied(TileConst kind, const TargetLogic::Group& group, const TargetLogic::Coverer& coverer) {
    if (group.empty()) return false;
    if (kind == RafflesiaTarget || kind == Rafflesia) {
        const GameItemData* anchor = nullptr;
        for (const GameItemData* cell : group)
            if (cell && cell->kind == Rafflesia && cell->item.offsets.empty()) anchor = cell;
        if (!anchor) return false;
        // The hits must fall on a single part: at level 2, two parts hit once each do not finish
        // it, while one part hit twice does. Level 0 needs no hit at all.
        const int32_t level = anchor->level();
        if (level == 0) return true;
        for (const GameItemData* cell : group)
            if (cell && coverer.count(cell->coord) >= level) return true;
        return false;
    }
    const GameItemData* first = *group.begin();
    if (!first) return false;
    // Apart from Rafflesia, a group is judged by one cell, which fits the one-cell groups that
    // groupsOfKind() builds for those kinds.
    const int32_t hits = coverer.count(first->coord);
    switch (kind) {
    case Ice:
    case Tarot: return hits >= first->level(Ice) && hits >= 1;
    // Enough hits alone do not do here: the coordinate must also have been marked as gold by
    // cover().
    case GoldFloor: return hits >= first->level() && coverer.gold.count(first->coord) != 0;
    case Crown: return hits >= first->level(Chest) && hits >= 1;
    // The second test makes a target of level 0 still need one hit.
    default: return hits >= first->level() && hits >= 1;
    }
}

} // namespace

bool TargetLogic::Grouper::covered(const Coverer& coverer) const {
    for (const auto& entry : entries) {
        // With fewer groups on the board than are still needed, no set of hits can finish the
        // target: 7 groups against 12 needed fails before any hit is looked at. Otherwise every
        // group must be satisfied, also when there are more than needed.
        if (int64_t(entry.second.groups.size()) < entry.second.needed) return false;
        for (const Group& group : entry.second.groups)
            if (!groupSatisfied(entry.first.first, group, coverer)) return false;
    }
    return true;
}

// ---- searches ----

bool TargetLogic::find(const GameBoardLogic* logic, Cells& out, const GameTargetKind& kind) {
    const CellPage* view = viewOf(logic);
    if (!view || kind.first == None) return false;
    const size_t before = out.size();
    for (GameItemData* cell : view->items) {
        if (!isBoardCell(cell) || !cell->isAvailable() || cell->isHardBlock()) continue;
        // Pieces in any other state are passed over, so the answer depends on when the search is
        // made.
        if (cell->status != ItemStatusIdle && cell->status != ItemStatusLanded) continue;
        const bool main = cell->kind == kind.first;
        // The main item takes precedence, and layers are searched only when it is of another kind.
        // The colour test below then reads the colour of whichever of the two matched;
        // AnimalColorNone in the wanted kind accepts every colour.
        const GameItem* layer = main ? nullptr : cell->layer(kind.first);
        if (!main && !layer) continue;
        if (kind.second != AnimalColorNone && (main ? cell->item.color : layer->color) != kind.second) continue;
        out.push_back(cell);
    }
    return out.size() > before;
}

bool TargetLogic::find(const GameBoardLogic* logic, Groups& out, const GameTargetKind& kind, const Filter& filter) {
    if (!logic) return false;
    return groupsOfKind(logic, out, kind, filter);
}

bool TargetLogic::find(const GameBoardLogic* logic, Groups& out, TileConst kind, const Filter& filter) {
    return find(logic, out, GameTargetKind(kind, AnimalColorNone), filter);
}

bool TargetLogic::has(const GameBoardLogic* logic) {
    if (!logic) return false;
    for (const GameTarget& target : logic->targetBook) {
        Groups groups;
        if (isUnfinished(target) && find(logic, groups, GameTargetKind(target.kind, target.color))) return true;
    }
    return false;
}

bool TargetLogic::has(const GameBoardLogic* logic, const GameTargetKind& kind) {
    if (!logic) return false;
    const GameTarget* target = logic->targetBook.get(kind);
    Groups groups;
    return target && isUnfinished(*target) && find(logic, groups, kind);
}

bool TargetLogic::specials(const GameBoardLogic* logic, Cells& out, const CellFilter& filter) {
    const CellPage* view = viewOf(logic);
    if (!view) return false;
    const size_t before = out.size();
    for (GameItemData* cell : view->items) {
        if (!isBoardCell(cell) || !cell->isSpecialAnimal() || cell->hasAny({Dandelion, CrystalBottle})) continue;
        if (!filter || filter(cell)) out.push_back(cell);
    }
    return out.size() > before;
}

int32_t TargetLogic::group(const GameBoardLogic* logic, Grouper& grouper, const Filter& filter,
                           const std::vector<GameTargetKind>& pairs) {
    if (!logic) return int32_t(grouper.entries.size());
    // Replaces the entry of a kind or removes it when the board has no group left for it. Entries
    // of kinds this call does not ask for stay as they are.
    auto fill = [&](const GameTargetKind& kind, int32_t needed, bool countGroups) {
        Grouper::Entry entry;
        find(logic, entry.groups, kind, filter);
        if (entry.groups.empty()) {
            grouper.entries.erase(kind);
            return;
        }
        // For explicitly listed kinds and for Tarot, needed equals the groups found, so enough()
        // holds for that entry at this point. Other targets use what is left: a total of 20 with 8
        // done needs 12, however many groups the board shows.
        entry.needed = countGroups || kind.first == Tarot ? int32_t(entry.groups.size()) : needed;
        grouper.entries[kind] = std::move(entry);
    };
    if (pairs.empty()) {
        for (const GameTarget& target : logic->targetBook)
            if (isUnfinished(target))
                fill(GameTargetKind(target.kind, target.color), target.total - target.count, false);
    } else {
        for (const GameTargetKind& kind : pairs) fill(kind, 0, true);
    }
    return int32_t(grouper.entries.size());
}

void TargetLogic::cover(const GameBoardLogic* logic, Coverer& coverer) {
    const CellPage* view = viewOf(logic);
    if (!view) return;
    const GameItemData* source = coverer.goldSource.isnpos() ? nullptr : view->get(coverer.goldSource);
    // A gold source makes all the origins gold, even those whose own cell has no GoldFloor.
    const bool sourceGold = source && source->has(GoldFloor);
    std::vector<const GameItemData*> specials;
    for (const IntCoord& c : coverer.origins) {
        const GameItemData* cell = view->get(c);
        if (!isBoardCell(cell) || cell->empty()) continue;
        ++coverer.hits[c];
        if (cell->isSpecialAnimal()) specials.push_back(cell);
        if (cell->has(GoldFloor) || sourceGold) coverer.gold.insert(c);
    }
    // Only specials among the origins go off; one that is merely reached by a blast is hit but
    // sets off nothing further, unlike in manage() with chain. Blast hits add to the origin's own,
    // so an origin lying in one other special's blast has 2 hits and satisfies a level of 2. Gold
    // spreads from a gold special to what it reaches, including a special that comes later in this
    // list.
    for (const GameItemData* special : specials) {
        const bool gold = coverer.gold.count(special->coord) != 0;
        for (const GameItemData* cell : blastOf(*view, special)) {
            if (!hasMainItem(cell)) continue;
            ++coverer.hits[cell->coord];
            if (gold) coverer.gold.insert(cell->coord);
        }
    }
}

// ---- blasts ----

void TargetLogic::manage(const GameBoardLogic* logic, const IntCoord& c, CellSet& out, bool chain) {
    const CellPage* view = viewOf(logic);
    if (!view) return;
    // A worklist rather than recursion: a chain may run through the whole board.
    std::vector<IntCoord> pending{c};
    while (!pending.empty()) {
        const IntCoord at = pending.back();
        pending.pop_back();
        GameItemData* cell = view->get(at);
        // A special under a blocking layer may still be in out because another blast reached it,
        // but it passes nothing on. A starting cell that fails this test leaves out unchanged.
        if (!hasMainItem(cell) || !cell->isAvailable() || !cell->isSpecialAnimal() || blastBlocked(cell)) continue;
        out.insert(cell);
        for (GameItemData* hit : blastOf(*view, cell)) {
            // A cell is queued only when it is new to out, which ends the loop when two specials
            // reach each other. Cells the caller had already put into out are therefore not
            // followed either.
            if (!hasMainItem(hit) || !out.insert(hit).second) continue;
            if (chain) pending.push_back(hit->coord);
        }
    }
}

void TargetLogic::manage(const GameBoardLogic* logic, const std::vector<IntCoord>& cs, CellSet& out, bool chain) {
    for (const IntCoord& c : cs) manage(logic, c, out, chain);
}

void TargetLogic::manage(const GameBoardLogic* logic, std::map<IntCoord, CellSet>& out, bool chain) {
    const CellPage* view = viewOf(logic);
    if (!view) return;
    // An empty map means the whole board: indexing creates an empty set for each board cell. A map
    // with keys is worked out for those coordinates only.
    if (out.empty())
        for (const GameItemData* cell : view->items)
            if (isBoardCell(cell)) out[cell->coord];
    for (auto& entry : out) manage(logic, entry.first, entry.second, chain);
}

void TargetLogic::manage(const GameBoardLogic* logic, const IntCoord& c, std::set<IntCoord>& out, bool chain) {
    CellSet cells;
    manage(logic, c, cells, chain);
    for (const GameItemData* cell : cells) out.insert(cell->coord);
}

void TargetLogic::manage(const GameBoardLogic* logic, const std::vector<IntCoord>& cs, std::set<IntCoord>& out,
                         bool chain) {
    CellSet cells;
    manage(logic, cs, cells, chain);
    for (const GameItemData* cell : cells) out.insert(cell->coord);
}

void TargetLogic::sort(const GameBoardLogic*, Cells& cells) {
    auto cover = [](const GameItemData* cell) {
        return cell ? cell->levelSum({Locker, Furball, Chest, ChestAlt, CrystalBottle}) : 0;
    };
    // Pieces under fewer covering levels come first, and equal ones keep their order. A null cell
    // counts as 0 and so sorts among the uncovered.
    std::stable_sort(cells.begin(), cells.end(),
                     [&](const GameItemData* a, const GameItemData* b) { return cover(a) < cover(b); });
}

// ---- colour rank ----

TargetLogic::ColorRank TargetLogic::colorRank(const GameBoardLogic* logic, const IntCoord& c, bool flag) {
    const GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell) return {0, AnimalColorNone};
    struct Count {
        AnimalTypeConfig color;
        int32_t v;
        int32_t h;
    };
    std::vector<Count> counts;
    for (int color = AnimalColor1; color <= AnimalColor6; ++color) {
        const auto vh = logic->checkMaxMatchTimes(c, AnimalTypeConfig(color));
        // Colours with no match either way are left out, so the passes below see only real
        // candidates, in ascending colour order.
        if (vh.first != 0 || vh.second != 0) counts.push_back({AnimalTypeConfig(color), vh.first, vh.second});
    }
    // Each pass takes the first colour that qualifies; a mixed shape (some
    // of both directions) gets the negative rank.
    auto signedRank = [](int32_t rank, int32_t other) { return other == 0 ? rank : -rank; };
    // Each shape is tried over all colours before the next weaker one, so a strong later colour
    // beats a weak earlier one: with (2, 0) for the first colour and (4, 0) for the second, the
    // answer is 6 for the second. With (4, 1) it would be -6.
    for (const Count& n : counts) {
        if (n.v > 3) return {signedRank(6, n.h), n.color};
        if (n.h > 3) return {signedRank(6, n.v), n.color};
    }
    // The longer lines were taken above, so both numbers are 2 or 3 here: (2, 2) gives 5 and (3,
    // 2) gives -5.
    for (const Count& n : counts)
        if (n.v >= 2 && n.h >= 2) return {n.v == 2 && n.h == 2 ? 5 : -5, n.color};
    for (const Count& n : counts) {
        if (flag) {
            if (n.v > 2) return {signedRank(4, n.h), n.color};
            if (n.h > 2) return {signedRank(4, n.v), n.color};
        } else {
            if (n.v >= 3) return {signedRank(3, n.h), n.color};
            if (n.h >= 3) return {signedRank(4, n.v), n.color};
        }
    }
    for (const Count& n : counts) {
        if (n.v > 1) return {signedRank(2, n.h), n.color};
        if (n.h > 1) return {signedRank(2, n.v), n.color};
    }
    for (const Count& n : counts)
        if (n.v != 0 && n.h != 0) return {1, n.color};
    // Reached also when a colour has just one neighbour in one direction, such as (1, 0). Rank 0
    // comes with the cell's present colour, not with a suggested one.
    return {0, cell->item.color};
}
