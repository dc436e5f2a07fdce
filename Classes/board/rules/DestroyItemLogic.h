#pragma once

#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class BoardViewHooks;
class GameBoardActionDataSet;
class GameItemData;
class Level;

// The destroy step: decides which flagged pieces go now, sets off the
// specials among them and advances every action of the destroy list.
class DestroyItemLogic {
public:
    // Where a break action keeps the element's stored kind, for a cell that
    // changes before the break ends (an add-move piece turned into a special).
    static constexpr int32_t kStoredKindKey = -2;
    static void keepStoredKind(GameBoardActionDataSet* action, const GameItemData* cell);

    // True when any piece was decided or the destroy list was not empty.
    static bool update(GameBoardLogic* logic);

    // Number of cells decided this frame.
    static int _destroyDecision(GameBoardLogic* logic);
    // Whether the destroy list was not empty.
    static bool _destroyExecutor(GameBoardLogic* logic);

    static void runLogicAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    // Starts a waiting action in the view; the logic comes from the view.
    static void runViewAction(BoardViewHooks* view, GameBoardActionDataSet* action);
    // As above; a null view still brings the action to its end.
    static void runViewAction(GameBoardLogic* logic, BoardViewHooks* view, GameBoardActionDataSet* action);

    // Destroyed pieces drain the batteries of their colour.
    static void chargeBattery(GameBoardLogic* logic, const IntCoord& c);

    // Logic handlers, one per action type.
    static void runGameItemDeletedByMatch(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemSpecialBombColorAction_ItemDeleted(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemSpecialBombColorColorAction_Delay(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemSpecialBombColorColorAction_ItemDeleted(GameBoardLogic* logic,
                                                                   GameBoardActionDataSet* action);
    static void runningGameItemActionIceDec(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemSpecialLockDec(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runningGameItem_CollectIngredient(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemSpecialGreyFurballDestroy(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemDigJewelDecLogic(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemHoneyPuddleDec(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemFenceDec(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemRafflesiaLevelup(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemDandelionLevelup(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemCrystalBottleLevelup(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemChestBreak(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemMossBreak(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGameItemBreak(GameBoardLogic* logic, GameBoardActionDataSet* action);
};
