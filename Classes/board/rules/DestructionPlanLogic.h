#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class BoardViewHooks;
class GameBoardActionDataSet;
class Level;

// Advances the destruction plans (the plan list) once per frame: the logic
// side reacts to the phase words the view writes, the view side starts the
// animation of a waiting plan.
class DestructionPlanLogic {
public:
    // True when the plan list was not empty at the start of the call.
    static bool update(GameBoardLogic* logic);

    static void runLogicAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    // Starts a waiting plan; without a view only the plans that need none start.
    static void runViewAction(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runningGameItemAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);

    // Per-frame logic of the plan types.
    static void runingGameItemSpecialBombWrapAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombColorSpreadAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runGameItemSpecialCoverAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombColorColorAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombWrapWrapAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombCollideAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombButterflyAction(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombButterflyButterflyAction(GameBoardLogic* logic,
                                                                  GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombLineOrWrapButterflyAction(GameBoardLogic* logic,
                                                                   GameBoardActionDataSet* plan);

    // View starts of the plan types.
    static void runGameItemActionBombSpecialLine(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombSpecialColumn(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombSpecialWrap(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombBirdSpread(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionCoverBySpecial(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombBirdBird(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombSpecialWrapWrap(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runingGameItemSpecialBombCollideAction(BoardViewHooks* view, GameBoardActionDataSet* plan);
    static void runGameItemActionBombSpecialButterfly(BoardViewHooks* view, GameBoardActionDataSet* plan);

    // A butterfly has reached target carrying kind `carried` (Wrap, Missile,
    // MissileColumn: that plan starts there; anything else hits the cell).
    // countTarget also counts the started special for the targets (a butterfly
    // leaving its own cell). The target's aim count is lowered afterwards.
    static void butterflyArrived(GameBoardLogic* logic, const IntCoord& target, int32_t carried, int32_t color,
                                 int32_t goldMode, bool countTarget);

    // Clears what a plan left raised when it vanished without finishing (the
    // falling pause of the two-colour-bomb wave). The board's reset calls it.
    static void resetPlans(GameBoardLogic* logic);
};
