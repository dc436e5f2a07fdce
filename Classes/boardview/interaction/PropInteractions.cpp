/*
 * Handles touches, preselection and hints for the boosters, and the offer to take back a swap.
 * property.cells holds the chosen cells and property.effects the further cells to highlight;
 * isUseEnabled decides what may be chosen, and the reach methods compute the highlighted area.
 * Hints go through hasSuggest, which fills suggestions, then showSuggest and hideSuggest, which
 * must undo whatever the former put on the board. The hammer's last-blood search is reused by the
 * cross with a wider area, while the powerful booster plays a timed animation of its own.
 */
#include "boardview/interaction/PropInteractions.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/MatchItemLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "game/uiform/UIFormGame.h"

namespace {

constexpr TileConst kBird = TileConst(57);
constexpr TileConst kChests[] = {TileConst(281), TileConst(331)};

const GameItemData* cellAt(const GameBoardLogic* logic, const IntCoord& c) {
    return logic ? logic->getCell(c) : nullptr;
}

constexpr int kHintZOrder = 37;
// A clone and the changed sprite can stand on the same cell, so they need different layers to be
// stored and erased separately.
constexpr int kCloneLayer = 37;
constexpr int kChangedLayer = 38;
constexpr float kFlySeconds = 0.3f;
// The last-blood hint is considered with four moves left or fewer: 4 passes, 5 does not.
constexpr int32_t kLastBloodMoves = 4;

vesk::UIFormGame* screenOf(GameBoardView* view) { return view ? view->getGameScreen() : nullptr; }

bool holdsChest(const GameItemData* cell) { return cell && cell->hasAny({kChests[0], kChests[1]}); }

// The distances in rows and columns must add up to 1. (2,3) and (2,4) qualify; a diagonal pair
// gives 2 and a cell with itself gives 0.
bool sideNeighbours(const IntCoord& a, const IntCoord& b) {
    return std::abs(a.row - b.row) + std::abs(a.column - b.column) == 1;
}

} // namespace

// A waiting suggestion takes precedence, so the preselected cell is the one the hint pointed at.
// Without one, every usable cell is a candidate for randomEffect.
void HammerInteraction::onEnter() {
    property.cells.clear();
    property.effects.clear();
    if (preselect && logic) {
        if (!suggestions.empty()) {
            property.cells = suggestions.front().cells;
        } else {
            for (GameItemData* cell : logic->itemBook.page.items)
                if (cell && isUseEnabled({cell->coord})) property.cells.push_back(cell->coord);
            randomEffect(1);
        }
    }
    updateEffect();
}

// The booster is used on touch down, with no drag or release needed. A touch off the visible cells
// cancels it, while an unusable cell is only reported through onDisabled and the touch still
// counts as handled.
bool HammerInteraction::onTouchBegan(const eng::Vec2& point) {
    if (!boardView) return false;
    const IntCoord c = boardView->toCoord(point);
    if (!isItemVisible(c)) {
        onCancelled(true);
        return false;
    }
    if (isUseEnabled({c})) {
        property.cells = {c};
        onCompleted(true);
    } else {
        onDisabled(c);
    }
    return true;
}

bool HammerInteraction::isUseEnabled(const std::vector<IntCoord>& cells) {
    // An empty list asks about the booster in general, not about a cell, and is answered with yes.
    // Otherwise only the first cell is checked.
    if (cells.empty()) return true;
    const GameItemData* cell = cellAt(logic, cells.front());
    return cell && !cell->none() && cell->canBeEffectByHammer();
}

void HammerInteraction::updateEffect() {
    property.effects.clear();
    if (property.cells.empty()) return;
    property.effects = reach(property.cells.front());
    if (boardView) boardView->showPropsSelect(property);
}

// The hint sprite is a child of the board view, so it would stay on the board after this object if
// it were not removed here.
HammerInteraction::~HammerInteraction() {
    if (TileSprite* hint = _hint.get()) hint->removeFromParent();
}

