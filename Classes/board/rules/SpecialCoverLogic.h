#pragma once

#include <functional>
#include <map>

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Effects of explosions on floors, covers and blockers.
//
// A hit's callback goes to the last action that the hit queued for its own
// cell and runs when that action ends; when the hit queued none it runs
// before the call returns. Either way it runs once.
class SpecialCoverLogic {
public:
    using Callback = std::function<void()>;

    // Side-mask bits of specialCoverAtPos.
    static constexpr int kAroundVertical = 1;
    static constexpr int kAroundHorizontal = 2;
    static constexpr int kAroundBoth = kAroundVertical | kAroundHorizontal;

    // Floors under the cell; force also lights a coin block's cell.
    static void specialCoverLightUpAtPos(GameBoardLogic* logic, const IntCoord& c, float scale, bool force);
    // Hits the cell (and with a side mask its neighbours); true when the cell
    // was affected or a gold floor was asked for.
    static bool specialCoverAtPos(GameBoardLogic* logic, const IntCoord& c, int sideMask, float scale, bool noScore,
                                  bool gold, const Callback& callback);
    static void specialCoverFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale);
    static void specialCoverAroundFenceAtPos(GameBoardLogic* logic, const IntCoord& c, float scale);
    // True when the hit changed the cell (or laid gold floor).
    static bool effectBlockerAt(GameBoardLogic* logic, const IntCoord& c, float scale, bool noScore, bool gold,
                                const Callback& callback);
    // True when a rafflesia reacted; the record keeps which ones were hit.
    // The callback rides on the rafflesia's action; when nothing reacted it
    // is left to the caller, which may hand it to another hit.
    static bool doEffectRafflesia(GameBoardLogic* logic, const IntCoord& c, std::map<IntCoord, bool>& record,
                                  const Callback& callback);

    // ---- predicates and the neighbour hit ----
    // A coloured piece, unlocked, uncovered and available: its hit reaches its neighbours.
    static bool _canEffectAround(const GameBoardLogic* logic, const IntCoord& c);
    // On the active board and holding something a hit reacts to.
    static bool _canBeEffectBySpecialAt(const GameBoardLogic* logic, const IntCoord& c);
    // A blocker that a hit next door damages.
    static bool _canBeEffectBySpecialCoverAnimalAround(const GameBoardLogic* logic, const IntCoord& c);
    static void _tryEffectSpecialAround(GameBoardLogic* logic, const IntCoord& c, bool noScore);
};
