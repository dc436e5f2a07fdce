#pragma once

#include <functional>
#include <map>

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Effects of explosions on floors, covers and blockers.
class SpecialCoverLogic {
public:
    using Callback = std::function<void()>;

    // Floors under the cell; force also lights a coin block's cell.
    static void specialCoverLightUpAtPos(GameBoardLogic* logic, const IntCoord& c, float scale, bool force);
    // Hits the cell (and with a side mask its neighbours); true when the cell
    // was affected or a gold floor was asked for.
    static bool specialCoverAtPos(GameBoardLogic* logic, const IntCoord& c, int sideMask, float scale, bool noScore,
                                  bool gold, const Callback& callback);
    static void specialCoverFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale);
    static void specialCoverAroundFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale);
    static bool effectBlockerAt(GameBoardLogic* logic, const IntCoord& c, float scale, bool noScore, bool gold,
                                const Callback& callback);
    // True when a rafflesia reacted; the record keeps which ones were hit.
    static bool doEffectRafflesia(GameBoardLogic* logic, const IntCoord& c, std::map<IntCoord, bool>& record,
                                  const Callback& callback);
};