bool HammerInteraction::hasSuggest(InteractionSuggestType kind) {
    if (!suggestions.empty()) return true;
    const TargetLogic::Grouper* grouper = controller ? controller->getSuggestGrouper(kind) : nullptr;
    // The controller returns no grouper when the kind has no target groups, so there is nothing to
    // aim at.
    if (!grouper || !logic) return false;
    if (kind == SuggestSpecialForTarget) {
        addSpecialSuggest();
    } else if (kind == SuggestUnreachableTarget) {
        addSuggestFromSuggestGrouper(kind);
    } else if (kind == SuggestLastBlood && logic->movesLeft <= kLastBloodMoves && lastBlood && grouper->enough()) {
        addLastBloodSuggest(*grouper);
        // Once a last-blood hint has been chosen the flag goes down, and later searches skip this
        // branch while it stays down.
        if (randomSuggest(1)) lastBlood = false;
    }
    return !suggestions.empty();
}

// Looks for a special piece whose effect would touch a target. The result is remembered in
// _suggested by its cell, so the next search passes over that cell.
void HammerInteraction::addSpecialSuggest() {
    const TargetLogic::Grouper* grouper = controller ? controller->getSuggestGrouper(SuggestSpecialForTarget) : nullptr;
    if (!grouper || !logic) return;
    SwapItemLogic::Grouper swaps;
    SwapItemLogic::groupTrySwap(logic, swaps, true);
    TargetLogic::Cells specials;
    // Leaves out chests, pieces that a possible swap already affects, and cells suggested before.
    TargetLogic::specials(logic, specials, [&](const GameItemData* cell) {
        return !holdsChest(cell) && !swaps.matcheEffected(cell) && !_suggested.count(cell->coord);
    });
    for (const GameItemData* special : specials) {
        TargetLogic::Coverer coverer;
        coverer.addOrigins(logic, {special->coord});
        TargetLogic::cover(logic, coverer);
        if (grouper->effected(coverer)) addSuggest(special);
    }
    if (randomSuggest(1)) _suggested.insert(suggestions.front().cells.front());
}

// Returns the group only if it is the sole one over all entries. Two groups under one entry, one
// group under each of two entries, or no group at all give null.
const TargetLogic::Group* HammerInteraction::onlyGroup(const TargetLogic::Grouper& grouper) {
    const TargetLogic::Group* only = nullptr;
    for (const auto& entry : grouper.entries) {
        for (const TargetLogic::Group& group : entry.second.groups) {
            if (only) return nullptr;
            only = &group;
        }
    }
    return only;
}

// Spreads the effect from the origins over a scratch coverer, then asks whether that covers the
// grouper's targets. addSpecialSuggest asks for less: there it is enough that the targets are
// affected.
bool HammerInteraction::covers(const std::vector<IntCoord>& origins, const TargetLogic::Grouper& grouper) const {
    TargetLogic::Coverer coverer;
    coverer.addOrigins(logic, origins);
    TargetLogic::cover(logic, coverer);
    return grouper.covered(coverer);
}

// Unlike addSpecialSuggest, this applies no filter, so chests and cells suggested before are
// candidates too.
void HammerInteraction::addCoveringSpecials(const TargetLogic::Grouper& grouper) {
    TargetLogic::Cells specials;
    TargetLogic::specials(logic, specials);
    for (const GameItemData* special : specials)
        if (covers({special->coord}, grouper)) addSuggest(special);
}

// Needs a single remaining group, and tries only cells of that group, each of which must cover the
// targets by itself. Special pieces are tried only if no such cell is found.
void HammerInteraction::addLastBloodSuggest(const TargetLogic::Grouper& grouper) {
    const TargetLogic::Group* group = onlyGroup(grouper);
    if (!group) return;
    for (const GameItemData* cell : *group)
        if (cell && isUseEnabled({cell->coord}) && covers({cell->coord}, grouper)) addSuggest(cell);
    if (suggestions.empty()) addCoveringSpecials(grouper);
}

void HammerInteraction::showSuggest() {
    if (suggestions.empty() || suggestions.front().cells.empty() || !boardView) return;
    const Property& shown = suggestions.front();
    // Showing the hint again would otherwise leave the earlier sprite on the board with nothing
    // pointing to it.
    if (TileSprite* old = _hint.get()) old->removeFromParent();
    TileSprite* hint = TileSprite::create(shown.preview, AnimalColorNone);
    if (hint) {
        hint->setPosition(boardView->toPosition(shown.cells.front()));
        boardView->addChild(hint, kHintZOrder);
        hint->show(TileSprite::Animation().setLogic(logic).setCoord(std::vector<IntCoord>{shown.cells.front()}));
        _hint = hint;
    }
    if (vesk::UIFormGame* screen = screenOf(boardView)) screen->showPropTip(property.type);
}

