#pragma once

#include <array>

#include "board/tiles/TilePlayer.h"

// Line special (row 54, column 55). While its explosion plays it walks two
// missiles outwards from its cell, one cell every 0.05 s.
class MissilePlayer : public TilePlayer {
public:
    static constexpr float kStepSeconds = 0.05f;

    void onLogicUpdate(float dt) override;

    // Steps run so far (step 0 is the own cell).
    int32_t stepsDone() const { return _step; }
    bool missileStopped(int i) const { return i >= 0 && i < 2 && _missiles[size_t(i)].stopped; }

protected:
    friend class TilePlayer;
    MissilePlayer() = default;
    bool initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) override;
    void onAnimationBegan(Animation& request) override;
    bool onAnimationEnded(Animation& request) override;

private:
    struct Half {
        int side = 0;
        IntCoord at = IntCoord::NPOS;
        bool stopped = false;
    };

    void runStep(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    void stepOwnCell(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    void stepMissile(GameBoardLogic* logic, GameBoardActionDataSet* plan, int index);

    std::array<Half, 2> _missiles{};
    int32_t _step = 0;
    float _countdown = 0.f;
};
