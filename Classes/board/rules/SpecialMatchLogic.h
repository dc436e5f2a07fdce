#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;

// What two specials swapped together do. The swap logic has already
// exchanged the pieces and orders the pair: for the colour bomb pairs the
// bomb is first.
class SpecialMatchLogic {
public:
    using Pair = std::array<IntCoord, 2>;
    using Callback = std::function<void()>;

    static void birdAndBird(GameBoardLogic* logic, const Pair& pair);
    static void birdAndWrap(GameBoardLogic* logic, const Pair& pair);
    static void birdAndLine(GameBoardLogic* logic, const Pair& pair);
    static void birdAndColor(GameBoardLogic* logic, const Pair& pair);
    static void birdAndButterfly(GameBoardLogic* logic, const Pair& pair);
    static void lineAndLine(GameBoardLogic* logic, const Pair& pair);
    static void wrapAndLine(GameBoardLogic* logic, const Pair& pair);
    static void wrapAndWrap(GameBoardLogic* logic, const Pair& pair);
    // lineKind is the piece kind the butterfly carries: Missile or MissileColumn.
    static void lineAndButterfly(GameBoardLogic* logic, const Pair& pair, TileConst lineKind);
    static void wrapAndButterfly(GameBoardLogic* logic, const Pair& pair);
    static void butterflyAndButterfly(GameBoardLogic* logic, const Pair& pair);
    // Queues the collision of the two pieces; done runs when it has played.
    static void specialSwapBombWithCollide(GameBoardLogic* logic, const Pair& pair, const Callback& done);
};
