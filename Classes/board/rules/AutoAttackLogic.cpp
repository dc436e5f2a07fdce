#include "board/rules/AutoAttackLogic.h"

#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/rules/SwapItemLogic.h"

bool AutoAttackLogic::attack(GameBoardLogic* logic) {
    if (!logic || !logic->boardView) return false;
    SwapItemInfo best;
    if (!SwapItemLogic::mostSwap(logic, best)) return false;
    // Played as the player's own finished swap, so every rule of a swap applies.
    logic->boardView->onUsePropsEnded(PropsSwap, {best.coords[0], best.coords[1]});
    return true;
}
