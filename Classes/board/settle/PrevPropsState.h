#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/model/BoardConstants.h"
#include "board/settle/BaseStableState.h"

class GameBoardActionDataSet;
class GameItemData;

// Puts the boosters chosen before the level (and the win-streak booster, and
// the revive bonus) on the board.
class PrevPropsState : public BaseStableState {
public:
    // Win-streak packs are numbered 31abcd .. 35abcd.
    static constexpr int32_t kStreakFirst = 311000;
    static constexpr int32_t kStreakLast = 352213;

    void onEnter() override;
    void onComplete() override;

    // Queues the boosters' actions; how many were queued.
    int32_t play();
    // One streak pack; false when the board has too few candidates.
    bool useStreakProps(const GameProp& prop);
    // One pre-level booster; false when it could not act (not consumed).
    bool usePrevProps(const GameProp& prop);
    void usePropsAddStep(int32_t moves);
    bool usePropsChangeAnimal(TileConst kind);

    std::vector<GameItemData*> candidates;
    std::vector<std::unique_ptr<GameBoardActionDataSet>> pendingActions;

private:
    void finish();
};
