#pragma once

class GameBoardLogic;

// The developer auto-play: the best swap of the board, played as if the
// player had made it.
class AutoAttackLogic {
public:
    // False when the board has no matching swap or no view to play it on.
    static bool attack(GameBoardLogic* logic);
};
