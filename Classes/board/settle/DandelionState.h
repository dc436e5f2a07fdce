#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/settle/BaseStableState.h"

class GameItemData;

// A full-grown element on a piece copies that piece onto a few plain pieces
// elsewhere and drops back to its first level. The dandelion and the crystal
// bottle differ only in their three kinds.
class SpreadPieceState : public BaseStableState {
public:
    using Targets = std::vector<GameItemData*>;
    using Spread = std::pair<GameItemData*, Targets>;

    // Targets per source when the level names none.
    static constexpr int32_t kDefaultAims = 3;

    SpreadPieceState(TileConst ownLayer, TileConst aimLayer, GameItemActionType actionType);

    // Refills the spreads; true when any source found a target.
    bool isMatched() override;
    void onEnter() override;
    void onExit() override;
    void onComplete() override;

    // Applies every spread of the last isMatched; the number of sources.
    int32_t play();
    // Targets per source; the two arguments are unused.
    int32_t getAimMaxSize(int32_t a = 0, int32_t b = 0) const;
    // Chooses and claims the targets for a source of that colour and kind.
    Targets chooseTargets(AnimalTypeConfig color, AnimalTypeConfig specialKind);

    const TileConst ownLayer;
    const TileConst aimLayer;
    const GameItemActionType actionType;
    std::vector<Spread> spreads;

private:
    // Gives up the claims of spreads that were chosen but never played.
    void releaseUnplayed();
    // The spreads wait for their play; each is played at most once.
    bool _unplayed = false;
};

class DandelionState : public SpreadPieceState {
public:
    DandelionState();
};
