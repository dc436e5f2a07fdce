#pragma once

#include <functional>
#include <set>
#include <vector>

class GameBoardLogic;
class GameItemData;

// Finds a board without a move and reshuffles its pieces.
class RefreshItemLogic {
public:
    // Counted reshuffle attempts before giving up.
    static constexpr int kRefreshAttempts = 1000;

    // True when no swap on the visible page makes a match.
    static bool checkNeedRefresh(GameBoardLogic* logic);
    // The same over these cells only (each with its lower and right neighbour).
    static bool checkNeedRefresh(GameBoardLogic* logic, const std::vector<GameItemData*>& cells);
    static bool checkNeedRefresh(GameBoardLogic* logic, const std::set<GameItemData*>& cells);

    // Reshuffles the movable pieces into a board without lines and with a
    // move; false (board unchanged) when that cannot be done.
    static bool tryRefresh(GameBoardLogic* logic);

    // Queues one reshuffle flight per moved piece after a successful
    // tryRefresh. toOtherList: onto the booster list without callbacks (the
    // booster state plays them); else onto the general list, each with the
    // callback. Answers the number queued.
    static int runRefreshAction(GameBoardLogic* logic, bool toOtherList, const std::function<void()>& callback);
};
