#include "boardview/interaction/PropInteractions.h"

#include <cstdlib>
#include <memory>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/MatchItemLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"

namespace {

constexpr TileConst kBird = TileConst(57);
constexpr TileConst kChests[] = {TileConst(281), TileConst(331)};

const GameItemData* cellAt(const GameBoardLogic* logic, const IntCoord& c) {
    return logic ? logic->getCell(c) : nullptr;
}

bool sideNeighbours(const IntCoord& a, const IntCoord& b) {
    return std::abs(a.row - b.row) + std::abs(a.column - b.column) == 1;
}

} // namespace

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

std::vector<IntCoord> CrossInteraction::reach(const IntCoord& c) const {
    std::vector<IntCoord> out;
    if (!logic) return out;
    for (GameItemData* cell : logic->itemBook.page.items)
        if (cell && !cell->none() && cell->coord != c && (cell->coord.row == c.row || cell->coord.column == c.column))
            out.push_back(cell->coord);
    return out;
}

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
    if (!cell || !cell->canBeSwap() || cell->kind == kBird || cell->has(kBird)) return false;
    if (cell->kind == TileConst(23) || cell->kind == TileConst(24) || cell->kind == TileConst(34)) return true;
    return cell->kind == TileConst(1) && cell->special != AnimalTypeConfig(10);
}

std::vector<IntCoord> ColorInteraction::reach(const IntCoord& c) const {
    std::vector<IntCoord> out;
    const GameItemData* chosen = cellAt(logic, c);
    if (!chosen) return out;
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
    property.effects.clear();
    if (!property.cells.empty() && boardView) boardView->showPropsSelect(property);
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
    return cells.size() >= 2 && sideNeighbours(cells[0], cells[1]);
}

void ForceSwapInteraction::updateEffect() {
    property.effects.clear();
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

bool RetreatInteraction::onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells,
                                  const SwapDone& done) {
    if (result < SwapResultMatch || result > SwapResultBird || cells.size() < 2 || !boardView || !logic) return false;
    // Without a snapshot (a level's first move) there is nothing to offer.
    if (!isUseEnabled({})) return false;
    SwapItemLogic::Grouper grouper;
    for (const IntCoord& c : cells)
        if (GameItemData* cell = logic->getCell(c)) grouper.cells.insert(cell);
    SwapItemLogic::groupTrySwap(logic, grouper, false);
    grouper.groups.erase(SwapResultPairBirdColor);
    if (grouper.groups.empty()) return false;
    const auto best = grouper.groups.rbegin();
    if (best->first < SwapResultBirdMatch || best->second.empty()) return false;
    const SwapItemInfo& better = best->second.front();
    boardView->setTouchEnabled(false);
    boardView->hidePropsSelect();
    auto answered = std::make_shared<bool>(false);
    InteractionController* owner = controller;
    GameBoardView* view = boardView;
    boardView->showPropsLayer(property.type, [answered, owner, view, done](GamePropsType chosen) {
        if (*answered) return;
        *answered = true;
        view->setTouchEnabled(true);
        view->hidePropsLayer();
        if (chosen == PropsSwap) {
            if (done) done(true);
            return;
        }
        if (done) done(false);
        if (owner && owner->usedCallback) owner->usedCallback(chosen);
    }, {better.coords[0], better.coords[1]});
    return true;
}