// Takes down the sprite and the tip but leaves suggestions filled, which onEnter reads to
// preselect the hinted cell.
void HammerInteraction::hideSuggest() {
    if (TileSprite* hint = _hint.get()) hint->removeFromParent();
    _hint = nullptr;
    if (vesk::UIFormGame* screen = screenOf(boardView)) screen->stopPropTip(property.type);
}

// Tries every usable cell of the board, not just those of the target group, because a cross can
// hit targets from a distance. It also works with several groups left, as long as one cross covers
// them.
void CrossInteraction::addLastBloodSuggest(const TargetLogic::Grouper& grouper) {
    if (!logic) return;
    for (GameItemData* cell : logic->itemBook.page.items) {
        if (!cell || !isUseEnabled({cell->coord})) continue;
        std::vector<IntCoord> origins = reach(cell->coord);
        // reach leaves out the centre, so the struck cell has to be added for the cover test.
        origins.push_back(cell->coord);
        if (covers(origins, grouper)) addSuggest(cell);
    }
    if (suggestions.empty()) addCoveringSpecials(grouper);
}

// Collects the non-empty cells of the same row or column, without c itself. For c at (4,4), (4,0)
// and (7,4) are in and (5,5) is out.
std::vector<IntCoord> CrossInteraction::reach(const IntCoord& c) const {
    std::vector<IntCoord> out;
    if (!logic) return out;
    for (GameItemData* cell : logic->itemBook.page.items)
        if (cell && !cell->none() && cell->coord != c && (cell->coord.row == c.row || cell->coord.column == c.column))
            out.push_back(cell->coord);
    return out;
}

// Takes the diamond of cells at most two steps away, counting rows plus columns, with c included.
// That is up to 1 + 4 + 8 = 13 cells: an offset of (1,1) is in, (2,1) is out.
std::vector<IntCoord> WrapInteraction::reach(const IntCoord& c) const {
    std::vector<IntCoord> out;
    if (!logic) return out;
    for (GameItemData* cell : logic->itemBook.page.items)
        if (cell && std::abs(cell->coord.row - c.row) + std::abs(cell->coord.column - c.column) <= 2)
            out.push_back(cell->coord);
    return out;
}

bool ColorInteraction::isUseEnabled(const std::vector<IntCoord>& cells) {
    if (cells.empty()) return true;
    const GameItemData* cell = cellAt(logic, cells.front());
    // The bird is ruled out both as the cell's own kind and as something the cell contains, before
    // any kind is accepted below.
    if (!cell || !cell->canBeSwap() || cell->kind == kBird || cell->has(kBird)) return false;
    if (cell->kind == TileConst(23) || cell->kind == TileConst(24) || cell->kind == TileConst(34)) return true;
    return cell->kind == TileConst(1) && cell->special != AnimalTypeConfig(10);
}

std::vector<IntCoord> ColorInteraction::reach(const IntCoord& c) const {
    std::vector<IntCoord> out;
    const GameItemData* chosen = cellAt(logic, c);
    // cellAt also returns null when there is no logic, so this return protects the loop that reads
    // logic below.
    if (!chosen) return out;
    // isUseEnabled is not a const method, although it changes nothing here; the cast lets this
    // const method apply the same test as a touch does.
    auto* self = const_cast<ColorInteraction*>(this);
    for (GameItemData* cell : logic->itemBook.page.items)
        if (cell && cell->item.color == chosen->item.color && self->isUseEnabled({cell->coord}))
            out.push_back(cell->coord);
    return out;
}

bool PowerfulInteraction::isUseEnabled(const std::vector<IntCoord>& cells) {
    if (cells.empty()) return true;
    const GameItemData* cell = cellAt(logic, cells.front());
    if (!cell) return false;
    if (cell->hasAny({Locker, kChests[0], kChests[1], TileConst(107), TileConst(335)})) return false;
    return cell->isNormalAnimal() && cell->canBeSwap();
}

