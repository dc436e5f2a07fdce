#pragma once

#include <array>

#include "boardview/tiles/TileSprite.h"

// Line special (row 54, column 55). While its explosion plays it walks two
// missiles outwards from its cell, one cell every 0.05 s.
class TileMissile : public TileSprite {
public:
    static constexpr float kStepSeconds = 0.05f;

    static TileMissile* create(TileConst kind, AnimalTypeConfig color);

    void onLogicUpdate(float dt) override;

    // Steps run so far (step 0 is the own cell).
    int32_t stepsDone() const { return _step; }
    bool missileStopped(int i) const { return i >= 0 && i < 2 && _missiles[size_t(i)].stopped; }

protected:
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
