#pragma once

#include "board/tiles/MissilePlayer.h"
#include "boardview/tiles/TilePieces.h"

class GameItemData;

// Line special (row 54, column 55): its explosion walks two missiles out.
class TileMissile : public TileSpecialPiece {
public:
    static constexpr float kStepSeconds = MissilePlayer::kStepSeconds;

    static TileMissile* create(TileConst kind, AnimalTypeConfig color);

    static constexpr int kMissDistance = 14;

    // A cell a half stops its flight at.
    static bool isAim(const GameItemData* cell);
    // Cells the half flies towards the side (-1 or +1 on the line) from c.
    static int flightCells(GameBoardLogic* logic, const IntCoord& c, bool row, int sign);

    int32_t stepsDone() const { return missile().stepsDone(); }
    bool missileStopped(int i) const { return missile().missileStopped(i); }

protected:
    TileMissile() { _className = "TileMissile"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    std::string bonusShowName() const override;
    void drawBroken(const Animation& front) override;
    // Two halves fly out along the line, each to its distance.
    void drawFlight(const Animation& front);

private:
    const MissilePlayer& missile() const { return static_cast<const MissilePlayer&>(player()); }
};