// randomEffect gets the first try. Only if it fails are the colour groups searched, from rank 6
// down to 0, and the first filled group of the highest rank found supplies the cells. With ranks
// 3, 5 and 5, the first group of rank 5 is taken.
void PowerfulInteraction::onEnter() {
    property.cells.clear();
    property.effects.clear();
    if (preselect && logic && !randomEffect(1)) {
        const auto groups = MatchItemLogic::groupMostNeedOfColor(logic, true);
        for (int rank = 6; rank >= 0 && property.cells.empty(); --rank) {
            for (const auto& group : groups) {
                if (group.first.first != rank || group.second.empty()) continue;
                property.cells = group.second;
                break;
            }
        }
        randomEffect(1);
    }
    // Only the chosen cell is to be highlighted, so any effects gathered on the way are dropped.
    property.effects.clear();
    if (!property.cells.empty() && boardView) boardView->showPropsSelect(property);
}

PowerfulInteraction::~PowerfulInteraction() {
    // The board view may be gone already: only views still alive are taken off.
    for (const Placed& placed : _placed)
        if (TileSprite* view = placed.view.get()) view->removeFromParent();
}

bool PowerfulInteraction::hasSuggest(InteractionSuggestType kind) {
    (void)kind;
    if (!suggestions.empty()) return true;
    if (!logic) return false;
    const auto groups = MatchItemLogic::groupMostNeedOfColor(logic, false);
    // Pairs each rank with the piece to preview, best rank first; groups with a rank below 3 give
    // no hint.
    static const std::pair<int32_t, TileConst> kRanks[] = {
        {6, TileConst(57)}, {5, TileConst(56)}, {4, TileConst(55)}, {3, TileConst(54)}};
    for (const auto& rank : kRanks) {
        for (const auto& group : groups) {
            if (group.first.first != rank.first) continue;
            for (const IntCoord& c : group.second) {
                bool near = false;
                for (const Property& taken : suggestions)
                    if (!taken.cells.empty() && taken.cells.front().isarround(c)) near = true;
                if (near) continue;
                Property p;
                p.type = property.type;
                p.preview = rank.second;
                // The colour is stored as a plain number here and cast back in playSuggest, which
                // needs it to find the matching cells.
                p.parameter = int32_t(group.first.second);
                p.cells = {c};
                suggestions.push_back(std::move(p));
            }
        }
    }
    // The list was filled from the highest rank down, so the entry kept is the best. With spots of
    // rank 6 and rank 4, the one of rank 6 remains.
    if (suggestions.size() > 1) suggestions.resize(1);
    return !suggestions.empty();
}

void PowerfulInteraction::showSuggest() {
    if (suggestions.empty()) return;
    // Must be set before the screen's effect starts, because playSuggest may run much later and
    // gives up if hideSuggest has lowered the flag meanwhile.
    animating = true;
    vesk::UIFormGame* screen = screenOf(boardView);
    if (!screen) return playSuggest();
    // The screen may call back after the board and its interactions are gone.
    std::weak_ptr<int> alive = _alive;
    screen->playPowerfulSuggestFlyEffect([this, alive] {
        if (!alive.expired()) playSuggest();
    });
}

