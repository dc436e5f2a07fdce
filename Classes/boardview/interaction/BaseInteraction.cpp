/*
 * Supplies the shared behaviour of board interactions: ending or cancelling a selection, repeating
 * hints and gathering suggested cells. A selection lives in property and candidate selections in
 * suggestions; randomEffect moves one candidate into property, and onCompleted hands the chosen
 * cells to the controller, which applies them. init must run first, as the controller, view and
 * logic pointers are null until then.
 */
#include "boardview/interaction/BaseInteraction.h"

#include <algorithm>
#include <random>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "eng/Clock.h"

namespace {

// The modulus is that of minstd_rand, so the seed lands in 0 to 2147483646, and 0 becomes 1. Two
// shuffles of equal-sized lists within one clock tick use the same order.
template <class T>
void clockShuffle(std::vector<T>& list) {
    auto seed = static_cast<uint32_t>(uint64_t(eng::clock()->monotonicTicks()) % 2147483647u);
    std::minstd_rand generator(seed == 0 ? 1u : seed);
    std::shuffle(list.begin(), list.end(), generator);
}

} // namespace

void BaseInteraction::init(InteractionController* owner, GamePropsType type) {
    controller = owner;
    property.type = type;
    boardView = owner ? owner->getBoardView() : nullptr;
    logic = owner ? owner->getBoardLogic() : nullptr;
    // Runs last, so that overrides of initialize() can already use the type, view and logic.
    initialize();
}

// Shows at most one hint per call, however large dt is, because the countdown restarts from the
// full interval. An allowance of 2 gives two more hints and then stops at 0; a negative one is
// never counted down.
void BaseInteraction::update(float dt) {
    if (!suggestEnabled || repeatAllowance == 0 || suggestions.empty()) return;
    repeatCountdown -= dt;
    if (repeatCountdown > 0.f) return;
    repeatCountdown = repeatInterval;
    if (repeatAllowance > 0) --repeatAllowance;
    showSuggest();
}

// A touch ends the interaction only with completeOnTouch; otherwise it just redraws the selection,
// and the end comes from a call with byTouch false.
void BaseInteraction::onCompleted(bool byTouch) {
    if (byTouch && !completeOnTouch) {
        updateEffect();
        return;
    }
    if (boardView) boardView->hidePropsSelect();
    // The cells go by reference, so the controller sees any change that onUse makes to
    // property.cells.
    if (controller) controller->onUsePropsEnded(property.type, property.cells);
}

void BaseInteraction::onCancelled(bool byTouch) {
    if (byTouch && !completeOnTouch) return;
    if (boardView) boardView->hidePropsSelect();
    if (controller) controller->onUsePropsCancelled(property.type, byTouch);
}

// Cells already chosen take precedence over suggestions. With n at or above the number of cells,
// all stay in their present order; false means there was nothing to choose from.
bool BaseInteraction::randomEffect(unsigned n) {
    if (property.cells.empty() && !suggestions.empty()) {
        auto chosen = GameBoardLogic::random(suggestions);
        if (chosen != suggestions.end()) {
            property.cells = chosen->cells;
            property.effects = chosen->effects;
        }
        suggestions.clear();
    }
    if (property.cells.empty()) return false;
    if (n < property.cells.size()) {
        clockShuffle(property.cells);
        property.cells.resize(n);
    }
    return true;
}

bool BaseInteraction::randomSuggest(unsigned n) {
    if (suggestions.empty()) return false;
    if (n < suggestions.size()) {
        clockShuffle(suggestions);
        suggestions.resize(n);
    }
    return true;
}

void BaseInteraction::updateEffect() {
    if (boardView) boardView->showPropsSelect(property);
}

bool BaseInteraction::isItemVisible(const IntCoord& c) const {
    const GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    return cell && !cell->none();
}

bool BaseInteraction::isSwapEnabled(const IntCoord& c) const {
    const GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    return cell && cell->kind != None && cell->canBeSwap();
}

void BaseInteraction::onDisabled() {
    if (!property.cells.empty()) onDisabled(property.cells.front());
}

void BaseInteraction::onDisabled(const IntCoord& c) {
    if (!boardView) return;
    boardView->showRefusal(c, "Can't use it here");
}

void BaseInteraction::addSuggest(const IntCoord& c) {
    Property p;
    p.type = property.type;
    p.preview = property.preview;
    p.cells.push_back(c);
    suggestions.push_back(std::move(p));
}

void BaseInteraction::addSuggest(const GameItemData* cell) {
    if (cell) addSuggest(cell->coord);
}

// Relies on the controller having built the kind's groups beforehand, and adds nothing if there
// are none. A cell that sits in two groups is added twice.
void BaseInteraction::addSuggestFromSuggestGrouper(InteractionSuggestType kind) {
    const TargetLogic::Grouper* grouper = controller ? controller->getSuggestGrouper(kind) : nullptr;
    if (!grouper) return;
    for (const auto& entry : grouper->entries)
        for (const TargetLogic::Group& group : entry.second.groups)
            for (const GameItemData* cell : group)
                if (cell && isUseEnabled({cell->coord})) addSuggest(cell);
}
