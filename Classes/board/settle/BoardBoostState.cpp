/*
 * Scrolls a tall board down to its next section when no target holds the view back. onEnter has
 * play queue the scroll and picks the successor at once if nothing was queued; otherwise
 * onComplete picks it when the scroll ends, then has the board checked for matches.
 */
#include "board/settle/BoardBoostState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/ItemHalfStableCheckLogic.h"
#include "board/rules/TargetLogic.h"

void BoardBoostState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = play();
    if (pending == 0) nextState();
}

void BoardBoostState::onComplete() {
    BaseStableState::onComplete();
    if (pending != 0) return;
    nextState();
    if (!logic) return;
    // Rows that were out of view may hold lines nobody matched yet.
    ItemHalfStableCheckLogic::checkAllMapWithNoMove(logic);
    logic->setNeedCheckFalling(false);
}

int32_t BoardBoostState::play() {
    if (!logic) return 0;
    const GameItemBook::CellPage& view = logic->itemBook.view;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    // The whole board shows, or the view already sits at the bottom.
    if (view.empty() || view.items.size() >= page.items.size()) return 0;
    if (view.items.back() == page.items.back()) return 0;

    const int32_t rows = numbersOfScrollLine();
    if (rows <= 0) return 0;
    for (const GameTarget& target : logic->targetBook) {
        // Animal targets never hold the scroll back, finished or not.
        if (target.kind == Animal) continue;
        if (target.kind == Rabbit) {
            // An ingredient must not scroll out of the top of the view.
            const int64_t keepFrom = int64_t(view.origin.row) + rows;
            // With the view starting at row 4 and 3 rows to scroll, keepFrom is 7: a Rabbit in
            // rows 4 to 6 would leave the view, so it blocks the scroll.
            for (const GameItemData* cell : view)
                if (cell && cell->is(Rabbit) && cell->coord.row < keepFrom) return 0;
            continue;
        }
        // An unfinished target blocks only while TargetLogic still finds something for it.
        if (target.count < target.total && TargetLogic::has(logic, GameTargetKind(target.kind, target.color)))
            return 0;
    }

    auto action = GameBoardActionDataSet::create(BoardActionBoardScroll, float(GameBoardActionDataSet::UNLIMITED_BUDGET));
    if (!action) return 0;
    action->param = rows;
    action->callback = [this]() { onComplete(); };
    logic->actionArray.push(ActionListGeneral, std::move(action));
    return 1;
}

int32_t BoardBoostState::numbersOfScrollLine() const {
    if (!logic) return 0;
    const GameItemBook::CellPage& view = logic->itemBook.view;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    if (view.empty() || page.empty() || page.width() <= 0) return 0;
    const int from = page.find(view.items.back());
    if (from < 0) return 0;
    int to = int(page.items.size()) - 1;
    for (int i = from + 1; i < int(page.items.size()); ++i) {
        const GameItemData* cell = page.items[size_t(i)];
        if (cell && cell->has(ScrollRow)) {
            to = i;
            break;
        }
    }
    // Both indices become rows by integer division. With a width of 9, a view ending at index 80
    // (row 8) and a sign at index 120 (row 13) give 5 rows.
    return to / page.width() - from / page.width();
}