void PowerfulInteraction::playSuggest() {
    if (suggestions.empty() || !animating || !boardView || !logic) return;
    boardView->hidePropsSelect();
    std::vector<IntCoord> shown;
    bool first = true;
    for (const Property& p : suggestions) {
        if (p.cells.empty()) continue;
        const IntCoord at = p.cells.front();
        const AnimalTypeConfig color = AnimalTypeConfig(p.parameter);
        const std::vector<IntCoord> matching = MatchItemLogic::matchCoords(logic, at, color);
        TileSprite* changed = TileSprite::create(p.preview, color);
        if (changed) {
            changed->setVisible(false);
            boardView->setTileSprite(at, kChangedLayer, changed);
            _placed.push_back({at, kChangedLayer, changed});
        }
        // The piece on this cell may be hidden only when the clones arrive, but it is recorded now
        // so that an early hideSuggest makes it visible again.
        _hidden.push_back(at);
        shown.push_back(at);
        eng::WeakRef<TileSprite> changedRef(changed);
        for (const IntCoord& m : matching) {
            TileSprite* main = boardView->getTileSprite(m, TileZOrderItem);
            if (!main) continue;
            main->setVisible(false);
            _hidden.push_back(m);
            shown.push_back(m);
            TileSprite* clone = main->clone();
            if (!clone) continue;
            // The original has just been hidden, so the clone is switched on explicitly.
            clone->setVisible(true);
            boardView->setTileSprite(m, kCloneLayer, clone);
            _placed.push_back({m, kCloneLayer, clone});
            // Only the first clone made carries out the shared steps; otherwise each clone would
            // toggle the pieces and end the hint again.
            const bool lead = first;
            first = false;
            GameBoardView* view = boardView;
            InteractionController* owner = controller;
            // Looks the piece up when a callback runs instead of keeping a pointer, since the
            // sprite on that cell may have been replaced during the flight.
            auto mainAt = [view, at]() { return view->getTileSprite(at, TileZOrderItem); };
            clone->runAction(eng::Sequence::create(
                eng::MoveTo::create(kFlySeconds, boardView->toPosition(at)), eng::CallFunc::create([lead, mainAt, changedRef] {
                    if (!lead) return;
                    if (TileSprite* piece = mainAt()) piece->setVisible(false);
                    if (TileSprite* c = changedRef.get()) c->setVisible(true);
                }),
                eng::DelayTime::create(kFlySeconds), eng::CallFunc::create([lead, mainAt, changedRef] {
                    if (!lead) return;
                    if (TileSprite* c = changedRef.get()) c->setVisible(false);
                    if (TileSprite* piece = mainAt()) piece->setVisible(true);
                }),
                eng::MoveTo::create(kFlySeconds, boardView->toPosition(m)), eng::Hide::create(),
                eng::CallFunc::create([lead, owner] {
                    // The hint ends itself after flight, pause and return, 3 × 0.3 = 0.9 seconds,
                    // and goes through the controller to do so.
                    if (lead && owner) owner->hideSuggest();
                })));
        }
    }
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    if (!shown.empty()) boardView->showCurtain(0.f);
}

void PowerfulInteraction::clearHintViews() {
    if (!boardView) return;
    for (const Placed& placed : _placed) {
        TileSprite* view = placed.view.get();
        if (!view) continue;
        // The slot is erased only if it still holds this very sprite; one placed there since then
        // stays.
        if (boardView->getTileSprite(placed.cell, placed.layer) == view) boardView->eraseTileSprite(placed.cell, placed.layer);
        // Stops the flight so that its remaining callbacks do not run on a hint that has been
        // taken down.
        view->stopAllActions();
        view->removeFromParent();
    }
    _placed.clear();
}

void PowerfulInteraction::hideSuggest() {
    // Has to be read before the lists are cleared. It limits the last step to a hint that was
    // really on the board, so the curtain and selection are left alone otherwise.
    const bool shown = !_hidden.empty() || !_placed.empty();
    if (boardView) {
        for (const IntCoord& c : _hidden)
            if (TileSprite* main = boardView->getTileSprite(c, TileZOrderItem)) main->setVisible(true);
    }
    _hidden.clear();
    clearHintViews();
    // A fly effect still running on the screen will find this flag down and playSuggest will do
    // nothing.
    animating = false;
    if (shown && boardView) {
        boardView->hideCurtain(0.f);
        boardView->hidePropsSelect();
    }
}

void ForceSwapInteraction::onEnter() {
    property.cells.clear();
    property.effects.clear();
    if (preselect && logic) {
        for (GameItemData* cell : logic->itemBook.page.items)
            if (cell && isSwapEnabled(cell->coord)) property.cells.push_back(cell->coord);
        randomEffect(1);
    }
    updateEffect();
}

// A touch off the visible cells or on a piece that cannot be swapped empties the selection, so the
// moves that follow are ignored. Any other touch leaves exactly one cell selected.
bool ForceSwapInteraction::onTouchBegan(const eng::Vec2& point) {
    if (!boardView) return false;
    const IntCoord c = boardView->toCoord(point);
    if (!isItemVisible(c)) {
        onCancelled(true);
        property.cells.clear();
        return false;
    }
    if (!isSwapEnabled(c)) {
        onDisabled(c);
        property.cells.clear();
        return false;
    }
    if (property.cells.size() != 1 || property.cells.front() != c) property.cells = {c};
    updateEffect();
    return true;
}

