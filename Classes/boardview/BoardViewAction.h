#pragma once

class GameBoardView;
class GameBoardActionDataSet;

// The view side of the logic's queued board actions: each waiting action is
// started once (state 1 to 2), its tile views get their requests, and the
// phase word or state the logic waits for is written when they end. An
// action with nothing to draw is finished at once.
class BoardViewAction {
public:
    // Walks the general list as it was at the start; each action is checked
    // alive before it is touched.
    static void runAllAction(GameBoardView* view);
    static void runGameItemAction(GameBoardView* view, GameBoardActionDataSet* action);
    // The reshuffle flight; with flag the end sets state 3 instead of "over".
    static void runGameItemActionPassRefreshItemFlying(GameBoardView* view, GameBoardActionDataSet* action,
                                                       bool flag);
};
