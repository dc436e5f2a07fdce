#pragma once

#include <cstdint>
#include <functional>

#include "board/model/BoardConstants.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/GameItemData.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;

// Steps the general action list on the logic side: counts down the budgets of
// running actions, applies the rule effect of each type when the view reports
// the phase it waits for, runs the completion callback once and erases the
// action. The other five lists are stepped by their own owners.
class GameBoardActionRunner {
public:
    using Done = std::function<void()>;

    // The rule and view effects the handlers call: by default the rule
    // classes and the board view; tests swap in recorders.
    struct Rules {
        // Light-up floor effect of a hit.
        std::function<void(GameBoardLogic*, GameItemData*, float scale, bool flag)> specialCoverLightUpAtPos;
        // Cover effects of a hit; true when something reacted.
        std::function<bool(GameBoardLogic*, GameItemData*, int32_t kind, float scale, bool gold, const Done&)>
            specialCoverAtPos;
        // Rafflesia effect of a hit; true when a rafflesia reacted.
        std::function<bool(GameBoardLogic*, GameItemData*, const Done&)> doEffectRafflesia;
        // Explosion hit of a cell; 2 stops a shot there.
        std::function<int32_t(GameBoardLogic*, GameItemData*, bool self, float scale)> tryCoverByBomb;
        // Turns the cell into an exploding special of that kind.
        std::function<void(GameBoardLogic*, GameItemData*, TileConst kind, float scale, bool gold)> bombItemToChange;
        // Exchanges the piece data of two cells, without block check.
        std::function<void(GameBoardLogic*, GameItemData*, GameItemData*)> swapItemData;
        // The view exchanges the tile views of two cells at a layer.
        std::function<void(GameBoardLogic*, const IntCoord&, const IntCoord&, int32_t layer)> swapItemSprite;
    };

    static Rules& rules();
    // Back to the defaults.
    static void resetRules();

    // Steps every action of the general list, walking what the list held at
    // the start; actions queued meanwhile are stepped from the next frame.
    static void runActionList(GameBoardLogic* logic);
    // One step of one general-list action; false when it is gone afterwards.
    static bool runGameItemAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    // The per-type handler of a running action.
    static void runningGameItemAction(GameBoardLogic* logic, GameBoardActionDataSet* action);

    // Types whose handler here acts on the view's "over" (the others end on
    // state 3 or their own words).
    static bool waitsForOver(int32_t type);

    // Runs the completion callback (once) and erases the action, unless the
    // callback already did.
    static void finishAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
};