void ForceSwapInteraction::onTouchMoved(const eng::Vec2& point) {
    if (property.cells.empty() || !boardView) return;
    const IntCoord c = boardView->toCoord(point);
    const IntCoord first = property.cells.front();
    if (c == first || !isItemVisible(c)) return;
    // The two tests are kept apart to report the right cell. From (2,2), a swappable piece at
    // (2,4) is too far away and the first cell is reported; a fixed piece at (2,3) is reported
    // itself. If both tests fail, the drag simply goes on.
    const bool swappable = isSwapEnabled(c);
    const bool pair = isUseEnabled({first, c});
    if (swappable && pair) {
        property.cells = {first, c};
        onCompleted(true);
    } else if (swappable) {
        onDisabled(first);
    } else if (pair) {
        onDisabled(c);
    }
}

bool ForceSwapInteraction::isUseEnabled(const std::vector<IntCoord>& cells) {
    if (cells.empty()) return true;
    // A single cell is not enough: the booster needs two cells that share a side.
    return cells.size() >= 2 && sideNeighbours(cells[0], cells[1]);
}

void ForceSwapInteraction::updateEffect() {
    property.effects.clear();
    // Highlights the partners a single selected piece could be swapped with. Neighbours that are
    // not visible or cannot be swapped drop out, so there may be fewer than four.
    if (property.cells.size() == 1) {
        const IntCoord c = property.cells.front();
        for (const IntCoord& next : {IntCoord{c.row - 1, c.column}, IntCoord{c.row + 1, c.column},
                                     IntCoord{c.row, c.column - 1}, IntCoord{c.row, c.column + 1}})
            if (isItemVisible(next) && isSwapEnabled(next)) property.effects.push_back(next);
    }
    if (boardView) boardView->showPropsSelect(property);
}

bool RetreatInteraction::isUseEnabled(const std::vector<IntCoord>& cells) {
    (void)cells;
    return logic && !logic->snapshots.empty();
}

// Offers to take back a modest swap when one of the two pieces had a much better one. Returning
// true means that done will be called once the player has answered; returning false leaves the
// swap to go ahead without a question.
bool RetreatInteraction::onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells,
                                  const SwapDone& done) {
    if (result < SwapResultMatch || result > SwapResultBird || cells.size() < 2 || !boardView || !logic) return false;
    // Without a snapshot (a level's first move) there is nothing to offer.
    if (!isUseEnabled({})) return false;
    SwapItemLogic::Grouper grouper;
    // Limits the comparison to the two pieces just swapped.
    for (const IntCoord& c : cells)
        if (GameItemData* cell = logic->getCell(c)) grouper.cells.insert(cell);
    SwapItemLogic::groupTrySwap(logic, grouper, false);
    grouper.groups.erase(SwapResultPairBirdColor);
    if (grouper.groups.empty()) return false;
    // The groups are ordered by result, so the last is the best one left after the pair results
    // were removed. Anything below SwapResultBirdMatch is not worth a question.
    const auto best = grouper.groups.rbegin();
    if (best->first < SwapResultBirdMatch || best->second.empty()) return false;
    const SwapItemInfo& better = best->second.front();
    // Touches stay off until the answer arrives, so no other move can start while the swap is
    // undecided.
    boardView->setTouchEnabled(false);
    boardView->hidePropsSelect();
    // Shared by all copies of the callback, so that a second answer is ignored and done runs at
    // most once.
    auto answered = std::make_shared<bool>(false);
    InteractionController* owner = controller;
    GameBoardView* view = boardView;
    boardView->showPropsLayer(property.type, [answered, owner, view, done](GamePropsType chosen) {
        if (*answered) return;
        *answered = true;
        view->setTouchEnabled(true);
        view->hidePropsLayer();
        // PropsSwap keeps the swap as made. Any other answer first declines it through
        // done(false), and only then reports the chosen booster as used.
        if (chosen == PropsSwap) {
            if (done) done(true);
            return;
        }
        if (done) done(false);
        if (owner && owner->usedCallback) owner->usedCallback(chosen);
    }, {better.coords[0], better.coords[1]});
    return true;
}
